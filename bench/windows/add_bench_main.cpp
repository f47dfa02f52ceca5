// add_bench <database file>: one add as Button1 makes it (Insert, two
// FieldByName assignments, Post, through the store) beside SQLite's own
// insert of the same row in its own transaction, with the journal the
// program uses, both built the same way and run in this one process under
// the same wine. Taking turns add by add; prints the median time of one add
// of each and their ratio.
#include "bench/windows/button1_add.h"
#include "bench/windows/taking_turns.h"
#include "store/sqlite/sqlite_handle.h"

#include <cstdio>
#include <string>

using store::sqlite::check;
using store::sqlite::prepare;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: add_bench <database file>\n");
        return 2;
    }
    const std::string path = argv[1];
    bench::Button1Add ours(store::kJetProvider, path);

    sqlite3* raw = nullptr;
    check(raw, sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr));
    store::sqlite::DatabaseHandle db(raw);
    store::sqlite::StatementHandle insert =
        prepare(db.get(), "INSERT INTO Messages (Username, Message) VALUES (?1, ?2)");

    const auto [a, b] = bench::medianAddsTakingTurns(ours, [&] {
        check(db.get(), sqlite3_bind_text(insert.get(), 1, "Test", -1, SQLITE_STATIC));
        check(db.get(), sqlite3_bind_text(insert.get(), 2, "Hello", -1, SQLITE_STATIC));
        check(db.get(), sqlite3_step(insert.get()));
        sqlite3_reset(insert.get());
    });
    std::printf("add\tprogram_us=%.1f\tsqlite_us=%.1f\tratio=%.3f\n", a, b, a / b);
    return 0;
}
