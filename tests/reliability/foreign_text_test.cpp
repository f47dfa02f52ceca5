// What other copies wrote is data: a first message of any text, any type or
// any size reads as its own text, through open and re-read alike (a value
// longer than the read limit as its start, known as cut, with its whole
// size), and the table still takes adds afterwards. Names that look like SQL
// stay names.
#include "store/engine.h"
#include "store/sql_identifier.h"
#include "tests/reliability/foreign_values.h"
#include "tests/support/store_fixture.h"

#include <iostream>

using store::quoteIdentifier;
using testing_support::Cell;
using testing_support::Row;

namespace {

class ForeignData : public testing_support::StoreTest {
protected:
    // The first message reads as `shown` when the table opens and again
    // after a re-read; it was cut when it is `storedSize` bytes long where
    // it is stored.
    void expectShown(const std::optional<std::string>& shown, std::uint64_t storedSize = 0)
    {
        const bool cut = storedSize > 0;
        auto check = [&](const char* when) {
            store::TField* field = table->FieldByName("Message");
            EXPECT_EQ(field->IsNull(), !shown.has_value()) << when;
            const std::string text = field->AsString();
            EXPECT_TRUE(text == shown.value_or(""))
                << when << ": read " << text.size() << " bytes, expected " << shown.value_or("").size();
            EXPECT_EQ(field->IsCut(), cut) << when;
            EXPECT_EQ(field->StoredSize(), cut ? storedSize : text.size()) << when;
        };
        check("after open");
        table->Refresh();
        check("after a re-read");
    }

    // A first message longer than the read limit reads as its start, at
    // most the limit and at least a quarter of it (an engine that cuts it
    // counts characters of up to four bytes), known as cut, with its whole
    // size; when the table opens and after a re-read.
    void expectStart(const std::string& whole)
    {
        auto check = [&](const char* when) {
            store::TField* field = table->FieldByName("Message");
            const std::string text = field->AsString();
            EXPECT_LE(text.size(), store::kValueReadLimit) << when;
            EXPECT_GE(text.size(), store::kValueReadLimit / 4) << when;
            EXPECT_TRUE(whole.compare(0, text.size(), text) == 0) << when << ": not the message's start";
            EXPECT_TRUE(field->IsCut()) << when;
            EXPECT_EQ(field->StoredSize(), whole.size()) << when;
        };
        check("after open");
        table->Refresh();
        check("after a re-read");
    }
};

TEST_P(ForeignData, TextIsReadAsItsOwnText)
{
    int tried = 0;
    for (const auto& value : reliability::foreignTexts()) {
        if (value.sqliteOnly && db->engine() != "sqlite")
            continue;
        SCOPED_TRACE(value.name);
        db->exec("DROP TABLE IF EXISTS " + quoteIdentifier("Messages"));
        db->createMessages();
        db->insertRow("Messages", {"Username", "Message"}, {Cell("Other"), Cell(value.text)});
        db->insertRow("Messages", {"Username", "Message"}, {Cell("Test"), Cell("Hello")});
        open();
        if (value.text.size() > store::kValueReadLimit)
            expectStart(value.text);
        else
            expectShown(value.text);
        add("Test", "After");
        EXPECT_EQ(message(), "After");
        EXPECT_EQ(messages().size(), 3u);
        ++tried;
    }
    std::cout << "[figures] " << GetParam() << ": foreign texts read " << tried << "\n";
}

TEST_P(ForeignData, ValuesOfOtherTypesAreReadAsTheirUsualText)
{
    int tried = 0;
    for (const auto& value : reliability::foreignValues()) {
        const bool sqlite = db->engine() == "sqlite";
        const char* sql = sqlite ? value.sqliteValue : value.postgresValue;
        if (sql == nullptr)
            continue;
        SCOPED_TRACE(value.name);
        db->exec("DROP TABLE IF EXISTS " + quoteIdentifier("Messages"));
        // SQLite keeps each value's own type in a column declared without one.
        db->exec(sqlite ? "CREATE TABLE \"Messages\" (ID INTEGER PRIMARY KEY, \"Username\", \"Message\")"
                        : std::string("CREATE TABLE \"Messages\" (ID serial PRIMARY KEY, \"Username\" text, "
                                      "\"Message\" ") +
                              value.postgresType + ")");
        db->exec("INSERT INTO \"Messages\" (\"Username\", \"Message\") VALUES ('Other', " + std::string(sql) + ")");
        db->exec("INSERT INTO \"Messages\" (\"Username\", \"Message\") VALUES ('Test', NULL)");
        open();
        expectShown(value.shown, value.storedSize);
        ++tried;
    }
    std::cout << "[figures] " << GetParam() << ": values of other types read " << tried << "\n";
}

// A table named like SQL is opened by that name, and nothing else is touched.
TEST_P(ForeignData, TableNamesThatLookLikeSqlStayNames)
{
    for (const std::string name : {"Messages\"; DROP TABLE \"Other\"; --", "Mess ages;", "Mes'sages", "[Messages]"}) {
        SCOPED_TRACE(name);
        db->exec("DROP TABLE IF EXISTS " + quoteIdentifier("Other"));
        db->createTable("Other", {"Username", "Message"});
        db->insertRow("Other", {"Username", "Message"}, {Cell("o"), Cell("other")});
        db->createTable(name, {"Username", "Message"});
        db->insertRow(name, {"Username", "Message"}, {Cell("a"), Cell("first")});
        open(name);
        EXPECT_EQ(message(), "first");
        add();
        EXPECT_EQ(db->rows(name, {"Username", "Message"}),
                  (std::vector<Row>{{Cell("a"), Cell("first")}, {Cell("Test"), Cell("Hello")}}));
        EXPECT_EQ(db->rows("Other", {"Username", "Message"}), (std::vector<Row>{{Cell("o"), Cell("other")}}));
        owner.reset();
        db->exec("DROP TABLE " + quoteIdentifier(name));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ForeignData, ::testing::ValuesIn(testing_support::availableEngines()),
                         testing_support::engineName);

}  // namespace
