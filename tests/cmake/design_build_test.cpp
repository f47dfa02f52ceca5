// The connection string the build writes into the design, as the program
// reads it back: the Data Source comes out exactly as it was given to CMake,
// whatever ';', quotes or blanks it holds.
#include "core/design.h"
#include "store/connection_string.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

namespace {

struct BuiltSource {
    const char* name;
    const char* dataSource;  // as tests/cmake/CMakeLists.txt gives it
};

void PrintTo(const BuiltSource& c, std::ostream* out)
{
    *out << c.name;
}

std::string connectionStringIn(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    const core::DesignObject design = core::readDesign(text.str());
    for (const core::DesignObject& child : design.children) {
        if (child.name != "ADOConnection1")
            continue;
        for (const core::DesignProperty& property : child.properties) {
            if (property.name == "ConnectionString")
                return property.value.asString();
        }
    }
    ADD_FAILURE() << path << " has no ADOConnection1.ConnectionString";
    return {};
}

class BuiltDesign : public testing::TestWithParam<BuiltSource> {};

TEST_P(BuiltDesign, GivesTheDataSourceBackAsItWasGiven)
{
    const std::string connection =
        connectionStringIn(std::string(MULTIPLAYER_BUILT_DESIGNS) + "/" + GetParam().name + ".design");
    const store::ConnectionString parsed = store::ConnectionString::parse(connection);
    EXPECT_EQ(parsed.value("Data Source"), GetParam().dataSource) << connection;
    EXPECT_EQ(parsed.value("Provider"), "Microsoft.Jet.OLEDB.4.0") << connection;
    EXPECT_EQ(parsed.value("Persist Security Info"), "False") << connection;
}

INSTANTIATE_TEST_SUITE_P(Sources, BuiltDesign,
                         testing::Values(BuiltSource{"Plain", "/srv/plain/multiplayer.mdb"},
                                         BuiltSource{"Semicolon", "/srv/team;files/multiplayer.mdb"},
                                         BuiltSource{"DoubleQuotes", R"(/srv/say "hi"/multiplayer.mdb)"},
                                         BuiltSource{"SingleQuote", "/srv/it's/multiplayer.mdb"},
                                         BuiltSource{"StartsWithAQuote", R"("/srv/quoted"/multiplayer.mdb)"},
                                         BuiltSource{"AllOfThem", R"(/srv/a;b "c" 'd'/multiplayer.mdb)"},
                                         BuiltSource{"UncPathWithASemicolon",
                                                     R"(\\fileserver\share;1\multiplayer.mdb)"},
                                         BuiltSource{"SpacesAtTheEnds", " /srv/spaced/multiplayer.mdb "},
                                         BuiltSource{"TabsAtTheEnds", "\t/srv/tabbed/multiplayer.mdb\t"}),
                         [](const testing::TestParamInfo<BuiltSource>& info) { return std::string(info.param.name); });

}  // namespace
