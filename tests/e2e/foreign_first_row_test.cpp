// Whatever another copy, another program or a hand at the database left as
// the first message, the program starts with it: the window appears, Button1
// adds one row after it, Refresh re-reads it, closing ends the program with
// exit code 0, and the row is left byte for byte as it was. Each case runs on
// every engine that can hold its value.
#include "tests/e2e/core_fixture.h"

namespace e2e {

namespace {

struct FirstRow {
    const char* name;
    // The Message, as SQL of each engine; nullptr where the engine holds no
    // such value.
    const char* sqlite;
    const char* postgres;
};

void PrintTo(const FirstRow& row, std::ostream* out)
{
    *out << row.name;
}

const FirstRow kFirstRows[] = {
    // As an image pasted in base64 or a long address is: no space anywhere.
    {"UnbrokenSixteenMebibytes", "hex(randomblob(8388608))",
     "(SELECT string_agg(md5(i::text), '') FROM generate_series(1, 524288) AS i)"},
    {"SixteenMebibytesOfWords", "replace(hex(randomblob(8388608)), '0', ' ')",
     "(SELECT string_agg(md5(i::text), ' ') FROM generate_series(1, 508400) AS i)"},
    {"SixteenMebibytesOfLineBreaks", "replace(hex(zeroblob(8388608)), '0', char(10))", "repeat(E'\\n', 16777216)"},
    // One letter under a million combining accents: a single character.
    {"OneCharacterOfAMillionMarks", "'e' || replace(hex(zeroblob(524288)), '0', char(769))",
     "'e' || repeat(U&'\\0301', 1048576)"},
    {"LongerThanTheReadLimit", "hex(randomblob(20971520))",
     "(SELECT string_agg(md5(i::text), '') FROM generate_series(1, 1310720) AS i)"},
    {"TextThatIsNotUtf8", "CAST(X'61FF62C328E282' AS TEXT)", nullptr},
    {"TextWithAZeroByte", "CAST(X'6265666F7265006166746572' AS TEXT)", nullptr},
    {"BlobWithZeroBytes", "X'00FF4100'", nullptr},
    {"Number", "1.5", "1.5"},
    {"Null", "NULL", "NULL"},
    // About as long as PostgreSQL lets a value be: a gigabyte, less a little
    // for the row around it.
    {"TheLongestTextPostgresqlHolds", nullptr, "repeat('x', 1073741000)"},
};

class ForeignFirstRow : public ProgramTest, public testing::WithParamInterface<FirstRow> {
protected:
    void SetUp() override
    {
        if (!engineAvailable(kEngine))
            GTEST_SKIP() << "this run has no " << kEngine << " server";
        value = kEngine == std::string("sqlite") ? GetParam().sqlite : GetParam().postgres;
        if (value == nullptr)
            GTEST_SKIP() << kEngine << " holds no such value";
        db = makeProgramDatabase(kEngine);
    }

    // The first row, as exactly as each engine's own client tells it: every
    // byte and the type of the value on SQLite; on PostgreSQL, which would
    // send a gigabyte whole, the row's version (any change to a row writes a
    // new one), the value's length and, up to 64 MiB, its digest.
    std::vector<Row> firstRow()
    {
        return db->query(kEngine == std::string("sqlite")
                             ? "SELECT ID, Username, typeof(Message), Message FROM Messages ORDER BY ID LIMIT 1"
                             : "SELECT id, username, xmin::text, ctid::text, octet_length(message), "
                               "CASE WHEN octet_length(message) <= 67108864 THEN md5(message) END "
                               "FROM messages ORDER BY id LIMIT 1");
    }

    // The rows after the first one, once there are `count` of them.
    std::vector<Row> laterRows(std::size_t count)
    {
        return waitForRows(
            [this] {
                return db->query(
                    "SELECT Username, Message FROM Messages WHERE ID > (SELECT min(ID) FROM Messages) ORDER BY ID");
            },
            count);
    }

    static constexpr const char* kEngine = MULTIPLAYER_E2E_ENGINE;
    const char* value = nullptr;
    std::unique_ptr<ProgramDatabase> db;
};

TEST_P(ForeignFirstRow, TheProgramStartsAddsAndReReadsAndLeavesTheRowAsItWas)
{
    db->exec(std::string("INSERT INTO Messages (Username, Message) VALUES ('Other', ") + value + ")");
    const std::vector<Row> before = firstRow();
    ASSERT_EQ(before.size(), 1u);

    Session& program = start(programFor(kEngine));
    const std::optional<WindowId> form = program.waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";
    program.clickButton1(*form);
    EXPECT_EQ(laterRows(1), (std::vector<Row>{{Cell("Test"), Cell("Hello")}}));
    // Refresh re-reads the row; the window still answers afterwards (an
    // error box would take the next click).
    program.clickRefresh(*form);
    program.clickButton1(*form);
    EXPECT_EQ(laterRows(2), (std::vector<Row>(2, Row{Cell("Test"), Cell("Hello")})));
    EXPECT_TRUE(desktop.windows(program.process().pid(), kAppTitle).empty()) << "an error was reported";
    EXPECT_EQ(program.close(*form), 0);
    EXPECT_TRUE(firstRow() == before) << "the first row changed";
}

INSTANTIATE_TEST_SUITE_P(Values, ForeignFirstRow, testing::ValuesIn(kFirstRows),
                         [](const testing::TestParamInfo<FirstRow>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace e2e
