/*
 * Checks how a connection string is split into keys and values. Each text goes through parse, and
 * value then looks up one key in the result, giving an empty optional when the key is absent. Text
 * that breaks the quoting or lacks an equals sign must throw from parse itself.
 */
#include "store/connection_string.h"
#include "core/exceptions.h"

#include <gtest/gtest.h>

namespace {

TEST(ConnectionString, ReadsKeysWhateverTheirCaseAndQuoting)
{
    struct Case {
        const char* text;
        const char* key;
        std::optional<std::string> value;
    };
    // Inside quotes a semicolon is plain text and a doubled quote stands for one, so "a;b""c"
    // reads as a;b"c. Only the first equals sign splits key from value, which keeps host=db1,db2
    // whole. A repeated key takes its last value.
    const Case cases[] = {
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\\\\srv\\share\\multiplayer.mdb;Persist Security Info=False",
         "Data Source", "\\\\srv\\share\\multiplayer.mdb"},
        {"Provider=P;Data Source=x", "provider", "P"},
        {"Data Source = spaced ; Other=1", "data source", "spaced"},
        {"Data Source=\"a;b\"\"c\";Provider=P", "Data Source", "a;b\"c"},
        {"Data Source='it''s';Provider=P", "Data Source", "it's"},
        {"Data Source=first;Data Source=second", "Data Source", "second"},
        // Several servers, in libpq's two forms, as the build writes them.
        {"Provider=PostgreSQL;Data Source=postgresql://db1,db2:5433/multiplayer?target_session_attrs=read-write;"
         "Persist Security Info=False",
         "Data Source", "postgresql://db1,db2:5433/multiplayer?target_session_attrs=read-write"},
        {"Provider=PostgreSQL;Data Source=host=db1,db2 dbname=multiplayer target_session_attrs=read-write;"
         "Persist Security Info=False",
         "Data Source", "host=db1,db2 dbname=multiplayer target_session_attrs=read-write"},
        {"Provider=P;;", "Data Source", std::nullopt},
        {"", "Provider", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store::ConnectionString::parse(c.text).value(c.key), c.value) << c.text;
}

TEST(ConnectionString, MalformedTextIsAnError)
{
    for (const char* text : {"Provider", "Data Source=\"unterminated", "Data Source=\"x\" y"})
        EXPECT_THROW(store::ConnectionString::parse(text), core::Exception) << text;
}

}  // namespace
