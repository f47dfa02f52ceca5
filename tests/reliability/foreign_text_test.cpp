// What other copies wrote is data: a first message of any text, any type or
// any size reads as its own text, through open and re-read alike, and the
// table still takes adds afterwards. Names that look like SQL stay names.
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
    // after a re-read.
    void expectShown(const std::optional<std::string>& shown)
    {
        auto check = [&](const char* when) {
            store::TField* field = table->FieldByName("Message");
            EXPECT_EQ(field->IsNull(), !shown.has_value()) << when;
            const std::string text = field->AsString();
            EXPECT_TRUE(text == shown.value_or(""))
                << when << ": read " << text.size() << " bytes, expected " << shown.value_or("").size();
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
        expectShown(value.shown);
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
