// A test program writes only in folders of its own: the places Qt and the
// standard library give for home, data (the Trash), settings, cache, runtime
// and temporary files all lie in one folder, which goes with whatever the
// tests left in it when the program that made it ends.
#include "support/InChildProcess.h"
#include "support/ProgramFolders.h"
#include "support/ScopedEnvironment.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv {
namespace {

namespace fs = std::filesystem;

fs::path local(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

// Every place a test writes in, as Qt and the standard library find it now.
std::vector<std::pair<std::string, fs::path>> placesWrittenIn()
{
    return {
        {"home", local(QDir::homePath())},
        {"data, with the Trash", local(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))},
        {"settings", local(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))},
        {"cache", local(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))},
        {"state", std::getenv("XDG_STATE_HOME") ? fs::path(std::getenv("XDG_STATE_HOME"))
                                                : local(QDir::homePath()) / ".local/state"},
        {"runtime", local(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))},
        {"temporary files (Qt)", local(QDir::tempPath())},
        {"temporary files", fs::temp_directory_path()},
    };
}

// The deepest folder holding every place.
fs::path commonFolder(const std::vector<std::pair<std::string, fs::path>>& places)
{
    fs::path common = places.front().second.lexically_normal();
    for (const auto& [name, place] : places) {
        fs::path shared;
        const fs::path normal = place.lexically_normal();
        for (auto a = common.begin(), b = normal.begin(); a != common.end() && b != normal.end() && *a == *b; ++a, ++b)
            shared /= *a;
        common = shared;
    }
    return common;
}

bool isPrivateFolder(const fs::path& folder)
{
    struct stat status {};
    return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid()
        && (status.st_mode & 0777) == 0700;
}

// The environment the program started with is put back after the test.
struct KeptEnvironment {
    static std::optional<std::string> now(const char* name)
    {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    std::vector<std::unique_ptr<test::ScopedEnvironment>> kept;
    KeptEnvironment()
    {
        for (const char* name :
             {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"})
            kept.push_back(std::make_unique<test::ScopedEnvironment>(name, now(name)));
    }
};

TEST(ProgramFolders, ThisProgramWritesOnlyInAFolderOfItsOwn)
{
    const auto places = placesWrittenIn();
    const fs::path own = commonFolder(places);
    ASSERT_FALSE(own.empty());
    // Not /tmp itself, nor a folder holding it.
    const fs::path relative = fs::path("/tmp").lexically_relative(own);
    EXPECT_TRUE(relative.empty() || *relative.begin() == "..") << own << " holds /tmp";
    for (const auto& [name, place] : places)
        EXPECT_NE(place, own) << name;
    EXPECT_TRUE(isPrivateFolder(local(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))));
}

TEST(ProgramFolders, ThePersonsHomeIsNotAmongThem)
{
    // A user id need not have an account (a container, a directory service
    // that is not reachable), and without one there is no home to name.
    const passwd* account = ::getpwuid(::geteuid());
    if (!account)
        GTEST_SKIP() << "no account for uid " << ::geteuid() << ": its home is not known";
    const fs::path own = commonFolder(placesWrittenIn());
    ASSERT_FALSE(own.empty());
    const fs::path relative = fs::path(account->pw_dir).lexically_normal().lexically_relative(own);
    EXPECT_TRUE(relative.empty() || *relative.begin() == "..") << own << " holds " << account->pw_dir;
}

// Made in /tmp by its name (as deep as scripts/test makes the tests'
// TMPDIR), and removed with all it holds.
struct FolderInTmp {
    fs::path path;
    FolderInTmp()
    {
        std::string name = "/tmp/zXXXXXX";
        if (::mkdtemp(name.data()))
            path = name;
    }
    ~FolderInTmp()
    {
        std::error_code ignored;
        if (!path.empty())
            fs::remove_all(path, ignored);
    }
};

TEST(ProgramFolders, ATemporaryFolderTooDeepForTheTestsSocketsGivesWayToTmp)
{
    const KeptEnvironment keep;
    const FolderInTmp shallow;
    ASSERT_FALSE(shallow.path.empty()) << "cannot make a folder in /tmp";
    // A person's own TMPDIR, 40 bytes long.
    const fs::path deep = shallow.path / std::string(40 - shallow.path.native().size() - 1, 'd');
    // A test program's folders there: the program it starts (a death test's
    // child) makes its own beside them, where they go when that program ends.
    const fs::path program = deep / "zProgrm";
    for (const fs::path& folder : {deep, program / "t", program / "run"})
        fs::create_directories(folder);
    struct Case {
        const char* name;
        fs::path temporary, expected;
        std::optional<fs::path> runtime;
    };
    const Case cases[] = {
        {"as deep as scripts/test's own", shallow.path, shallow.path, std::nullopt},
        {"deeper", deep, "/tmp", std::nullopt},
        {"a test program's, deeper", program / "t", program / "t", program / "run"},
        {"deeper, its runtime folder another's", program / "t", "/tmp", deep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::ScopedEnvironment temporary("TMPDIR", c.temporary.string());
        const test::ScopedEnvironment runtime("XDG_RUNTIME_DIR",
            c.runtime ? std::optional<std::string>(c.runtime->string()) : std::nullopt);
        const test::ProgramFolders folders;
        ASSERT_FALSE(folders.error()) << *folders.error();
        EXPECT_EQ(folders.root().parent_path(), c.expected);
    }
}

TEST(ProgramFolders, GoWithAllTheyHoldWhenTheProgramThatMadeThemEnds)
{
    const KeptEnvironment keep;
    std::optional<test::ProgramFolders> folders(std::in_place);
    ASSERT_FALSE(folders->error()) << *folders->error();
    const fs::path root = folders->root();
    for (const auto& [name, place] : placesWrittenIn()) {
        const fs::path relative = place.lexically_relative(root);
        EXPECT_TRUE(!relative.empty() && *relative.begin() != ".." && relative != ".") << name << ": " << place;
    }
    EXPECT_TRUE(isPrivateFolder(std::getenv("XDG_RUNTIME_DIR")));
    // A name that is not UTF-8, deep in the temporary files.
    const fs::path file = fs::temp_directory_path() / "deep" / "caf\xe9.wav";
    fs::create_directories(file.parent_path());
    test::writeFile(file, "RIFF");

    // A child started by a test ends without taking them along.
    test::inChildProcess([&] { folders.reset(); });
    EXPECT_TRUE(fs::exists(file));
    folders.reset();
    EXPECT_FALSE(fs::exists(fs::symlink_status(root)));
}

} // namespace
} // namespace zorv
