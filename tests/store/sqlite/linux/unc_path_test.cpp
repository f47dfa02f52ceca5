// Finding a share's file through the mount table: the share must be mounted
// over CIFS, with file locks sent to the server (never nobrl); the server is
// matched however a site names it (letter case, short or full name, address);
// of stacked mounts the visible one counts; the mount table's escapes are
// read, and a path can never climb out of the share. A database file on a
// mount that keeps locks on this machine is refused, whichever kind of Data
// Source names it.
#include "store/sqlite/linux/unc_path.h"
#include "core/exceptions.h"
#include "tests/support/expect_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <ostream>
#include <sstream>

namespace {

// Names and their addresses, written as /etc/hosts is: an address, then its
// names. Records every name it is asked for.
class FixtureResolver final : public store::sqlite::HostResolver {
public:
    explicit FixtureResolver(const std::string& hosts)
    {
        std::istringstream lines(hosts);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string address, name;
            fields >> address;
            while (fields >> name)
                m_addresses[name].push_back(address);
        }
    }

    std::vector<std::string> addressesOf(const std::string& host) override
    {
        asked.push_back(host);
        auto found = m_addresses.find(host);
        return found == m_addresses.end() ? std::vector<std::string>{} : found->second;
    }

    std::vector<std::string> asked;

private:
    std::map<std::string, std::vector<std::string>> m_addresses;
};

constexpr const char* kHosts =
    "192.0.2.7 fileserver.example.org fileserver files\n"
    "2001:db8::7 fileserver6\n"
    "192.0.2.99 otherserver\n";

struct UncCase {
    const char* name;
    const char* uncPath;
    const char* mountTable;
    const char* resolved;  // the local path, or nullptr when it is an error
    const char* error;     // a part of the error's text
};

// Cases print as their names in test listings.
void PrintTo(const UncCase& c, std::ostream* out)
{
    *out << c.name;
}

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
    {"MountNamesTheServerInCapitals", R"(\\fileserver\share\multiplayer.mdb)",
     "//FILESERVER/Share /mnt/share cifs rw 0 0\n", "/mnt/share/multiplayer.mdb", nullptr},
    {"MountNamesTheServerFullyQualified", R"(\\fileserver\share\multiplayer.mdb)",
     "//fileserver.example.org/share /mnt/share cifs rw,addr=192.0.2.7 0 0\n", "/mnt/share/multiplayer.mdb", nullptr},
    {"DataSourceNamesTheServerFullyQualified", R"(\\FileServer.Example.org\share\multiplayer.mdb)",
     "//fileserver/share /mnt/share cifs rw 0 0\n", "/mnt/share/multiplayer.mdb", nullptr},
    {"FullNamesInTwoDomainsAreTwoServers", R"(\\fileserver.example.org\share\multiplayer.mdb)",
     "//fileserver.example.net/share /mnt/share cifs rw,addr=198.51.100.3 0 0\n", nullptr,
     R"(\\fileserver.example.org\share is not mounted)"},
    {"AShortNameIsComparedWhole", R"(\\file\share\multiplayer.mdb)",
     "//fileserver.example.org/share /mnt/share cifs rw,addr=198.51.100.3 0 0\n", nullptr, "is not mounted"},
    {"MountNamesTheServerByAddress", R"(\\fileserver\share\multiplayer.mdb)",
     "//192.0.2.7/share /mnt/share cifs rw,addr=192.0.2.7 0 0\n", "/mnt/share/multiplayer.mdb", nullptr},
    {"MountNamesAnotherServersAddress", R"(\\fileserver\share\multiplayer.mdb)",
     "//192.0.2.99/share /mnt/share cifs rw,addr=192.0.2.99 0 0\n", nullptr, "is not mounted"},
    {"DataSourceNamesTheServerByAddress", R"(\\192.0.2.7\share\multiplayer.mdb)",
     "//fileserver.example.org/share /mnt/share cifs rw,addr=192.0.2.7 0 0\n", "/mnt/share/multiplayer.mdb", nullptr},
    {"AnotherNameOfTheSameAddress", R"(\\files\share\multiplayer.mdb)",
     "//nas.example.org/share /mnt/share cifs rw,addr=192.0.2.7 0 0\n", "/mnt/share/multiplayer.mdb", nullptr},
    {"AnIPv6Address", R"(\\fileserver6\share\multiplayer.mdb)",
     "//nas6/share /mnt/share cifs rw,addr=2001:0db8:0000::0007 0 0\n", "/mnt/share/multiplayer.mdb", nullptr},
    {"ANameThatDoesNotResolve", R"(\\unknown\share\multiplayer.mdb)",
     "//192.0.2.7/share /mnt/share cifs rw,addr=192.0.2.7 0 0\n", nullptr, R"(\\unknown\share is not mounted)"},
    {"TheServerByNameBeforeOneByAddress", R"(\\fileserver\share\multiplayer.mdb)",
     "//192.0.2.7/share /mnt/byaddress cifs rw,addr=192.0.2.7 0 0\n//fileserver/share /mnt/byname cifs rw 0 0\n",
     "/mnt/byname/multiplayer.mdb", nullptr},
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
    {"StackedOnOnePointTheLastIsUsed", R"(\\fileserver\share\multiplayer.mdb)",
     "//fileserver/share /mnt/share cifs rw,nobrl 0 0\n//fileserver/share /mnt/share cifs rw 0 0\n",
     "/mnt/share/multiplayer.mdb", nullptr},
    {"StackedOnOnePointTheLastIsRefused", R"(\\fileserver\share\multiplayer.mdb)",
     "//fileserver/share /mnt/share cifs rw 0 0\n//fileserver/share /mnt/share cifs rw,nobrl 0 0\n", nullptr,
     "mounted at /mnt/share with the option nobrl"},
    {"HiddenByALaterMountOnItsPoint", R"(\\fileserver\share\multiplayer.mdb)",
     "//fileserver/share /mnt/share cifs rw 0 0\ntmpfs /mnt/share tmpfs rw 0 0\n", nullptr,
     "its CIFS mount at /mnt/share is hidden by a later mount"},
    {"StackedUnderAnotherShareOnItsPoint", R"(\\fileserver\share\multiplayer.mdb)",
     "//fileserver/share /mnt/share cifs rw 0 0\n//fileserver/other /mnt/share cifs rw 0 0\n", nullptr,
     "is hidden by a later mount"},
    {"AHiddenMountAndAVisibleOne", R"(\\fileserver\share\multiplayer.mdb)",
     "//fileserver/share /mnt/share cifs rw 0 0\ntmpfs /mnt/share tmpfs rw 0 0\n"
     "//fileserver/share /srv/share cifs rw 0 0\n",
     "/srv/share/multiplayer.mdb", nullptr},
    {"ANetworkFuseMountInsideTheShare", R"(\\fileserver\share\games\multiplayer.mdb)",
     "//fileserver/share /mnt/share cifs rw 0 0\nalice@nas:/games /mnt/share/games fuse.sshfs rw 0 0\n", nullptr,
     "The database file /mnt/share/games/multiplayer.mdb lies on alice@nas:/games, which is mounted at "
     "/mnt/share/games as fuse.sshfs"},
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
    ASSERT_TRUE(store::sqlite::isUncPath(c.uncPath));
    FixtureResolver resolver(kHosts);
    if (c.resolved != nullptr) {
        EXPECT_EQ(store::sqlite::resolveUncPath(c.uncPath, c.mountTable, resolver), c.resolved);
    } else {
        std::string error = testing_support::errorOf<core::EOleException>(
            [&] { store::sqlite::resolveUncPath(c.uncPath, c.mountTable, resolver); });
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UncPath, testing::ValuesIn(kUncCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A database file named by a plain path: refused only when the mount that
// holds it is known to keep file locks on this machine. Every refusal names
// the mount point, what keeps the locks local, and what to mount instead.
struct PlainPathCase {
    const char* name;
    const char* path;
    const char* mountTable;
    const char* error;    // a part of the error's text, or nullptr when the path is accepted
    const char* instead;  // the part saying what to use instead
};

void PrintTo(const PlainPathCase& c, std::ostream* out)
{
    *out << c.name;
}

constexpr const char* kNobrlShare = "/dev/vda / ext4 rw 0 0\n//fileserver/share /mnt/share cifs rw,nobrl 0 0\n";
constexpr const char* kWithoutNobrl = "Mount the share without nobrl.";
constexpr const char* kNfsWithLocks = "Mount it over NFS with locking (without nolock, and with local_lock=none)";
constexpr const char* kKernelClient =
    "Mount the share with the kernel's CIFS client instead (mount -t cifs, without nobrl)";

const PlainPathCase kPlainPathCases[] = {
    // Refused: CIFS without locks on the server.
    {"OnANobrlShare", "/mnt/share/multiplayer.mdb", kNobrlShare,
     "The database file /mnt/share/multiplayer.mdb lies on the network share //fileserver/share, which is mounted at "
     "/mnt/share with the option nobrl",
     kWithoutNobrl},
    {"DeepInsideANobrlShare", "/mnt/share/games/2024/multiplayer.mdb", kNobrlShare, "mounted at /mnt/share",
     kWithoutNobrl},
    {"Smb3WithNobrl", "/mnt/share/multiplayer.mdb", "//fileserver/share /mnt/share smb3 rw,nobrl 0 0\n",
     "with the option nobrl", kWithoutNobrl},
    // Refused: NFS whose locks stay local.
    {"NfsWithNolock", "/mnt/nfs/multiplayer.mdb",
     "fileserver:/export /mnt/nfs nfs rw,vers=3,nolock,proto=tcp,local_lock=all 0 0\n",
     "lies on fileserver:/export, which is mounted at /mnt/nfs over NFS with the option nolock", kNfsWithLocks},
    {"Nfs4WithLocalLockAll", "/mnt/nfs/multiplayer.mdb",
     "fileserver:/export /mnt/nfs nfs4 rw,vers=4.2,local_lock=all,addr=192.0.2.7 0 0\n",
     "mounted at /mnt/nfs over NFS with the option local_lock=all", kNfsWithLocks},
    {"NfsWithLocalLockPosix", "/mnt/nfs/multiplayer.mdb",
     "fileserver:/export /mnt/nfs nfs rw,vers=3,local_lock=posix 0 0\n",
     "mounted at /mnt/nfs over NFS with the option local_lock=posix", kNfsWithLocks},
    // Refused: network storage through FUSE.
    {"Sshfs", "/home/alice/remote/multiplayer.mdb",
     "/dev/vda / ext4 rw 0 0\nalice@fileserver:/srv/shared /home/alice/remote fuse.sshfs "
     "rw,nosuid,nodev,relatime,user_id=1000,group_id=1000 0 0\n",
     "lies on alice@fileserver:/srv/shared, which is mounted at /home/alice/remote as fuse.sshfs", kKernelClient},
    {"Smbnetfs", "/home/alice/smb/fileserver/shared/multiplayer.mdb",
     "smbnetfs /home/alice/smb fuse.smbnetfs rw,nosuid,nodev,user_id=1000 0 0\n",
     "mounted at /home/alice/smb as fuse.smbnetfs", kKernelClient},
    {"TheDesktopsGvfsMount", "/run/user/1000/gvfs/smb-share:server=fileserver,share=shared/multiplayer.mdb",
     "tmpfs /run/user/1000 tmpfs rw 0 0\ngvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse "
     "rw,nosuid,nodev,relatime,user_id=1000,group_id=1000 0 0\n",
     "mounted at /run/user/1000/gvfs as fuse.gvfsd-fuse (network storage through FUSE)", kKernelClient},
    {"GvfsByItsOlderName", "/home/alice/.gvfs/shared/multiplayer.mdb",
     "gvfs-fuse-daemon /home/alice/.gvfs fuse.gvfs-fuse-daemon rw 0 0\n", "as fuse.gvfs-fuse-daemon", kKernelClient},
    {"Rclone", "/mnt/cloud/multiplayer.mdb", "remote: /mnt/cloud fuse.rclone rw,user_id=0 0 0\n",
     "mounted at /mnt/cloud as fuse.rclone", kKernelClient},
    {"S3fs", "/mnt/bucket/multiplayer.mdb", "s3fs /mnt/bucket fuse.s3fs rw 0 0\n", "as fuse.s3fs", kKernelClient},
    {"EscapedSpacesInTheMountPoint", "/mnt/team files/multiplayer.mdb",
     "//fileserver/share /mnt/team\\040files cifs rw,nobrl 0 0\n", "mounted at /mnt/team files", kWithoutNobrl},
    {"TheLaterMountOnThePointIsTheOneInUse", "/mnt/share/multiplayer.mdb",
     "//fileserver/share /mnt/share cifs rw 0 0\n//fileserver/share /mnt/share cifs rw,nobrl 0 0\n", "nobrl",
     kWithoutNobrl},
    {"SshfsStackedOverALocalDisk", "/srv/data/multiplayer.mdb",
     "/dev/vdb /srv/data ext4 rw 0 0\nalice@nas:/data /srv/data fuse.sshfs rw 0 0\n",
     "mounted at /srv/data as fuse.sshfs", kKernelClient},
    // Accepted: locks that reach the server.
    {"OnAShareWithServerLocks", "/mnt/share/multiplayer.mdb",
     "/dev/vda / ext4 rw 0 0\n//fileserver/share /mnt/share cifs rw,vers=3.1.1 0 0\n", nullptr, nullptr},
    {"Nfs4WithItsLocks", "/mnt/nfs/multiplayer.mdb",
     "fileserver:/export /mnt/nfs nfs4 rw,vers=4.2,local_lock=none,addr=192.0.2.7 0 0\n", nullptr, nullptr},
    {"Nfs3WithLockd", "/mnt/nfs/multiplayer.mdb", "fileserver:/export /mnt/nfs nfs rw,vers=3,local_lock=none 0 0\n",
     nullptr, nullptr},
    {"NfsKeepingOnlyFlockLocal", "/mnt/nfs/multiplayer.mdb",
     "fileserver:/export /mnt/nfs nfs rw,vers=3,local_lock=flock 0 0\n", nullptr, nullptr},
    {"OptionsThatOnlyContainNolockAreNotIt", "/mnt/nfs/multiplayer.mdb",
     "fileserver:/export /mnt/nfs nfs rw,nolockx,xnolock,local_lock=allx 0 0\n", nullptr, nullptr},
    {"NolockMeansNothingToCifs", "/mnt/share/multiplayer.mdb", "//fileserver/share /mnt/share cifs rw,nolock 0 0\n",
     nullptr, nullptr},
    // Accepted: local file systems, FUSE ones included: their locks are in
    // the one kernel every copy on this machine uses.
    {"OnALocalDisk", "/home/alice/multiplayer.mdb", kNobrlShare, nullptr, nullptr},
    {"Tmpfs", "/tmp/multiplayer.mdb", "/dev/vda / ext4 rw 0 0\ntmpfs /tmp tmpfs rw 0 0\n", nullptr, nullptr},
    {"Bindfs", "/srv/view/multiplayer.mdb", "/srv/data /srv/view fuse.bindfs rw 0 0\n", nullptr, nullptr},
    {"Mergerfs", "/srv/pool/multiplayer.mdb", "1:2 /srv/pool fuse.mergerfs rw 0 0\n", nullptr, nullptr},
    {"Ntfs3g", "/media/usb/multiplayer.mdb", "/dev/sdb1 /media/usb fuseblk rw,user_id=0 0 0\n", nullptr, nullptr},
    {"Gocryptfs", "/home/alice/plain/multiplayer.mdb", "/home/alice/cipher /home/alice/plain fuse.gocryptfs rw 0 0\n",
     nullptr, nullptr},
    {"TheDocumentPortal", "/run/user/1000/doc/multiplayer.mdb", "portal /run/user/1000/doc fuse.portal rw 0 0\n",
     nullptr, nullptr},
    {"AnUnknownFuseFileSystem", "/mnt/x/multiplayer.mdb", "thing /mnt/x fuse rw 0 0\n", nullptr, nullptr},
    {"ANameThatOnlyBeginsLikeTheMountPoint", "/mnt/shared/multiplayer.mdb", kNobrlShare, nullptr, nullptr},
    {"ALocalDiskMountedInsideTheShare", "/mnt/share/local/multiplayer.mdb",
     "//fileserver/share /mnt/share cifs rw,nobrl 0 0\n/dev/vdb /mnt/share/local ext4 rw 0 0\n", nullptr, nullptr},
    {"ALocalDiskStackedOverSshfs", "/srv/data/multiplayer.mdb",
     "alice@nas:/data /srv/data fuse.sshfs rw 0 0\n/dev/vdb /srv/data ext4 rw 0 0\n", nullptr, nullptr},
    {"AShareWithLocksOverALocalDisk", "/srv/data/multiplayer.mdb",
     "/dev/vda /srv ext4 rw 0 0\n//fileserver/share /srv/data cifs rw 0 0\n", nullptr, nullptr},
};

class PlainPath : public testing::TestWithParam<PlainPathCase> {};

TEST_P(PlainPath, IsRefusedOnlyOnAMountThatKeepsLocksLocal)
{
    const PlainPathCase& c = GetParam();
    if (c.error == nullptr) {
        EXPECT_NO_THROW(store::sqlite::checkLocksReachServer(c.path, c.mountTable));
    } else {
        std::string error = testing_support::errorOf<core::EOleException>(
            [&] { store::sqlite::checkLocksReachServer(c.path, c.mountTable); });
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_NE(error.find("which keeps file locks on this machine only"), std::string::npos) << error;
        EXPECT_NE(error.find(c.instead), std::string::npos) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlainPath, testing::ValuesIn(kPlainPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A CIFS mount with cache=loose (or singleclient, or ro) reads and writes
// through the client's own cache whatever other machines write: refused by
// either path, naming the option. The coherent modes are accepted.
TEST(CifsCaching, OnlyCachingThatIgnoresOtherMachinesIsRefused)
{
    FixtureResolver resolver(kHosts);
    const std::string loose = "//fileserver/share /mnt/share cifs rw,vers=3.1.1,cache=loose,actimeo=1 0 0\n";
    for (const std::string& error :
         {testing_support::errorOf<core::EOleException>(
              [&] { store::sqlite::resolveUncPath(R"(\\fileserver\share\multiplayer.mdb)", loose, resolver); }),
          testing_support::errorOf<core::EOleException>(
              [&] { store::sqlite::checkLocksReachServer("/mnt/share/multiplayer.mdb", loose); })}) {
        EXPECT_NE(error.find("mounted at /mnt/share with the option cache=loose, which keeps what this machine reads "
                             "and writes in a cache of its own"),
                  std::string::npos)
            << error;
        EXPECT_NE(error.find("Mount the share without cache=loose (the default is cache=strict)."), std::string::npos)
            << error;
    }
    const std::string singleClient = "//fileserver/share /mnt/share smb3 rw,cache=singleclient 0 0\n";
    EXPECT_NE(testing_support::errorOf<core::EOleException>([&] {
                  store::sqlite::checkLocksReachServer("/mnt/share/multiplayer.mdb", singleClient);
              }).find("with the option cache=singleclient"),
              std::string::npos);
    for (const char* cache : {"cache=strict", "cache=none", "cache=loosely"}) {
        const std::string table = std::string("//fileserver/share /mnt/share cifs rw,") + cache + " 0 0\n";
        EXPECT_NO_THROW(store::sqlite::checkLocksReachServer("/mnt/share/multiplayer.mdb", table)) << cache;
    }
}

TEST(UncPathNames, OnlyTwoLeadingBackslashesMakeAUncPath)
{
    EXPECT_TRUE(store::sqlite::isUncPath(R"(\\server\share\file)"));
    EXPECT_FALSE(store::sqlite::isUncPath("/srv/share/file"));
    EXPECT_FALSE(store::sqlite::isUncPath(R"(\server\share)"));
    EXPECT_FALSE(store::sqlite::isUncPath("//server/share/file"));
    EXPECT_FALSE(store::sqlite::isUncPath(R"(\\)"));
}

}  // namespace

namespace {

// The server's name is resolved only when a mount of the share names its
// server otherwise: no start-up waits on a name server when it need not.
TEST(ShareServer, IsResolvedOnlyWhenNoMountNamesIt)
{
    FixtureResolver resolver(kHosts);
    EXPECT_EQ(store::sqlite::resolveUncPath(R"(\\FileServer\share\multiplayer.mdb)", kTypicalMounts, resolver),
              "/mnt/share/multiplayer.mdb");
    EXPECT_THROW(store::sqlite::resolveUncPath(R"(\\fileserver\other\multiplayer.mdb)", kTypicalMounts, resolver),
                 core::EOleException);
    EXPECT_TRUE(resolver.asked.empty()) << resolver.asked.front();

    EXPECT_EQ(store::sqlite::resolveUncPath(R"(\\files\share\multiplayer.mdb)",
                                            "//192.0.2.7/share /mnt/share cifs rw,addr=192.0.2.7 0 0\n", resolver),
              "/mnt/share/multiplayer.mdb");
    EXPECT_EQ(resolver.asked, std::vector<std::string>{"files"});
}

// The machine's own resolver, on a name every machine has.
TEST(ShareServer, ResolvesThroughTheSystemsResolver)
{
    store::sqlite::SystemHostResolver resolver(std::chrono::seconds(5));
    const std::vector<std::string> addresses = resolver.addressesOf("localhost");
    EXPECT_NE(std::find(addresses.begin(), addresses.end(), "127.0.0.1"), addresses.end());
    EXPECT_EQ(store::sqlite::resolveUncPath(R"(\\localhost\share\multiplayer.mdb)",
                                            "//127.0.0.1/share /mnt/share cifs rw,addr=127.0.0.1 0 0\n", resolver),
              "/mnt/share/multiplayer.mdb");
    EXPECT_TRUE(resolver.addressesOf("no-such-host.invalid").empty());
}

}  // namespace
