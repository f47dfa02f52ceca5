// TDataSet and TField: a table's fields by name, its current record, and the
// record states browse and insert.
//
// Only the current record is held in memory: opening reads the first row the
// table delivers, Refresh re-reads the current row, and nothing ever fetches
// the whole table, so the cost of both stays flat as the table grows.
#pragma once

#include "core/component.h"
#include "store/engine.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace store {

class TDataSet;

enum class TDataSetState { dsInactive, dsBrowse, dsInsert };

class TField {
public:
    TField(TDataSet& dataSet, std::size_t index, std::string name);

    const std::string& FieldName() const { return m_name; }
    bool IsNull() const;
    // NULL reads as empty text.
    std::string AsString() const;
    void setAsString(const std::string& value);

    // A value longer than kValueReadLimit is read only that far: AsString
    // gives its start, IsCut says so, and StoredSize is its whole size in
    // bytes (that of AsString for any other value).
    bool IsCut() const;
    std::uint64_t StoredSize() const;

private:
    TDataSet& m_dataSet;
    std::size_t m_index;
    std::string m_name;
};

class TDataSet : public core::TComponent {
public:
    TDataSet(core::TComponent* owner, std::string name);
    ~TDataSet() override;

    bool Active() const { return m_state != TDataSetState::dsInactive; }
    void Open();
    // Closing discards a pending record: it is not written.
    void Close();
    // Runs when an open dataset has closed; it must not raise an error, as
    // closing happens on the way out too.
    core::TNotifyEvent AfterClose;

    TDataSetState State() const { return m_state; }

    // Field names compare without regard to letter case, as the database's do.
    TField* FindField(std::string_view name) const;
    // Raises "<name>: Field '<field>' not found" when there is no such field.
    TField* FieldByName(std::string_view name) const;
    const std::vector<std::unique_ptr<TField>>& Fields() const { return m_fields; }

    // True when there is no current record (browsing an empty table).
    bool IsEmpty() const;

    // Starts a new, empty record after settling one left pending.
    void Insert();
    // Writes the record being inserted; on failure it stays pending.
    void Post();
    // Discards the record being inserted.
    void Cancel();
    // Settles a pending record, then re-reads the current record from the
    // database (the first one when it is gone).
    void Refresh();

    void setDesignProperty(const std::string& name, const core::DesignValue& value) override;
    void Loaded() override;

protected:
    // Opens the engine's table that this dataset reads.
    virtual std::unique_ptr<EngineTable> openCursor() = 0;

    [[noreturn]] void databaseError(const std::string& message) const;

private:
    friend class TField;
    const Value& fieldValue(std::size_t index) const;
    // The whole size of a value of the current record that was read in part.
    std::optional<std::uint64_t> cutSize(std::size_t index) const;
    void setFieldValue(std::size_t index, const std::string& value);
    void checkActive() const;
    // Posts a pending record that has an assigned field; discards one that has none.
    void settlePending();

    std::unique_ptr<EngineTable> m_table;
    std::vector<std::unique_ptr<TField>> m_fields;
    TDataSetState m_state = TDataSetState::dsInactive;
    std::optional<Record> m_current;

    // The record being inserted: its values, and which fields were assigned.
    std::vector<Value> m_buffer;
    PendingInsert m_pending;

    bool m_openWhenLoaded = false;  // the design says Active: opened once it is all read
};

}  // namespace store
