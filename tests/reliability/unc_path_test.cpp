// Finding a share's file through the mount table: the share must be mounted
// over CIFS, with file locks sent to the server (never nobrl), names of server
// and share ignore case, the mount table's escapes are read, and a path can
// never climb out of the share.
#include "store/sqlite/unc_path.h"
#include "core/exceptions.h"
#include "tests/support/expect_error.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Exactly one of resolved and error is set in each row, and the test branches on resolved alone. A
// row with both null would hand a null pointer to std::string::find, and a row with both set would
// have its error ignored.
struct UncCase {
    const char* name;
    const char* uncPath;
    // Text in the layout of /proc/mounts: device, mount point, type, comma-separated options and
    // two numbers, one mount to a line. The test passes it in, so the rows do not depend on what
    // this machine has mounted.
    const char* mountTable;
    const char* resolved;  // the local path, or nullptr when it is an error
    const char* error;     // a part of the error's text
};

// Cases print as their names in test listings.
void PrintTo(const UncCase& c, std::ostream* out)
{
    *out << c.name;
}

// Two local mounts stand ahead of the share, so a lookup has to pass over lines of other types.
// The share's options hold no nobrl, so in the rows using this table the outcome turns on the path
// alone.
constexpr const char* kTypicalMounts =
    "proc /proc proc rw,nosuid,nodev,noexec,relatime 0 0\n"
    "/dev/vda / ext4 rw,relatime 0 0\n"
    "//fileserver/share /mnt/share cifs rw,relatime,vers=3.1.1,cache=strict,username=x 0 0\n";

const UncCase kUncCases[] = {
    {"MountedShare", R"(\\fileserver\share\multiplayer.mdb)", kTypicalMounts, "/mnt/share/multiplayer.mdb", nullptr},
    {"FoldersInsideTheShare", R"(\\fileserver\share\games\2024\multiplayer.mdb)", kTypicalMounts,
     "/mnt/share/games/2024/multiplayer.mdb", nullptr},
    {"AFolderOfTheShareMountedOnItsOwn", R"(\\fileserver\share\games\multiplayer.mdb)",
     "//fileserver/share/games /media/games cifs rw 0 0\n", "/media/games/multiplayer.mdb", nullptr},
    {"ServerAndShareIgnoreCase", R"(\\FileServer\SHARE\multiplayer.mdb)", kTypicalMounts, "/mnt/share/multiplayer.mdb",
     nullptr},
    {"SlashesInThePath", R"(\\fileserver/share/multiplayer.mdb)", kTypicalMounts, "/mnt/share/multiplayer.mdb",
     nullptr},
    {"EscapedSpacesInTheMountPoint", R"(\\fileserver\share\multiplayer.mdb)",
     "//fileserver/share /mnt/team\\040files cifs rw 0 0\n", "/mnt/team files/multiplayer.mdb", nullptr},
    {"EscapedSpacesInTheShareName", R"(\\fileserver\team files\multiplayer.mdb)",
     "//fileserver/team\\040files /mnt/team cifs rw 0 0\n", "/mnt/team/multiplayer.mdb", nullptr},
    {"Smb3MountType", R"(\\fileserver\share\multiplayer.mdb)", "//fileserver/share /srv/s smb3 rw 0 0\n",
     "/srv/s/multiplayer.mdb", nullptr},
    {"FirstOfTwoMountsWins", R"(\\fileserver\share\multiplayer.mdb)",
     "//fileserver/share /mnt/first cifs rw 0 0\n//fileserver/share /mnt/second cifs rw 0 0\n",
     "/mnt/first/multiplayer.mdb", nullptr},
    {"NotMounted", R"(\\fileserver\share\multiplayer.mdb)", "/dev/vda / ext4 rw 0 0\n", nullptr,
     R"(The network share \\fileserver\share is not mounted)"},
    {"EmptyMountTable", R"(\\fileserver\share\multiplayer.mdb)", "", nullptr, R"(\\fileserver\share)"},
    {"AnotherShareOfTheServer", R"(\\fileserver\other\multiplayer.mdb)", kTypicalMounts, nullptr,
     R"(\\fileserver\other is not mounted)"},
    {"AnotherServersShare", R"(\\otherserver\share\multiplayer.mdb)", kTypicalMounts, nullptr,
     R"(\\otherserver\share is not mounted)"},
    {"NonCifsMountOfTheSameNameIsIgnored", R"(\\fileserver\share\multiplayer.mdb)",
     "//fileserver/share /mnt/nfs nfs4 rw 0 0\nfileserver:/share /mnt/nfs2 nfs rw 0 0\n"
     "//fileserver/share /mnt/fuse fuse.sshfs rw 0 0\n",
     nullptr, R"(\\fileserver\share is not mounted)"},
    {"AFolderMountCannotServeTheShareAbove", R"(\\fileserver\share\multiplayer.mdb)",
     "//fileserver/share/games /media/games cifs rw 0 0\n", nullptr, R"(\\fileserver\share is not mounted)"},
    {"AShareWhoseNameOnlyBeginsAlike", R"(\\fileserver\share\multiplayer.mdb)",
     "//fileserver/shared /mnt/shared cifs rw 0 0\n", nullptr, "is not mounted"},
    {"ClimbingOutOfTheShareIsRefused", R"(\\fileserver\share\..\..\etc\multiplayer.mdb)", kTypicalMounts, nullptr,
     "is not a valid path"},
    {"ClimbingAtTheEndIsRefused", R"(\\fileserver\share\games\..)", kTypicalMounts, nullptr, "is not a valid path"},
    {"NoFileOnTheShare", R"(\\fileserver\share)", kTypicalMounts, nullptr, "names no file on a share"},
    {"LocksKeptLocallyAreRefused", R"(\\fileserver\share\multiplayer.mdb)",
     "//fileserver/share /mnt/share cifs rw,relatime,vers=3.1.1,nobrl,cache=strict 0 0\n", nullptr,
     R"(The network share \\fileserver\share is mounted at /mnt/share with the option nobrl)"},
    {"NobrlAsTheFirstOption", R"(\\fileserver\share\games\multiplayer.mdb)",
     "//fileserver/share /mnt/share cifs nobrl,rw 0 0\n", nullptr, "with the option nobrl"},
    {"NobrlAsTheLastOption", R"(\\fileserver\share\multiplayer.mdb)",
     "//fileserver/share /mnt/share smb3 rw,nobrl 0 0\n", nullptr, "Mount the share without nobrl"},
    {"TheMountInUseDecidesAboutNobrl", R"(\\fileserver\share\multiplayer.mdb)",
     "//fileserver/share /mnt/first cifs rw,nobrl 0 0\n//fileserver/share /mnt/second cifs rw 0 0\n", nullptr,
     "mounted at /mnt/first with the option nobrl"},
    {"NobrlOnAnotherShareDoesNotMatter", R"(\\fileserver\share\multiplayer.mdb)",
     "//fileserver/other /mnt/other cifs rw,nobrl 0 0\n//fileserver/share /mnt/share cifs rw 0 0\n",
     "/mnt/share/multiplayer.mdb", nullptr},
    {"OptionsThatOnlyContainNobrlAreNotIt", R"(\\fileserver\share\multiplayer.mdb)",
     "//fileserver/share /mnt/share cifs rw,nobrlx,xnobrl,opt=nobrl 0 0\n", "/mnt/share/multiplayer.mdb", nullptr},
    {"MalformedMountLinesAreSkipped", R"(\\fileserver\share\multiplayer.mdb)",
     "garbage\n\n//fileserver/share\n//fileserver/share /mnt/share cifs rw 0 0\n", "/mnt/share/multiplayer.mdb",
     nullptr},
};

class UncPath : public testing::TestWithParam<UncCase> {};

TEST_P(UncPath, ResolvesThroughTheMountTable)
{
    const UncCase& c = GetParam();
    // An assertion that ends the case here, since resolving is only meant for paths this test
    // accepts. The row with forward slashes passes it too, because its first two characters are
    // still backslashes.
    ASSERT_TRUE(store::sqlite::isUncPath(c.uncPath));
    if (c.resolved != nullptr) {
        EXPECT_EQ(store::sqlite::resolveUncPath(c.uncPath, c.mountTable), c.resolved);
    } else {
        std::string error = testing_support::errorOf<core::EOleException>(
            [&] { store::sqlite::resolveUncPath(c.uncPath, c.mountTable); });
        // A search instead of a comparison, because rows give only a part of the message. The
        // whole message is printed on failure, as the part alone would not show what was thrown.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// GoogleTest builds each test's name from this string, so row names must be unique within the
// table and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, UncPath, testing::ValuesIn(kUncCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A database file named by a plain path: refused only when the mount that
// holds it is a CIFS share with nobrl.
struct PlainPathCase {
    const char* name;
    const char* path;
    const char* mountTable;
    // Unlike UncCase there is no resolved path to compare: the check either throws or lets the
    // path through unchanged, so null here is the whole expectation of success.
    const char* error;  // a part of the error's text, or nullptr when the path is accepted
};

void PrintTo(const PlainPathCase& c, std::ostream* out)
{
    *out << c.name;
}

// The local root is listed beside the share, so a path outside /mnt/share still has a mount that
// holds it and is accepted on that mount's account.
constexpr const char* kNobrlShare = "/dev/vda / ext4 rw 0 0\n//fileserver/share /mnt/share cifs rw,nobrl 0 0\n";

// The deepest mount point holding the path decides: /mnt/share/local/multiplayer.mdb lies under
// both /mnt/share with nobrl and the ext4 disk at /mnt/share/local, and is accepted because of the
// disk. A mount point must end at a folder boundary, so /mnt/shared is not inside /mnt/share. When
// two lines name the same point the later one counts, since a later mount covers the earlier; this
// is the reverse of the UNC lookup by share, where the first line wins. Messages show the share as
// the mount table writes it, with forward slashes.
const PlainPathCase kPlainPathCases[] = {
    {"OnANobrlShare", "/mnt/share/multiplayer.mdb", kNobrlShare,
     "The database file /mnt/share/multiplayer.mdb lies on the network share //fileserver/share, which is mounted at "
     "/mnt/share with the option nobrl"},
    {"DeepInsideANobrlShare", "/mnt/share/games/2024/multiplayer.mdb", kNobrlShare, "Mount the share without nobrl"},
    {"OnAShareWithServerLocks", "/mnt/share/multiplayer.mdb",
     "/dev/vda / ext4 rw 0 0\n//fileserver/share /mnt/share cifs rw,vers=3.1.1 0 0\n", nullptr},
    {"OnALocalDisk", "/home/alice/multiplayer.mdb", kNobrlShare, nullptr},
    {"ANameThatOnlyBeginsLikeTheMountPoint", "/mnt/shared/multiplayer.mdb", kNobrlShare, nullptr},
    {"ALocalDiskMountedInsideTheShare", "/mnt/share/local/multiplayer.mdb",
     "//fileserver/share /mnt/share cifs rw,nobrl 0 0\n/dev/vdb /mnt/share/local ext4 rw 0 0\n", nullptr},
    {"TheLaterMountOnThePointIsTheOneInUse", "/mnt/share/multiplayer.mdb",
     "//fileserver/share /mnt/share cifs rw 0 0\n//fileserver/share /mnt/share cifs rw,nobrl 0 0\n", "nobrl"},
    {"AShareWithLocksOverALocalDisk", "/srv/data/multiplayer.mdb",
     "/dev/vda /srv ext4 rw 0 0\n//fileserver/share /srv/data cifs rw 0 0\n", nullptr},
    {"EscapedSpacesInTheMountPoint", "/mnt/team files/multiplayer.mdb",
     "//fileserver/share /mnt/team\\040files cifs rw,nobrl 0 0\n", "mounted at /mnt/team files"},
};

class PlainPath : public testing::TestWithParam<PlainPathCase> {};

TEST_P(PlainPath, IsRefusedOnlyOnAShareThatKeepsLocksLocal)
{
    const PlainPathCase& c = GetParam();
    if (c.error == nullptr) {
        // Accepting is silent, so the absence of an exception is all there is to check. A path on
        // no network share passes in the same way as one on a share whose locks reach the server.
        EXPECT_NO_THROW(store::sqlite::checkLocksReachServer(c.path, c.mountTable));
    } else {
        std::string error = testing_support::errorOf<core::EOleException>(
            [&] { store::sqlite::checkLocksReachServer(c.path, c.mountTable); });
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlainPath, testing::ValuesIn(kPlainPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Only the leading pair must be backslashes; later separators may be slashes, as the
// SlashesInThePath row shows. With forward slashes in front, //server/share/file is an ordinary
// absolute path on Linux and is not looked up as a share.
TEST(UncPathNames, OnlyTwoLeadingBackslashesMakeAUncPath)
{
    EXPECT_TRUE(store::sqlite::isUncPath(R"(\\server\share\file)"));
    EXPECT_FALSE(store::sqlite::isUncPath("/srv/share/file"));
    EXPECT_FALSE(store::sqlite::isUncPath(R"(\server\share)"));
    EXPECT_FALSE(store::sqlite::isUncPath("//server/share/file"));
    // The two backslashes alone are not enough: something has to follow them.
    EXPECT_FALSE(store::sqlite::isUncPath(R"(\\)"));
}

}  // namespace
