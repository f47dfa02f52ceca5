// The application's title, made from the executable's file name.
#include "app/application.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct TitleCase {
    const char* path;
    const char* title;
};

// GoogleTest finds this through the type's own namespace, so a failing case shows its path and
// title instead of the raw bytes of two pointers.
void PrintTo(const TitleCase& c, std::ostream* out)
{
    *out << c.path << " -> " << c.title;
}

class Title : public testing::TestWithParam<TitleCase> {};

TEST_P(Title, IsTheFileNameWithoutFolderAndExtensionLowerCasedAfterTheFirstLetter)
{
    EXPECT_EQ(app::titleFromExecutable(GetParam().path), GetParam().title);
}

// The folder goes first, then the last dot and what follows it: "/x/y/MULTI.PLAYER.bin" gives
// "MULTI.PLAYER", then "Multi.player". The first letter keeps its case, so "multiPLAYER." stays
// small.
INSTANTIATE_TEST_SUITE_P(
    Cases, Title,
    testing::Values(TitleCase{"multiplayer", "multiplayer"}, TitleCase{"MultiPlayer", "Multiplayer"},
                    TitleCase{"/usr/bin/multiplayer", "multiplayer"},
                    TitleCase{"/x/y/MULTI.PLAYER.bin", "Multi.player"}, TitleCase{"MULTIPLAYER.EXE", "Multiplayer"},
                    TitleCase{"/opt/my.app/MultiPlayer", "Multiplayer"},  // a dot in a folder is no extension
                    TitleCase{"/tmp/build-1.2/multiPLAYER.", "multiplayer"}, TitleCase{"x", "x"},
                    TitleCase{"ÉCOLE.bin", "École"},  // letters beyond ASCII too
                    TitleCase{"/a/B2B-Client_X", "B2b-client_x"}));

}  // namespace
