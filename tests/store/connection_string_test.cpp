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

TEST(ConnectionString, WrittenValuesReadBackAsWritten)
{
    const std::string values[] = {
        "plain",
        "",
        "/tmp/a;b/multiplayer.mdb",
        "say \"hi\"",
        "\"quoted from the start\"",
        "it's",
        "'single from the start'",
        "a=b==c",
        "  spaced both ends\t",
        "\\\\srv\\share\\multiplayer.mdb",
        "postgresql://user@127.0.0.1:5432/multiplayer?application_name=x",
        "postgresql://db1,db2:5433/multiplayer?target_session_attrs=read-write",
        "host=db1,db2 dbname=multiplayer target_session_attrs=read-write",
        "all of them: ; \" ' = \"\";'';",
    };
    for (const std::string& value : values) {
        const std::string text = store::ConnectionString::write(
            {{"Provider", "P"}, {"Data Source", value}, {"Persist Security Info", "False"}});
        const auto read = store::ConnectionString::parse(text);
        EXPECT_EQ(read.value("Provider"), "P") << text;
        EXPECT_EQ(read.value("Data Source"), value) << text;
        EXPECT_EQ(read.value("Persist Security Info"), "False") << text;
    }
}

TEST(ConnectionString, WritesQuotesOnlyWhereTheyAreNeeded)
{
    struct Case {
        const char* value;
        const char* written;
    };
    const Case cases[] = {
        {"/srv/multiplayer.mdb", "Data Source=/srv/multiplayer.mdb"},
        {"a=b", "Data Source=a=b"},
        {"a;b", "Data Source=\"a;b\""},
        {"a\"b", "Data Source=\"a\"\"b\""},
        {"it's", "Data Source=\"it's\""},
        {" a", "Data Source=\" a\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store::ConnectionString::write({{"Data Source", c.value}}), c.written);
}

TEST(ConnectionString, KeysThatWouldReadBackOtherwiseAreRefused)
{
    for (const char* key : {"Data=Source", "Data;Source", " Data Source", "Data Source\t"})
        EXPECT_THROW(store::ConnectionString::write({{key, "x"}}), core::Exception) << key;
}

}  // namespace
