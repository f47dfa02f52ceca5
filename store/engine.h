// The one interface every database engine implements. The data-access
// components above it (connection, dataset) know nothing of SQL dialects or
// client libraries; each engine lives in its own folder and keeps its headers
// there.
#pragma once

#include "core/wait_indicator.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace store {

// Where the database is and how long to wait for it, as the connection's
// settings give them.
struct ConnectionSettings {
    std::string provider;
    std::string dataSource;
    // Seconds to reach a database server, for each server the Data Source
    // names; 0: no limit. It does not apply to an SQLite file.
    int connectionTimeoutSeconds = 15;
    // Seconds to wait for another copy's lock (SQLite's wait, PostgreSQL's
    // lock_timeout), and for a database server's answer to each round trip
    // (then a second's grace, and at most a second for the cancel request);
    // 0: SQLite does not wait, PostgreSQL waits without limit.
    int commandTimeoutSeconds = 30;
    core::WaitIndicator* waits = nullptr;  // told when a wait goes on long enough to be seen
};

// A field's value as the program sees it: NULL, or text (UTF-8). Numbers and
// other column types arrive as the engine's usual text for them.
using Value = std::optional<std::string>;

// What identifies a row to the engine, so that it can be read again later:
// the values of its key, as text, in the engine's order. Empty when the
// engine has no stable identity for the table's rows (a view, say).
struct RowKey {
    std::vector<std::string> parts;

    bool empty() const { return parts.empty(); }
    bool operator==(const RowKey&) const = default;
};

// The most of one value that a read keeps: 32 MiB, twice the longest first
// message the window must show whole, and already more than anyone reads in
// a text box. A longer value is read that far and known as cut, with its
// whole size, so that the memory a record takes stays a small multiple of
// what it shows, however near the engines' own limits a value comes (a
// gigabyte for one value in PostgreSQL, and in SQLite by default).
inline constexpr std::size_t kValueReadLimit = std::size_t{32} << 20;

// A value that was read only in part: its column and its whole size in bytes.
struct CutValue {
    std::size_t column = 0;
    std::uint64_t size = 0;
    bool operator==(const CutValue&) const = default;
};

// One row as read from the table.
struct Record {
    RowKey key;
    std::vector<Value> values;  // one per column, in column order
    std::vector<CutValue> cut;  // the values read only in part; none, nearly always
};

// Appends a value as an engine read it, `storedSize` bytes long where it is
// stored: no more of it than kValueReadLimit.
inline void appendValue(Record& record, std::string_view read, std::uint64_t storedSize)
{
    const std::size_t kept = std::min(read.size(), kValueReadLimit);
    record.values.emplace_back(std::string(read.substr(0, kept)));
    const std::uint64_t whole = std::max<std::uint64_t>(storedSize, read.size());
    if (whole > kept)
        record.cut.push_back({record.values.size() - 1, whole});
}

// What an engine notes in a pending record about an earlier attempt to
// write it, for its own next attempt; only the engine that made it reads it.
class EngineNote {
public:
    virtual ~EngineNote() = default;
};

// A record that is being added: the values assigned so far, by column index,
// and the engine's note about an earlier attempt, if it left one.
struct PendingInsert {
    std::vector<std::pair<std::size_t, std::string>> assigned;
    std::unique_ptr<EngineNote> note;
};

// A named table opened through an engine. Between calls it holds no lock,
// open statement or transaction on the database.
class EngineTable {
public:
    virtual ~EngineTable() = default;

    // The table's columns as the database reported them when it was opened.
    virtual const std::vector<std::string>& columns() const = 0;

    // The first row the database delivers, without reading the others.
    virtual std::optional<Record> first() = 0;

    // The row `current` as the database holds it now; nothing when it is gone
    // or cannot be identified.
    virtual std::optional<Record> reread(const Record& current) = 0;

    // Writes one row with the assigned columns set (the others take their
    // defaults), durably, and returns it as stored.
    virtual Record insert(PendingInsert& row) = 0;
};

class Engine {
public:
    virtual ~Engine() = default;

    // Opens the named table, found as the database itself finds names.
    virtual std::unique_ptr<EngineTable> openTable(const std::string& name) = 0;
};

}  // namespace store
