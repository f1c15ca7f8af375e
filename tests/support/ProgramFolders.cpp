#include "support/ProgramFolders.h"

#include "support/ChildCalls.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>
#include <system_error>

#include <unistd.h>

namespace zorv::test {

namespace fs = std::filesystem;

namespace {

// The variable and the folder under the root it names, with the folder's mode.
struct Variable {
    const char* name;
    const char* folder;
    fs::perms mode;
};

constexpr fs::perms privateMode = fs::perms::owner_all;
// As /tmp: tests acting as other users make files there too.
constexpr fs::perms sharedMode = fs::perms::all | fs::perms::sticky_bit;

constexpr Variable variables[] = {
    {"HOME", "home", privateMode},
    {"XDG_DATA_HOME", "home/.local/share", privateMode},
    {"XDG_STATE_HOME", "home/.local/state", privateMode},
    {"XDG_CONFIG_HOME", "home/.config", privateMode},
    {"XDG_CACHE_HOME", "home/.cache", privateMode},
    {"XDG_RUNTIME_DIR", "run", privateMode},
    {"TMPDIR", "t", sharedMode},
};

// The deepest temporary folder the program's own may go in: as deep as the
// folder scripts/test gives the tests as their TMPDIR ("/tmp/zXXXXXX"), in
// which the deepest socket the tests make, with the longest user id in a
// folder's name, still fits a socket address (Scripts.SocketRoom).
constexpr std::size_t deepestBase = std::string_view("/tmp/zXXXXXX").size();

// Whether `temporary` is the TMPDIR of a test program's folders, beside its
// XDG_RUNTIME_DIR: this program was started by it (a death test's child), and
// what it leaves there goes with that program's folders.
bool ofATestProgram(const fs::path& temporary)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && temporary.filename() == "t" && temporary.parent_path() / "run" == fs::path(runtime);
}

// Makes a folder named "zXXXXXX" in `base`: its path, or nothing (errno set).
std::optional<fs::path> madeIn(const fs::path& base)
{
    std::string name = (base / "zXXXXXX").string();
    if (!::mkdtemp(name.data()))
        return std::nullopt;
    return fs::path(name);
}

} // namespace

ProgramFolders::ProgramFolders()
    : owner_(::getpid())
{
    adopted_ = ChildCalls::replaying();
    error_ = adopted_ ? adopt() : make();
}

// The environment is the one the test had when it started the child (its
// own HOME, say, where it set one).
std::optional<std::string> ProgramFolders::adopt()
{
    const char* temporary = std::getenv("TMPDIR");
    if (!temporary)
        return "a child of a test without the temporary folder of the program that started it";
    root_ = fs::path(temporary).parent_path();
    return std::nullopt;
}

std::optional<std::string> ProgramFolders::make()
{
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    if (error)
        return "no temporary folder: " + error.message();
    // Short names, here and for TMPDIR below: sockets the tests make in
    // folders of their own under TMPDIR and XDG_RUNTIME_DIR must fit a socket
    // address, with TMPDIR itself a folder of the run's own (scripts/test as
    // an ordinary user) and the longest user id in a folder's name
    // (InstanceChannelFolder.OurOwnFolderHoldsItsSocketsForTheLongestUserId).
    // A deeper TMPDIR (a person's own, running a program by hand) leaves them
    // no room: /tmp, where the folder can be made, does. A test program's own
    // is kept, however deep.
    std::optional<fs::path> made;
    if (base.native().size() > deepestBase && !ofATestProgram(base)) {
        made = madeIn("/tmp");
        if (made)
            std::cerr << "TMPDIR (" << base.native() << ") is too deep for the sockets the tests make in it: "
                      << "the test program's folders are in /tmp\n";
    }
    if (!made)
        made = madeIn(base);
    if (!made)
        return "cannot make a folder in " + base.string() + ": " + std::strerror(errno);
    root_ = *made;
    // Other users reach the shared temporary folder through it.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec, error);
    for (const Variable& variable : variables) {
        const fs::path folder = root_ / variable.folder;
        fs::create_directories(folder, error);
        if (!error)
            fs::permissions(folder, variable.mode, error);
        if (error)
            return "cannot make " + folder.string() + ": " + error.message();
        ::setenv(variable.name, folder.c_str(), 1);
    }
    return std::nullopt;
}

ProgramFolders::~ProgramFolders()
{
    if (root_.empty() || adopted_ || ::getpid() != owner_)
        return;
    std::error_code error;
    fs::remove_all(root_, error);
    if (error)
        std::cerr << "cannot remove the test program's folder " << root_ << ": " << error.message() << '\n';
}

} // namespace zorv::test
