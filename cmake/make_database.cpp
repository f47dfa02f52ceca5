// Run by a build on the default Data Source, so that the program it built
// opens a database: make_database FILE SCHEMA makes FILE (and its folder)
// from SCHEMA, an SQLite script, when FILE does not exist, and leaves a file
// that exists alone, whatever it holds. The program itself never creates its
// database: a file missing when it starts stays an error.
#include "store/sqlite/sqlite_handle.h"

#include <sqlite3.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

std::string readSchema(const std::filesystem::path& path)
{
    std::ifstream file(path);
    if (!file)
        throw std::runtime_error("cannot read the schema " + path.string());
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Written under another name and linked into place at the end: a build
// stopped half-way leaves no half-made database, and a link, unlike a rename,
// never replaces a file that appeared meanwhile.
void makeDatabase(const std::filesystem::path& file, const std::string& schema)
{
    const std::filesystem::path part = file.string() + ".part";
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::remove(part);
    try {
        {
            sqlite3* raw = nullptr;
            const int rc = sqlite3_open_v2(part.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
            store::sqlite::DatabaseHandle db(raw);
            store::sqlite::check(db.get(), rc, part.string());
            store::sqlite::check(db.get(), sqlite3_exec(db.get(), schema.c_str(), nullptr, nullptr, nullptr));
        }
        std::filesystem::create_hard_link(part, file);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        throw;
    }
    std::filesystem::remove(part);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: make_database FILE SCHEMA\n";
        return 2;
    }
    const std::filesystem::path file = argv[1];
    try {
        if (std::filesystem::exists(std::filesystem::symlink_status(file)))
            return 0;
        makeDatabase(file, readSchema(argv[2]));
        std::cout << "Made the database " << file.string() << " with an empty Messages table\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "make_database: " << file.string() << ": " << e.what() << "\n";
        return 1;
    }
}
