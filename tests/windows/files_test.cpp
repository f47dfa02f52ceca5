// The shared file as Windows copies of the program meet it: another
// program's lock (the busy cursor, the box after the command timeout, the
// pending row written once by the next click), a file on a network share
// named by UNC path in either case or by a drive letter, a Linux copy and a
// Windows copy adding at once, and a Windows copy killed while it adds.
#include "tests/e2e/pointer_look.h"
#include "tests/reliability/lock_holder.h"
#include "tests/support/copies.h"
#include "tests/windows/windows_fixture.h"

#include <atomic>
#include <csignal>
#include <iostream>
#include <thread>

using namespace std::chrono_literals;

namespace windows {

namespace {

const Row kAdded{Cell("Test"), Cell("Hello")};
const std::vector<Row> kIntact{{Cell("ok")}};

std::size_t count(const std::vector<Row>& rows, const Row& row)
{
    return static_cast<std::size_t>(std::count(rows.begin(), rows.end(), row));
}

class Files : public WindowsTest {};

TEST_F(Files, ALockedFileShowsTheBusyCursorThenTheBoxAndTheNextClickWritesThePendingRowOnce)
{
    auto db = freshDatabase("sqlite");
    start("sqlite");
    const std::optional<WindowId> form = waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";
    session->clickButton1(*form);
    ASSERT_TRUE(eventually([&] { return messages(*db).size() == 1; }));

    e2e::PointerLook pointer;
    std::string usual;
    eventually([&] {
        const std::string before = pointer.now();
        std::this_thread::sleep_for(300ms);
        return (usual = pointer.now()) == before;
    });

    auto lock = std::make_unique<reliability::LockHolder>(*db, logs.path());
    const auto began = testing_support::Clock::now();
    session->clickButton1(*form);
    bool busySeen = false;
    std::vector<WindowId> boxes;
    while (testing_support::Clock::now() - began < 30s) {
        busySeen = busySeen || pointer.now() != usual;
        if (!(boxes = desktop.windows(session->process().pid(), "multiplayer")).empty())
            break;
        std::this_thread::sleep_for(20ms);
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(testing_support::Clock::now() - began);
    std::cout << "[figures] Windows program under wine, a file locked by another program (command timeout 2 s): "
              << "the box came after " << took.count() << " ms\n";
    ASSERT_EQ(boxes.size(), 1u) << "no box within " << took.count() << " ms";
    EXPECT_GE(took, 2s);
    EXPECT_TRUE(busySeen) << "the pointer never showed the busy cursor";
    const std::optional<BoxReport> box = probeBox("multiplayer");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->message(), "database is locked.");
    EXPECT_EQ(box->box["owner"], "TForm1/Form1");
    EXPECT_EQ(box->icon, "error");
    EXPECT_EQ(box->buttons(), std::vector<std::string>{"OK"});
    EXPECT_TRUE(session->dismissBox(boxes.front()));
    // Dismissing the box left the pointer where the box was; back over the
    // button, it looks as it did before the click.
    session->pointAtButton1(*form);
    EXPECT_TRUE(eventually([&] { return pointer.now() == usual; })) << "the busy cursor outlived the click";

    lock->release();
    lock.reset();
    EXPECT_EQ(messages(*db).size(), 1u) << "the locked add wrote something";
    session->clickButton1(*form);
    ASSERT_TRUE(eventually([&] { return messages(*db).size() >= 3; }));
    EXPECT_EQ(messages(*db), (std::vector<Row>{kAdded, kAdded, kAdded}));
    EXPECT_EQ(session->close(*form), 0);
}

// A file on a network share, as a Windows user names it.
struct ShareCase {
    const char* name;
    const char* program;
    std::function<void(const std::string& folder)> map;
    std::function<void()> unmap;
};

void PrintTo(const ShareCase& c, std::ostream* out)
{
    *out << c.name;
}

class Shares : public WindowsTest, public testing::WithParamInterface<ShareCase> {
protected:
    void TearDown() override
    {
        WindowsTest::TearDown();
        GetParam().unmap();
    }
};

TEST_P(Shares, OpenTheFileAndAddToIt)
{
    const std::string folder = dataFolder(std::string("share-") + GetParam().name);
    GetParam().map(folder);
    auto db = testing_support::makeSqliteTestDatabaseAt(folder + "/multiplayer.mdb");
    db->createMessages();
    db->insertRow("Messages", {"Username", "Message"}, {Cell("a"), Cell("on the share")});

    start(GetParam().program);
    const std::optional<WindowId> form = waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";
    const std::optional<WindowReport> report = waitForWindowReport();
    ASSERT_TRUE(report);
    EXPECT_EQ((*report->control("RichEdit50W"))["text"], "on the share");
    session->clickButton1(*form);
    ASSERT_TRUE(eventually([&] { return messages(*db).size() == 2; }));
    EXPECT_EQ(messages(*db).back(), kAdded);
    EXPECT_EQ(session->close(*form), 0);
}

const ShareCase kShares[] = {
    {"UncUpperCase", "unc-upper", [](const std::string& f) { mapShare("fileserver", "share", f); },
     [] { unmapShare("fileserver", "share"); }},
    {"UncLowerCase", "unc-lower", [](const std::string& f) { mapShare("FileServer", "Share", f); },
     [] { unmapShare("fileserver", "share"); }},
    {"DriveLetter", "drive", [](const std::string& f) { mapDrive('M', f); }, [] { unmapDrive('M'); }},
};

INSTANTIATE_TEST_SUITE_P(Windows, Shares, testing::ValuesIn(kShares),
                         [](const testing::TestParamInfo<ShareCase>& info) { return std::string(info.param.name); });

TEST_F(Files, AShareThatIsNotThereEndsTheStart)
{
    unmapShare("fileserver", "share");
    start("unc-upper");
    const std::optional<BoxReport> box = waitForBox("Application Error");
    ASSERT_TRUE(box) << "no Application Error box";
    EXPECT_NE(box->message().find("unable to open database file"), std::string::npos) << box->message();
    const std::optional<WindowId> shown = session->waitForBox("Application Error");
    ASSERT_TRUE(shown);
    EXPECT_TRUE(session->dismissBox(*shown));
    EXPECT_EQ(session->process().waitForExit(kPatience), 1);
}

// Clicks Button1 `clicks` times, as fast as the desktop takes them.
void clickButton1(e2e::Session& session, WindowId form, int clicks)
{
    for (int i = 0; i < clicks; ++i)
        session.clickButton1(form);
}

TEST_F(Files, ALinuxCopyAndAWindowsCopyAddToOneFileAtOnce)
{
    constexpr int kLinuxAdds = 300;
    constexpr int kWindowsClicks = 60;
    auto db = freshDatabase("copies");
    start("copies");
    const std::optional<WindowId> form = waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";

    testing_support::Copies linux(logs.path());
    linux.start(testing_support::adderCommand("Microsoft.Jet.OLEDB.4.0", databasePath("copies"), kLinuxAdds,
                                              {"--wait-start", "--tag", "linux", "--pace", "10"}));
    ASSERT_TRUE(linux.startTogether(kPatience)) << "the Linux copy did not open the file";
    clickButton1(*session, *form, kWindowsClicks);
    ASSERT_TRUE(linux.waitAll(120s)) << "the Linux copy did not finish";
    ASSERT_TRUE(eventually([&] { return count(messages(*db), kAdded) >= kWindowsClicks; }, 60s));

    const testing_support::AdderReport report = linux.report(0);
    std::cout << "[figures] one file, at once: the Linux copy added " << report.written.size()
              << " rows, the Windows copy under wine " << count(messages(*db), kAdded)
              << " (its clicks: " << kWindowsClicks << ")\n";
    EXPECT_TRUE(report.failed.empty()) << report.errors.size() << " Linux adds failed, the first: "
                                       << (report.errors.empty() ? "" : report.errors.front());
    const testing_support::TableContents table = testing_support::TableContents::read(*db);
    for (const std::string& text : report.written)
        EXPECT_EQ(table.messages.count(text) ? table.messages.at(text) : 0, 1) << text;
    EXPECT_EQ(count(messages(*db), kAdded), static_cast<std::size_t>(kWindowsClicks));
    EXPECT_EQ(table.rows, report.written.size() + kWindowsClicks);
    EXPECT_EQ(db->query("PRAGMA integrity_check"), kIntact);
    EXPECT_FALSE(probeBox("multiplayer")) << "the Windows copy reported an error";
    EXPECT_EQ(session->close(*form), 0);
}

TEST_F(Files, AWindowsCopyKilledWhileItAddsLeavesTheFileWhole)
{
    auto db = freshDatabase("copies");
    start("copies");
    const std::optional<WindowId> form = waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";
    // Clicks until the copy is gone: the last ones meet no window.
    std::atomic<bool> killed{false};
    std::thread clicks([&] {
        try {
            while (!killed)
                session->clickButton1(*form);
        } catch (const std::exception&) {
        }
    });
    // Killed (SIGKILL, as a crash or the task manager ends it) once it has
    // added for a while.
    const bool adding = eventually([&] { return messages(*db).size() >= 20; }, 60s);
    session->process().kill(SIGKILL);
    killed = true;
    clicks.join();
    ASSERT_TRUE(adding) << "the Windows copy did not add";
    session->process().waitForExit(kPatience);

    EXPECT_EQ(db->query("PRAGMA integrity_check"), kIntact);
    const std::vector<Row> rows = messages(*db);
    std::cout << "[figures] a Windows copy killed while it added under wine: " << rows.size()
              << " rows in the file, whole\n";
    EXPECT_EQ(count(rows, kAdded), rows.size()) << "a row is not whole";
    // The file takes the next add, from Linux and from a new Windows copy.
    db->insertRow("Messages", {"Username", "Message"}, {Cell("linux"), Cell("after")});
    start("copies");
    const std::optional<WindowId> again = waitForForm();
    ASSERT_TRUE(again) << "a new copy did not start";
    session->clickButton1(*again);
    EXPECT_TRUE(eventually([&] { return messages(*db).size() == rows.size() + 2; }));
    EXPECT_EQ(messages(*db).back(), kAdded);
    EXPECT_EQ(session->close(*again), 0);
}

}  // namespace

}  // namespace windows
