// What the companion tool does with OUTPUT where the file system, other
// users, signals and other programs stand in its way.
#include "RenderRuns.h"
#include "TestFiles.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace ortalvin {
namespace {

using test::figureBytes;
using test::figureFile;
using test::namesInTheFolder;
using test::pageBmp;
using test::PausedRun;
using test::readBytes;
using test::render;
using test::shell;
using test::TemporaryDirectory;
using test::ToolRun;
using test::writeBytes;

namespace fs = std::filesystem;

const std::vector<std::uint8_t> oldBytes{'o', 'l', 'd'};

#if defined(ORTALVIN_RENDER_UNDER_QEMU)
// The tool runs inside the emulator, which makes the system calls and
// processes these tests look at its own.
constexpr bool underEmulator = true;
#else
constexpr bool underEmulator = false;
#endif

// Runs the tool with its system calls failing as on a file system that
// lacks what the rules name (tests/unit/fail_calls.cpp).
#define FAILING(rules) ORTALVIN_FAIL_CALLS " " rules " -- "

// The user the tool runs as where two are needed, and the other one.
constexpr uid_t user = 65533;
constexpr uid_t otherUser = 65534;

std::string as(uid_t uid) {
    const std::string id = std::to_string(uid);
    return "setpriv --reuid=" + id + " --regid=" + id + " --clear-groups ";
}

// Two users are made with setpriv, which takes root; the directory is
// opened to both.
bool twoUsers(const TemporaryDirectory& directory) {
    if (::geteuid() != 0) {
        return false;
    }
    fs::permissions(directory.path(), fs::perms::all);
    return shell(as(user) + "test -x .") == 0;
}

void makeOwned(const fs::path& path, uid_t owner, fs::perms mode) {
    ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0) << path;
    if (!fs::is_symlink(path)) {
        fs::permissions(path, mode);
    }
}

void makeFolder(const fs::path& path, uid_t owner, fs::perms mode) {
    fs::create_directory(path);
    makeOwned(path, owner, mode);
}

ino_t inodeOf(const fs::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_ino;
}

bool aNamedTemporaryIn(const std::vector<std::string>& names, const std::string& output) {
    return std::ranges::any_of(names, [&output](const std::string& name) {
        return name.starts_with('.' + output + '.') && name.ends_with(".tmp");
    });
}

// How the finished picture takes OUTPUT's name, on file systems that have
// each of the ways OutputFilePosix.cpp tries in turn.
struct Placing {
    const char* name;
    const char* environment; // before the tool's command
};

class RenderPlacing : public testing::TestWithParam<Placing> {
  protected:
    void SetUp() override {
        if (underEmulator && std::strstr(GetParam().environment, "fail_calls") != nullptr) {
            GTEST_SKIP() << "system calls are failed for the tool, not for its emulator";
        }
    }
    static std::string environment() { return std::string(GetParam().environment) + ' '; }
};

TEST_P(RenderPlacing, writesANewOutput) {
    TemporaryDirectory directory;
    ASSERT_EQ(render("--size 60x40 out.bmp", environment()).status, 0);
    EXPECT_EQ(readBytes("out.bmp"), pageBmp({60, 40}));
    EXPECT_EQ(namesInTheFolder(), (std::vector<std::string>{"out.bmp"}));
}

TEST_P(RenderPlacing, replacesAnOutputKeepingItsPermissions) {
    TemporaryDirectory directory;
    writeBytes("out.bmp", oldBytes);
    fs::permissions("out.bmp", fs::perms(0750));
    const ToolRun run = render("--size 60x40 out.bmp", environment());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(readBytes("out.bmp"), pageBmp({60, 40}));
    EXPECT_EQ(fs::status("out.bmp").permissions(), fs::perms(0750));
    EXPECT_EQ(namesInTheFolder(), (std::vector<std::string>{"out.bmp"}));
}

// The figure renamed onto OUTPUT after the tool's last look and before the
// picture takes the name stays, under that name, and the tool says so.
TEST_P(RenderPlacing, aFigureRenamedOntoOutputAtTheLastMomentStays) {
    for (const bool outputExists : {false, true}) {
        TemporaryDirectory directory;
        writeBytes(figureFile, figureBytes());
        if (outputExists) {
            writeBytes("out.bmp", oldBytes);
        }
        PausedRun tool("output-looked", "-b figure.bmp out.bmp", GetParam().environment);
        ASSERT_TRUE(tool.reached());
        fs::rename(figureFile, "out.bmp");
        const ToolRun run = tool.finish();
        EXPECT_EQ(run.status, 1) << outputExists;
        EXPECT_EQ(run.errors,
                  "ortalvin-render: cannot write out.bmp: it is the figure being drawn on.\n");
        EXPECT_EQ(readBytes("out.bmp"), figureBytes()) << outputExists;
        EXPECT_EQ(namesInTheFolder(), (std::vector<std::string>{"out.bmp"})) << outputExists;
    }
}

// A name for the figure made while the picture is written is refused where
// the picture would take it.
TEST_P(RenderPlacing, aHardLinkToTheFigureMadeWhileWritingIsRefused) {
    TemporaryDirectory directory;
    writeBytes(figureFile, figureBytes());
    PausedRun tool("output-written", "-b figure.bmp out.png", GetParam().environment);
    ASSERT_TRUE(tool.reached());
    fs::create_hard_link(figureFile, "out.png");
    const ToolRun run = tool.finish();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors,
              "ortalvin-render: cannot write out.png: it is the figure being drawn on.\n");
    EXPECT_EQ(readBytes(figureFile), figureBytes());
    EXPECT_EQ(readBytes("out.png"), figureBytes());
    EXPECT_EQ(namesInTheFolder(), (std::vector<std::string>{"figure.bmp", "out.png"}));
}

INSTANTIATE_TEST_SUITE_P(
    RenderTool, RenderPlacing,
    testing::Values(Placing{"unnamedFileExchanged", ""},
                    Placing{"namedFileExchanged", "ORTALVIN_TEST_AVOID=unnamed-temporary"},
                    // NFS and SMB have no RENAME_EXCHANGE: the old file is renamed aside.
                    Placing{"unnamedFileLinkedAfterTheOldIsAside", FAILING("renameat2=EINVAL")},
                    Placing{"namedFileLinkedAfterTheOldIsAside",
                            FAILING("tmpfile=EOPNOTSUPP renameat2=EINVAL")},
                    // Without hard links either: a look, then a rename.
                    Placing{"namedFileRenamedAfterALook",
                            FAILING("tmpfile=EOPNOTSUPP renameat2=EINVAL linkat=EPERM")}),
    [](const auto& info) { return info.param.name; });

// Only a file system without unnamed files gives the tool a named one.
struct UnnamedFailure {
    const char* name;
    const char* environment;
    bool named; // else the tool fails with the reason
};

class RenderWithoutUnnamedFiles : public testing::TestWithParam<UnnamedFailure> {};

TEST_P(RenderWithoutUnnamedFiles, takesANamedFileOnlyWhereThereAreNone) {
    if (underEmulator) {
        GTEST_SKIP() << "system calls are failed for the tool, not for its emulator";
    }
    TemporaryDirectory directory;
    writeBytes("out.bmp", oldBytes);
    if (!GetParam().named) {
        const ToolRun run = render("--size 60x40 out.bmp", GetParam().environment);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, "ortalvin-render: cannot write out.bmp: No space left on device.\n");
        EXPECT_EQ(namesInTheFolder(), (std::vector<std::string>{"out.bmp"}));
        return;
    }
    PausedRun tool("output-written", "--size 60x40 out.bmp", GetParam().environment);
    ASSERT_TRUE(tool.reached());
    EXPECT_TRUE(aNamedTemporaryIn(namesInTheFolder(), "out.bmp"));
    const ToolRun run = tool.finish();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(readBytes("out.bmp"), pageBmp({60, 40}));
    EXPECT_EQ(namesInTheFolder(), (std::vector<std::string>{"out.bmp"}));
}

INSTANTIATE_TEST_SUITE_P(
    RenderTool, RenderWithoutUnnamedFiles,
    testing::Values(UnnamedFailure{"EINVAL", FAILING("tmpfile=EINVAL"), true},
                    UnnamedFailure{"EOPNOTSUPP", FAILING("tmpfile=EOPNOTSUPP"), true},
                    UnnamedFailure{"EISDIR", FAILING("tmpfile=EISDIR"), true},
                    UnnamedFailure{"ENOSPC", FAILING("tmpfile=ENOSPC"), false}),
    [](const auto& info) { return info.param.name; });

// A name that can only stand for a folder is one, even where there is none.
TEST(RenderTool, aNameThatStandsForAFolderIsRefusedAsOne) {
    TemporaryDirectory directory;
    for (const std::string output : {"nosuchdir/..", "nosuchdir/.", "out.png/"}) {
        const ToolRun run = render("-f png " + output);
        EXPECT_EQ(run.status, 1) << output;
        EXPECT_EQ(run.errors, "ortalvin-render: cannot write " + output + ": Is a directory.\n");
    }
    EXPECT_TRUE(fs::is_empty("."));
}

// A symbolic link in a shared folder is followed as the kernel follows it
// when fs.protected_symlinks is 1, whatever the system's setting: the user's
// own link, or the folder owner's, but not a link another user planted there
// to lead the user's writing into their own file.
struct SharedLink {
    const char* name;
    uid_t linkOwner;
    fs::perms folderMode;
    bool toTheFolder; // the link names the user's folder, not the file
    bool followed;
};

class RenderSharedFolder : public testing::TestWithParam<SharedLink> {};

TEST_P(RenderSharedFolder, followsALinkOnlyAsTheKernelsRuleWould) {
    const SharedLink& row = GetParam();
    TemporaryDirectory directory;
    if (!twoUsers(directory)) {
        GTEST_SKIP() << "two users are made with setpriv, which takes root";
    }
    makeFolder("home", user, fs::perms(0755));
    writeBytes("home/rc", {'m', 'i', 'n', 'e'});
    makeOwned("home/rc", user, fs::perms(0644));
    makeFolder("shared", 0, row.folderMode);
    const fs::path link = row.toTheFolder ? "shared/home" : "shared/out";
    fs::create_symlink(row.toTheFolder ? directory.path() / "home" : directory.path() / "home/rc",
                       link);
    makeOwned(link, row.linkOwner, fs::perms::all);
    const std::string output = row.toTheFolder ? "shared/home/rc" : "shared/out";
    const ToolRun run = render("--size 60x40 -f bmp " + output, as(user));
    if (row.followed) {
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(readBytes("home/rc"), pageBmp({60, 40}));
    } else {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, "ortalvin-render: cannot write " + output +
                                  ": it is another user's symbolic link in a shared folder.\n");
        EXPECT_EQ(readBytes("home/rc"), (std::vector<std::uint8_t>{'m', 'i', 'n', 'e'}));
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(std::distance(fs::directory_iterator("home"), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    RenderTool, RenderSharedFolder,
    testing::Values(
        SharedLink{"anotherUsersLinkInAStickyFolder", otherUser, fs::perms(01777), false, false},
        SharedLink{"anotherUsersLinkOnTheWay", otherUser, fs::perms(01777), true, false},
        SharedLink{"theUsersOwnLink", user, fs::perms(01777), false, true},
        SharedLink{"theFolderOwnersLink", 0, fs::perms(01777), false, true},
        SharedLink{"aLinkInAFolderWithoutTheStickyBit", otherUser, fs::perms(0777), false, true}),
    [](const auto& info) { return info.param.name; });

// Whose file OUTPUT is, and whose folder it is in, decide as they decide for
// cp: a file the user may not write is refused, one in a sticky folder that
// the user may write but not replace is written in place, and root, who may
// do both, replaces.
struct Ownership {
    const char* name;
    uid_t folderOwner;
    fs::perms folderMode;
    uid_t fileOwner;
    fs::perms fileMode;
    uid_t runner;
    enum Outcome { Refused, WrittenInPlace, Replaced } outcome;
};

class RenderOwnership : public testing::TestWithParam<Ownership> {};

TEST_P(RenderOwnership, decidesAsForCp) {
    const Ownership& row = GetParam();
    TemporaryDirectory directory;
    if (!twoUsers(directory)) {
        GTEST_SKIP() << "two users are made with setpriv, which takes root";
    }
    makeFolder("folder", row.folderOwner, row.folderMode);
    writeBytes("folder/out.bmp", oldBytes);
    makeOwned("folder/out.bmp", row.fileOwner, row.fileMode);
    const ino_t before = inodeOf("folder/out.bmp");
    const ToolRun run =
        render("--size 60x40 folder/out.bmp", row.runner == 0 ? "" : as(row.runner));
    if (row.outcome == Ownership::Refused) {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, "ortalvin-render: cannot write folder/out.bmp: Permission denied.\n");
        EXPECT_EQ(readBytes("folder/out.bmp"), oldBytes);
    } else {
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(readBytes("folder/out.bmp"), pageBmp({60, 40}));
        EXPECT_EQ(inodeOf("folder/out.bmp") == before, row.outcome == Ownership::WrittenInPlace);
    }
    EXPECT_EQ(fs::status("folder/out.bmp").permissions(), row.fileMode);
    EXPECT_EQ(std::distance(fs::directory_iterator("folder"), fs::directory_iterator()), 1)
        << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(
    RenderTool, RenderOwnership,
    testing::Values(Ownership{"theUsersOwnReadOnlyFile", user, fs::perms(0755), user,
                              fs::perms(0444), user, Ownership::Refused},
                    Ownership{"anotherUsersFileInTheUsersFolder", user, fs::perms(0755), otherUser,
                              fs::perms(0644), user, Ownership::Refused},
                    Ownership{"rootAndAReadOnlyFile", user, fs::perms(0755), user, fs::perms(0444),
                              0, Ownership::Replaced},
                    Ownership{"anotherUsersFileInAStickyFolder", 0, fs::perms(01777), otherUser,
                              fs::perms(0666), user, Ownership::WrittenInPlace},
                    Ownership{"theUsersOwnFileInAStickyFolder", 0, fs::perms(01777), user,
                              fs::perms(0644), user, Ownership::Replaced},
                    Ownership{"theFolderOwnersFileInTheirStickyFolder", user, fs::perms(01777),
                              otherUser, fs::perms(0666), user, Ownership::Replaced},
                    Ownership{"rootInAStickyFolder", otherUser, fs::perms(01777), otherUser,
                              fs::perms(0666), 0, Ownership::Replaced}),
    [](const auto& info) { return info.param.name; });

// A folder made immutable (chattr +i), where no file can be made, is
// written in place as a folder the user may not write.
TEST(RenderTool, aFileInAnImmutableFolderIsWrittenInPlace) {
    TemporaryDirectory directory;
    fs::create_directory("frozen");
    writeBytes("frozen/out.bmp", oldBytes);
    const ino_t before = inodeOf("frozen/out.bmp");
    const int folder = ::open("frozen", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    int flags = FS_IMMUTABLE_FL;
    if (::ioctl(folder, FS_IOC_SETFLAGS, &flags) != 0) {
        ::close(folder);
        GTEST_SKIP() << "cannot make a folder immutable here (chattr +i takes root and a file "
                        "system that keeps the flag)";
    }
    const ToolRun run = render("--size 60x40 frozen/out.bmp");
    flags = 0;
    ::ioctl(folder, FS_IOC_SETFLAGS, &flags);
    ::close(folder);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(readBytes("frozen/out.bmp"), pageBmp({60, 40}));
    EXPECT_EQ(inodeOf("frozen/out.bmp"), before);
}

// Written in place, a file has lost what it held once the writing fails,
// and the message says so.
TEST(RenderTool, aFailureInPlaceSaysTheOldContentIsGone) {
    TemporaryDirectory directory;
    if (!twoUsers(directory)) {
        GTEST_SKIP() << "two users are made with setpriv, which takes root";
    }
    test::SmallDisk disk("disk");
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount a 1 MiB tmpfs here";
    }
    makeFolder("disk/locked", 0, fs::perms(0755));
    writeBytes("disk/locked/out.bmp", oldBytes);
    makeOwned("disk/locked/out.bmp", user, fs::perms(0644));
    const ToolRun run = render("--size 2000x2000 disk/locked/out.bmp", as(user));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "ortalvin-render: cannot write disk/locked/out.bmp: No space left on "
                          "device; it was written in place, and its old content is gone.\n");
}

// Every signal whose default action ends a program, sent while the
// temporary file has a name, leaves nothing but the old OUTPUT; the
// real-time ones as the C library numbers them for programs.
std::vector<int> endingSignals() {
    std::vector<int> signals{SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                             SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                             SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                             SIGPROF, SIGIO,   SIGPWR,    SIGSYS};
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        signals.push_back(signal);
    }
    return signals;
}

std::string signalName(int signal) {
    if (signal >= SIGRTMIN) {
        return "RTMIN" + std::to_string(signal - SIGRTMIN);
    }
    return sigabbrev_np(signal);
}

// With the temporary file named throughout, as where the file system makes
// no unnamed one; without a core dump, which would be a file too.
constexpr const char* namedAndNoCore = "ORTALVIN_TEST_AVOID=unnamed-temporary prlimit --core=0 --";

class RenderSignal : public testing::TestWithParam<int> {};

TEST_P(RenderSignal, removesTheNamedTemporaryFile) {
    if (underEmulator && GetParam() >= SIGRTMAX - 1) {
        GTEST_SKIP() << "QEMU keeps the last two real-time signals for itself";
    }
    TemporaryDirectory directory;
    writeBytes("out.bmp", oldBytes);
    PausedRun tool("output-written", "--size 60x40 out.bmp", namedAndNoCore);
    ASSERT_TRUE(tool.reached());
    EXPECT_TRUE(aNamedTemporaryIn(namesInTheFolder(), "out.bmp"));
    ASSERT_EQ(::kill(tool.pid(), GetParam()), 0);
    const ToolRun run = tool.finish();
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(namesInTheFolder(), (std::vector<std::string>{"out.bmp"}));
    EXPECT_EQ(readBytes("out.bmp"), oldBytes);
}

INSTANTIATE_TEST_SUITE_P(RenderTool, RenderSignal, testing::ValuesIn(endingSignals()),
                         [](const auto& info) { return signalName(info.param); });

// SIGKILL, which no program can catch, leaves a named temporary file.
TEST(RenderTool, sigkillLeavesTheNamedTemporaryFile) {
    TemporaryDirectory directory;
    writeBytes("out.bmp", oldBytes);
    PausedRun tool("output-written", "--size 60x40 out.bmp", namedAndNoCore);
    ASSERT_TRUE(tool.reached());
    ASSERT_EQ(::kill(tool.pid(), SIGKILL), 0);
    tool.finish();
    EXPECT_TRUE(aNamedTemporaryIn(namesInTheFolder(), "out.bmp"));
    EXPECT_EQ(readBytes("out.bmp"), oldBytes);
}

// An unnamed temporary file leaves nothing behind, even when the tool is
// killed.
TEST(RenderTool, anUnnamedTemporaryFileLeavesNothingWhenKilled) {
    TemporaryDirectory directory;
    writeBytes("out.bmp", oldBytes);
    PausedRun tool("output-written", "--size 60x40 out.bmp");
    ASSERT_TRUE(tool.reached());
    ASSERT_EQ(::kill(tool.pid(), SIGKILL), 0);
    tool.finish();
    EXPECT_EQ(namesInTheFolder(), (std::vector<std::string>{"out.bmp"}));
}

// A signal the tool was started to ignore, as by nohup, stays ignored.
TEST(RenderTool, aSignalIgnoredFromTheStartStaysIgnored) {
    TemporaryDirectory directory;
    writeBytes("out.bmp", oldBytes);
    PausedRun tool("output-written", "--size 60x40 out.bmp",
                   "ORTALVIN_TEST_AVOID=unnamed-temporary sh -c 'trap \"\" HUP; exec \"$@\"' sh");
    ASSERT_TRUE(tool.reached());
    ASSERT_EQ(::kill(tool.pid(), SIGHUP), 0);
    const ToolRun run = tool.finish();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(readBytes("out.bmp"), pageBmp({60, 40}));
    EXPECT_EQ(namesInTheFolder(), (std::vector<std::string>{"out.bmp"}));
}

// Help and version that standard output does not take are a failure with
// the system's reason, as coreutils have it.
TEST(RenderTool, helpAndVersionThatCannotBeWrittenAreAFailure) {
    TemporaryDirectory directory;
    for (const std::string option : {"--help", "--version"}) {
        for (const auto& [redirection, reason] :
             {std::pair{">/dev/full", "No space left on device"},
              std::pair{">&-", "Bad file descriptor"}}) {
            const int status = shell(std::string(ORTALVIN_RENDER) + ' ' + option + ' ' +
                                     redirection + " 2>stderr.txt");
            EXPECT_EQ(status, 1) << option << redirection;
            EXPECT_EQ(test::contentsOf("stderr.txt"),
                      std::string("ortalvin-render: write error: ") + reason + ".\n");
        }
    }
}

// With standard output closed, a name for it is refused for what it is,
// though the figure, opened first, has its number.
TEST(RenderTool, aClosedStandardOutputIsToldAsClosed) {
    TemporaryDirectory directory;
    writeBytes(figureFile, figureBytes());
    for (const std::string output : {"/dev/stdout", "-"}) {
        const int status = shell(std::string(ORTALVIN_RENDER) + " -b figure.bmp -f bmp " + output +
                                 " >&- 2>stderr.txt");
        EXPECT_EQ(status, 1) << output;
        EXPECT_EQ(test::contentsOf("stderr.txt"),
                  "ortalvin-render: cannot write " + output + ": Bad file descriptor.\n");
    }
    EXPECT_EQ(readBytes(figureFile), figureBytes());
}

bool waitsInOpen(pid_t pid) {
    std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    call >> number;
    std::ifstream status("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(status)), std::istreambuf_iterator<char>());
    const std::size_t end = text.rfind(')');
    return number == SYS_openat && end != std::string::npos && text.substr(end + 2, 1) == "S";
}

// A FIFO that nobody reads yet is waited on, as cp waits: the tool opens it
// for writing and draws once a reader comes.
TEST(RenderTool, aFifoWithoutAReaderIsWaitedOn) {
    if (underEmulator) {
        GTEST_SKIP() << "the emulator's system calls are not the tool's";
    }
    TemporaryDirectory directory;
    ASSERT_EQ(::mkfifo("out.bmp", 0600), 0);
    PausedRun tool("figure-opened", "--size 60x40 out.bmp", "timeout 60");
    ASSERT_TRUE(tool.reached());
    const pid_t pid = tool.pid();
    tool.letGo();
    while (!waitsInOpen(pid) && fs::exists("/proc/" + std::to_string(pid))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(waitsInOpen(pid)) << "the tool waits in its open of the FIFO";
    std::ifstream in("out.bmp", std::ios::binary);
    const std::vector<std::uint8_t> received{std::istreambuf_iterator<char>(in),
                                             std::istreambuf_iterator<char>()};
    const ToolRun run = tool.finish();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(received, pageBmp({60, 40}));
}

// An overlay of a folder on itself, whose files' numbers differ from those
// of the same files in the folder beneath; unmounted whatever the outcome.
class Overlay {
  public:
    Overlay() {
        for (const char* folder : {"lower", "upper", "work", "merged"}) {
            fs::create_directory(folder);
        }
        writeBytes("lower/fig.bmp", figureBytes());
        const std::string here = fs::current_path().string();
        mounted_ =
            shell("mount -t overlay overlay -o lowerdir=" + here + "/lower,upperdir=" + here +
                  "/upper,workdir=" + here + "/work merged 2>/dev/null") == 0;
    }
    ~Overlay() {
        if (mounted_) {
            shell("umount merged");
        }
    }
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;
    bool mounted() const { return mounted_; }

  private:
    bool mounted_ = false;
};

// Where a file system's numbers may not name one file, a file of the
// figure's size and time of last change may be the figure, and is refused;
// one that differs in either is written.
TEST(RenderTool, whereNumbersCannotTellTheFigureALookAlikeIsRefused) {
    TemporaryDirectory directory;
    const Overlay overlay;
    if (!overlay.mounted()) {
        GTEST_SKIP() << "cannot mount an overlay here (root may)";
    }
    fs::copy_file("merged/fig.bmp", "merged/copy.bmp");
    fs::copy_file("merged/fig.bmp", "merged/same.bmp");
    const fs::file_time_type changed = fs::last_write_time("merged/fig.bmp");
    fs::last_write_time("merged/copy.bmp", changed - std::chrono::seconds(1));
    fs::last_write_time("merged/same.bmp", changed);
    const std::string mayBe =
        ": it may be the figure being drawn on, which this file system cannot tell apart.\n";
    for (const auto& [arguments, output] : {std::pair{"-b merged/fig.bmp", "lower/fig.bmp"},
                                            std::pair{"-b lower/fig.bmp", "merged/fig.bmp"},
                                            std::pair{"-b merged/fig.bmp", "merged/same.bmp"}}) {
        const ToolRun run = render(std::string(arguments) + ' ' + output);
        EXPECT_EQ(run.status, 1) << output;
        EXPECT_EQ(run.errors, "ortalvin-render: cannot write " + std::string(output) + mayBe);
    }
    EXPECT_EQ(readBytes("lower/fig.bmp"), figureBytes());
    EXPECT_EQ(readBytes("merged/same.bmp"), figureBytes());
    const ToolRun copy = render("-b merged/fig.bmp merged/copy.bmp");
    EXPECT_EQ(copy.status, 0);
    EXPECT_EQ(copy.errors, "");
    EXPECT_NE(readBytes("merged/copy.bmp"), figureBytes());
}

} // namespace
} // namespace ortalvin
