/*
 * Keeps one record of a table in memory and presents it as fields. A TField holds its column's
 * name and index but no value; reads go through fieldValue(), which picks the insert buffer or the
 * current record by state. Open() leads to browse, Insert() to insert, and Post() or Cancel() back
 * to browse. During an insert m_buffer serves the reads, while m_pending lists what will be
 * written.
 */
#include "store/dataset.h"

#include "core/exceptions.h"
#include "core/names.h"

#include <algorithm>

namespace store {

namespace {
// fieldValue() returns a reference, so its "no value" answer needs an object that outlives the
// call.
const Value kNull;
}

TField::TField(TDataSet& dataSet, std::size_t index, std::string name)
    : m_dataSet(dataSet), m_index(index), m_name(std::move(name))
{
}

bool TField::IsNull() const
{
    return !m_dataSet.fieldValue(m_index).has_value();
}

std::string TField::AsString() const
{
    return m_dataSet.fieldValue(m_index).value_or(std::string());
}

void TField::setAsString(const std::string& value)
{
    m_dataSet.setFieldValue(m_index, value);
}

bool TField::IsCut() const
{
    return m_dataSet.cutSize(m_index).has_value();
}

std::uint64_t TField::StoredSize() const
{
    // For a cut value the text in memory is only its start, so the size comes from the cut entry.
    // Otherwise a text of 5 bytes gives 5 and NULL gives 0.
    if (const std::optional<std::uint64_t> whole = m_dataSet.cutSize(m_index))
        return *whole;
    const Value& value = m_dataSet.fieldValue(m_index);
    return value ? value->size() : 0;
}

TDataSet::TDataSet(core::TComponent* owner, std::string name) : TComponent(owner, std::move(name)) {}

TDataSet::~TDataSet() = default;

void TDataSet::databaseError(const std::string& message) const
{
    throw core::EDatabaseError(Name() + ": " + message);
}

void TDataSet::Open()
{
    if (Active())
        return;
    // The steps that can fail work on locals, and the members are set only after them, so an error
    // leaves the dataset closed.
    std::unique_ptr<EngineTable> table = openCursor();
    std::optional<Record> first = table->first();

    std::vector<std::unique_ptr<TField>> fields;
    const std::vector<std::string>& columns = table->columns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        fields.push_back(std::make_unique<TField>(*this, i, columns[i]));

    m_table = std::move(table);
    m_fields = std::move(fields);
    m_current = std::move(first);
    m_state = TDataSetState::dsBrowse;
}

void TDataSet::Close()
{
    const bool wasOpen = Active();
    m_state = TDataSetState::dsInactive;
    m_buffer.clear();
    m_pending = {};
    m_current.reset();
    // TField pointers handed out earlier end here; reopening builds new fields, so callers must
    // look them up again.
    m_fields.clear();
    m_table.reset();
    if (wasOpen && AfterClose)
        AfterClose(this);
}

TField* TDataSet::FindField(std::string_view name) const
{
    for (const auto& field : m_fields) {
        if (core::sameName(field->FieldName(), name))
            return field.get();
    }
    return nullptr;
}

TField* TDataSet::FieldByName(std::string_view name) const
{
    TField* field = FindField(name);
    if (field == nullptr)
        databaseError("Field '" + std::string(name) + "' not found");
    return field;
}

bool TDataSet::IsEmpty() const
{
    // An insert in progress counts as a record, so this is false then, even over an empty table.
    return m_state == TDataSetState::dsBrowse && !m_current;
}

void TDataSet::checkActive() const
{
    if (!Active())
        databaseError("Cannot perform this operation on a closed dataset");
}

void TDataSet::settlePending()
{
    if (m_state != TDataSetState::dsInsert)
        return;
    // A field set to empty text still counts as assigned and is posted. If Post() raises, Insert()
    // or Refresh() stops there with the pending record intact.
    if (m_pending.assigned.empty())
        Cancel();
    else
        Post();
}

void TDataSet::Insert()
{
    checkActive();
    settlePending();
    // One null per field keeps the checked at() calls on the buffer within range for each field's
    // index.
    m_buffer.assign(m_fields.size(), std::nullopt);
    m_pending = {};
    m_state = TDataSetState::dsInsert;
}

void TDataSet::Post()
{
    checkActive();
    if (m_state != TDataSetState::dsInsert)
        return;
    // Comes before any member changes, so that a failed insert leaves the buffer and m_pending
    // ready for another Post() or a Cancel(). The record returned becomes the current one.
    Record written = m_table->insert(m_pending);
    m_current = std::move(written);
    m_buffer.clear();
    m_pending = {};
    m_state = TDataSetState::dsBrowse;
}

void TDataSet::Cancel()
{
    if (m_state != TDataSetState::dsInsert)
        return;
    m_buffer.clear();
    m_pending = {};
    m_state = TDataSetState::dsBrowse;
}

void TDataSet::Refresh()
{
    checkActive();
    settlePending();
    // If settling has just posted a record, that one is current and is read again. When the row is
    // gone, first() takes over, and an empty table leaves no current record.
    std::optional<Record> current = m_current ? m_table->reread(*m_current) : std::nullopt;
    m_current = current ? std::move(current) : m_table->first();
}

const Value& TDataSet::fieldValue(std::size_t index) const
{
    if (m_state == TDataSetState::dsInsert)
        return m_buffer.at(index);
    if (m_current && index < m_current->values.size())
        return m_current->values[index];
    return kNull;
}

std::optional<std::uint64_t> TDataSet::cutSize(std::size_t index) const
{
    if (m_state == TDataSetState::dsInsert || !m_current)
        return std::nullopt;
    for (const CutValue& cut : m_current->cut) {
        if (cut.column == index)
            return cut.size;
    }
    return std::nullopt;
}

void TDataSet::setFieldValue(std::size_t index, const std::string& value)
{
    if (m_state != TDataSetState::dsInsert)
        databaseError("Dataset not in edit or insert mode");
    m_buffer.at(index) = value;
    auto& assigned = m_pending.assigned;
    // A column is listed once: assigning "a" and then "b" to column 2 leaves the single entry (2,
    // "b"). Columns never assigned are absent from the list, though they read as NULL from the
    // buffer.
    auto found = std::find_if(assigned.begin(), assigned.end(), [&](const auto& a) { return a.first == index; });
    if (found != assigned.end())
        found->second = value;
    else
        assigned.emplace_back(index, value);
}

void TDataSet::setDesignProperty(const std::string& name, const core::DesignValue& value)
{
    if (name == "Active")
        m_openWhenLoaded = value.asBoolean();  // only noted: the table opens in Loaded()
    else
        TComponent::setDesignProperty(name, value);
}

void TDataSet::Loaded()
{
    // A derived class that must prepare its cursor first does so before calling this.
    if (m_openWhenLoaded)
        Open();
}

}  // namespace store
