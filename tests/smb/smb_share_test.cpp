// The shared file on a Samba share, opened by Linux copies of the program
// through the kernel's CIFS client with the mount's defaults (SMB 3.1.1,
// cache=strict, byte-range locks sent to the server): copies adding at once
// each have every add there once and the file sound; SQLite's own Unix
// locking, which cannot write there, is not what they use; a mount that keeps
// locks or the file's contents local is refused before the file is touched.
#include "tests/smb/smb_rig.h"
#include "tests/support/adder_report.h"
#include "tests/support/row_tally.h"
#include "tests/support/text_file.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using smb::SmbRig;
using testing_support::AdderReport;
using testing_support::readText;

namespace {

constexpr int kGuests = 3;
constexpr int kAddsEach = 200;

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The file's rows and soundness, read on the server's side.
struct FileContents {
    std::map<std::string, int> messages;
    std::string integrity;
};

class Database {
public:
    explicit Database(const std::string& path)
    {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path);
    }
    ~Database() { sqlite3_close(m_db); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(const std::string& sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string text = error != nullptr ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(text);
        }
    }

    std::vector<std::vector<std::string>> rows(const std::string& sql)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        std::vector<std::vector<std::string>> result;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::string>& row = result.emplace_back();
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                row.emplace_back(text != nullptr ? text : "");
            }
        }
        sqlite3_finalize(stmt);
        return result;
    }

private:
    sqlite3* m_db = nullptr;
};

// The shared file, as a site creates it, with one message in it.
std::string createSharedFile(const SmbRig& rig)
{
    const std::string path = rig.shareFolder() + "/multiplayer.mdb";
    Database db(path);
    db.exec(readText(MULTIPLAYER_SOURCE_DIR "/resources/messages.sqlite.sql"));
    db.exec("INSERT INTO Messages (Username, Message) VALUES ('Test', 'Hello')");
    return path;
}

FileContents contentsOf(const std::string& path)
{
    Database db(path);
    FileContents contents;
    for (const auto& row : db.rows("SELECT Message, count(*) FROM Messages GROUP BY Message"))
        contents.messages[row.at(0)] = std::stoi(row.at(1));
    for (const auto& row : db.rows("PRAGMA integrity_check"))
        contents.integrity += row.at(0);
    return contents;
}

// A guest's script: mount the share, say so, wait (bounded) until every
// guest has, then run `command`.
std::string afterAllMounted(const SmbRig& rig, const std::string& options, int guests, const std::string& command)
{
    return "set -u\n" + rig.mountCommand("/tmp/share", options) +
           " || exit 90\n"
           "name=$(sed -n 's/.*mp\\.name=\\([^ ]*\\).*/\\1/p' /proc/cmdline)\n"
           "grep ' /tmp/share ' /proc/mounts > /ctl/$name.mount\n"
           "touch /ctl/$name.mounted\n"
           "for i in $(seq 600); do [ $(ls /ctl/*.mounted | wc -l) -ge " +
           std::to_string(guests) + " ] && break; sleep 0.2; done\n" + command + "\n";
}

// "R 1073741826 510" for each byte-range lock smbstatus -B lists on the
// database file (its lines: pid, dev:inode, R or W, start, size, path, name).
std::vector<std::string> locksOnTheFile(const std::string& listing)
{
    std::vector<std::string> locks;
    for (const std::string& line : lines(listing)) {
        std::istringstream fields(line);
        std::string pid, file, kind, start, size, folder, name;
        fields >> pid >> file >> kind >> start >> size >> folder >> name;
        if ((kind == "R" || kind == "W") && name == "multiplayer.mdb")
            locks.push_back(kind + " " + start + " " + size);
    }
    return locks;
}

std::string guestDataSource(const SmbRig& rig)
{
    // The UNC path, as the program's Data Source names the file; the guest
    // finds it below its mount.
    return rig.uncPath() + "\\multiplayer.mdb";
}

std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

TEST(SmbShare, CopiesAddingAtOnceHaveEveryAddThereOnce)
{
    SmbRig rig;
    const std::string file = createSharedFile(rig);
    rig.provide(testing_support::adderPath());

    std::vector<std::string> scripts;
    for (int i = 0; i < kGuests; ++i) {
        const std::string name = "g" + std::to_string(i);
        const std::string adder = "/ctl/mp_adder Microsoft.Jet.OLEDB.4.0 " + quoted(guestDataSource(rig)) + " " +
                                  std::to_string(kAddsEach) + " --tag " + name + " > /ctl/" + name + ".out";
        scripts.push_back(afterAllMounted(
            rig, "", kGuests,
            "date +%s.%N > /ctl/" + name + ".began\n" + adder + "\ndate +%s.%N > /ctl/" + name + ".ended"));
    }
    // What the server holds while they add: the locks a Windows copy's
    // would be weighed against.
    std::atomic<bool> finished = false;
    std::set<std::string> serverLocks;
    std::thread watcher([&] {
        while (!finished) {
            for (const std::string& lock : locksOnTheFile(rig.serverLocks()))
                serverLocks.insert(lock);
            std::this_thread::sleep_for(100ms);
        }
    });
    const std::vector<smb::GuestResult> guests = rig.run(scripts, 600s);
    finished = true;
    watcher.join();
    // SQLite's Windows locking on the same bytes: never the read lock on
    // the pending byte that its Unix locking takes.
    const std::set<std::string> windowsLocks{"W 1073741824 1", "W 1073741825 1", "R 1073741826 510",
                                             "W 1073741826 510"};
    for (const std::string& lock : serverLocks) {
        std::cout << "the server held " << lock << "\n";
        EXPECT_EQ(windowsLocks.count(lock), 1u) << lock;
    }
    EXPECT_EQ(serverLocks.count("R 1073741826 510"), 1u) << "no copy's read lock reached the server";

    std::set<std::string> reported;
    for (int i = 0; i < kGuests; ++i) {
        const std::string name = "g" + std::to_string(i);
        SCOPED_TRACE(name);
        ASSERT_EQ(guests[i].exitCode, 0) << guests[i].log;
        const std::string mount = readText(rig.controlFolder() + "/" + name + ".mount");
        EXPECT_NE(mount.find("vers=3.1.1"), std::string::npos) << mount;
        EXPECT_NE(mount.find("cache=strict"), std::string::npos) << mount;
        EXPECT_EQ(mount.find("nobrl"), std::string::npos) << mount;
        const AdderReport report = AdderReport::parse(lines(readText(rig.controlFolder() + "/" + name + ".out")));
        ASSERT_TRUE(report.ready) << report.openError;
        EXPECT_TRUE(report.done);
        // Every click had its lock within the command timeout.
        EXPECT_TRUE(report.errors.empty()) << testing_support::RowTally::list(report.errors);
        EXPECT_EQ(report.pendingAtEnd, 0);
        reported.insert(report.written.begin(), report.written.end());
        const double seconds = std::stod(readText(rig.controlFolder() + "/" + name + ".ended")) -
                               std::stod(readText(rig.controlFolder() + "/" + name + ".began"));
        std::cout << name << ": " << report.written.size() << " adds in " << seconds << " s ("
                  << report.written.size() / seconds << " a second), the slowest " << report.slowestMs << " ms\n";
    }
    const FileContents contents = contentsOf(file);
    EXPECT_EQ(contents.integrity, "ok");
    const testing_support::RowTally tally = testing_support::tallyRows(reported, contents.messages, {"Hello"});
    EXPECT_TRUE(tally.lost.empty()) << testing_support::RowTally::list(tally.lost);
    EXPECT_TRUE(tally.doubled.empty()) << testing_support::RowTally::list(tally.doubled);
    EXPECT_TRUE(tally.unreported.empty()) << testing_support::RowTally::list(tally.unreported);
    EXPECT_EQ(reported.size(), static_cast<std::size_t>(kGuests * kAddsEach));
}

// A copy killed in the middle of its adds, again and again, while two others
// go on: its guest closes the file for it, the server lets its locks go, and
// the next copy to read rolls back what it left half done. Every add that
// any copy saw done is there once, and the file is sound.
TEST(SmbShare, CopiesKilledWhileTheyAddLoseNothingTheOthersWrote)
{
    SmbRig rig;
    const std::string file = createSharedFile(rig);
    rig.provide(testing_support::adderPath());
    const std::string adder = "/ctl/mp_adder Microsoft.Jet.OLEDB.4.0 " + quoted(guestDataSource(rig));
    constexpr int kKills = 6;
    // Each round kills the copy after 5 to 20 adds, at no moment of its own.
    const std::string killer =
        "for round in $(seq " + std::to_string(kKills) + "); do\n" + "  out=/ctl/g0-$round.out\n" + "  " + adder +
        " 1000 --tag g0r$round > $out &\n" + "  copy=$!\n" + "  want=$((5 + $(od -An -N1 -tu1 /dev/urandom) % 16))\n" +
        "  for i in $(seq 600); do [ $(grep -c '^ok' $out) -ge $want ] && break; sleep 0.05; done\n" +
        "  kill -9 $copy; wait $copy || true\n" +
        // The guest's client keeps a closed file's handle open for closetimeo
        // (1 s): until then a journal that another copy has rolled back and
        // deleted still shows, and cannot be opened.
        "  sleep 2\n" + "done";
    std::vector<std::string> scripts{afterAllMounted(rig, "", kGuests, killer)};
    for (int i = 1; i < kGuests; ++i)
        scripts.push_back(afterAllMounted(
            rig, "", kGuests, adder + " 200 --tag g" + std::to_string(i) + " > /ctl/g" + std::to_string(i) + ".out"));
    const std::vector<smb::GuestResult> guests = rig.run(scripts, 600s);

    std::set<std::string> reported;
    std::vector<std::string> outputs;
    for (int round = 1; round <= kKills; ++round)
        outputs.push_back("g0-" + std::to_string(round));
    for (int i = 1; i < kGuests; ++i)
        outputs.push_back("g" + std::to_string(i));
    for (int i = 0; i < kGuests; ++i)
        ASSERT_EQ(guests[i].exitCode, 0) << guests[i].log;
    for (const std::string& name : outputs) {
        SCOPED_TRACE(name);
        const AdderReport report = AdderReport::parse(lines(readText(rig.controlFolder() + "/" + name + ".out")));
        ASSERT_TRUE(report.ready) << report.openError;
        EXPECT_TRUE(report.errors.empty()) << testing_support::RowTally::list(report.errors);
        reported.insert(report.written.begin(), report.written.end());
    }
    const FileContents contents = contentsOf(file);
    EXPECT_EQ(contents.integrity, "ok");
    const testing_support::RowTally tally = testing_support::tallyRows(reported, contents.messages, {"Hello"});
    EXPECT_TRUE(tally.lost.empty()) << testing_support::RowTally::list(tally.lost);
    EXPECT_TRUE(tally.doubled.empty()) << testing_support::RowTally::list(tally.doubled);
    // A killed copy's last add may have been written before it could say so.
    EXPECT_LE(tally.unreported.size(), static_cast<std::size_t>(kKills))
        << testing_support::RowTally::list(tally.unreported);
    for (const std::string& text : tally.unreported)
        EXPECT_EQ(text.rfind("g0r", 0), 0u) << text;
    std::cout << reported.size() << " adds reported, " << tally.unreported.size()
              << " written by killed copies unreported\n";
}

// What SQLite's Unix locking asks for, the share refuses: its read lock on
// the shared range cannot become a write lock in place, so it never writes
// there. Let go and taken again, as the store's locking does, the same lock
// is granted. On the guest's own disk both work.
TEST(SmbShare, TheShareGrantsNoWriteLockOverTheOpenersOwnReadLock)
{
    SmbRig rig;
    createSharedFile(rig);
    rig.provide(MULTIPLAYER_LOCK_PROBE);
    const std::vector<smb::GuestResult> guests =
        rig.run({afterAllMounted(rig, "", 1,
                                 "echo share; /ctl/mp_lock_probe /tmp/share/multiplayer.mdb; "
                                 "echo local; /ctl/mp_lock_probe /tmp/local.db")},
                300s);
    ASSERT_EQ(guests[0].exitCode, 0) << guests[0].log;
    EXPECT_NE(guests[0].log.find("share\n"
                                 "in-place-upgrade\tPermission denied\n"
                                 "release-and-retake\tok\n"
                                 "unix-exclusive\tdatabase is locked\n"
                                 "smb-exclusive\tok\n"),
              std::string::npos)
        << guests[0].log;
    EXPECT_NE(guests[0].log.find("local\n"
                                 "in-place-upgrade\tok\n"
                                 "release-and-retake\tok\n"
                                 "unix-exclusive\tok\n"
                                 "smb-exclusive\tok\n"),
              std::string::npos)
        << guests[0].log;
}

// nobrl keeps the locks in the guest, cache=loose what it reads and writes:
// on each the copy refuses the file, naming the mount and the option, and
// has neither read nor written it.
TEST(SmbShare, MountsThatKeepLocksOrTheFileLocalAreRefusedBeforeTheFileIsTouched)
{
    SmbRig rig;
    const std::string file = createSharedFile(rig);
    const std::string before = readText(file);
    const auto modified = std::filesystem::last_write_time(file);
    rig.provide(testing_support::adderPath());
    const std::vector<std::string> options{"nobrl", "cache=loose"};
    std::vector<std::string> scripts;
    for (const std::string& option : options)
        scripts.push_back(
            afterAllMounted(rig, option, static_cast<int>(options.size()),
                            "/ctl/mp_adder Microsoft.Jet.OLEDB.4.0 " + quoted(guestDataSource(rig)) + " 1"));
    const std::vector<smb::GuestResult> guests = rig.run(scripts, 300s);
    for (std::size_t i = 0; i < options.size(); ++i) {
        SCOPED_TRACE(options[i]);
        ASSERT_EQ(guests[i].exitCode, 2) << guests[i].log;
        const AdderReport report = AdderReport::parse(lines(guests[i].log));
        EXPECT_FALSE(report.ready);
        EXPECT_NE(report.openError.find("is mounted at /tmp/share with the option " + options[i] + ", which"),
                  std::string::npos)
            << report.openError;
    }
    EXPECT_EQ(readText(file), before);
    EXPECT_EQ(std::filesystem::last_write_time(file), modified);
}

}  // namespace
