#include "audio/codec/MappedFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zorv {
namespace {

namespace fs = std::filesystem;

void put(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The reading error a person would see, or "" when there was none.
template <typename Fn>
std::string readingError(Fn&& fn)
{
    try {
        fn();
    } catch (const AudioFileError& error) {
        EXPECT_EQ(error.kind(), AudioFileError::Kind::unreadable);
        return error.what();
    }
    return {};
}

TEST(MappedFile, MapsWholeFilesAndReportsWhatCannotBeMapped)
{
    QTemporaryDir dir;
    const fs::path root(dir.path().toStdString());
    put(root / "empty", "");
    EXPECT_TRUE(MappedFile(root / "empty").bytes().empty());
    put(root / "data", "abc");
    const MappedFile data(root / "data");
    EXPECT_EQ(std::string(data.bytes().begin(), data.bytes().end()), "abc");
    EXPECT_TRUE(data.damage().empty());
    EXPECT_THROW(MappedFile(root / "nothing"), std::system_error);
    EXPECT_THROW(MappedFile{root}, std::system_error); // a folder

    MappedFile moved = MappedFile(root / "data");
    EXPECT_EQ(moved.bytes().size(), 3u);
}

// Another thread shortens the file while it is being parsed: the pages that
// went away read as zeros instead of raising SIGBUS, and the parse ends in the
// reading error, whatever it made of the bytes.
TEST(MappedFile, FileShortenedWhileParsedGivesTheReadingError)
{
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / "shrinks.wav";
    constexpr size_t size = 64 * 4096;
    put(file, std::string(size, '\x01'));

    uint64_t seen = 0;
    const std::string error = readingError([&] {
        parseMappedFile(file, [&](std::span<const uint8_t> bytes) {
            seen = bytes[0];
            std::thread([&] { fs::resize_file(file, 4096); }).join();
            seen = std::accumulate(bytes.begin(), bytes.end(), uint64_t(0));
            return seen;
        });
    });
    EXPECT_EQ(error, "The file could not be read: the file changed while it was read.");
    EXPECT_EQ(seen, 4096u); // the first page as it was, zeros after it

    // The same file, left alone, parses without an error.
    EXPECT_EQ(readingError([&] { parseMappedFile(file, [](std::span<const uint8_t> b) { return b.size(); }); }), "");
}

// A parse that fails because the bytes vanished reports the change, not its
// own failure.
TEST(MappedFile, ChangeOutranksTheParsersOwnError)
{
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / "shrinks.aif";
    put(file, std::string(8 * 4096, 'x'));
    const std::string error = readingError([&] {
        parseMappedFile(file, [&](std::span<const uint8_t> bytes) {
            std::thread([&] { fs::resize_file(file, 0); }).join();
            if (bytes.back() == 0)
                throw AudioFileError::unreadable("no COMM chunk");
            return 0;
        });
    });
    EXPECT_EQ(error, "The file could not be read: the file changed while it was read.");
}

// A bus error that is not a read of a guarded mapping still ends the process.
TEST(MappedFileDeathTest, OtherBusErrorsStillEndTheProcess)
{
    QTemporaryDir dir;
    const fs::path root(dir.path().toStdString());
    put(root / "guarded", "abc");
    const MappedFile guarded(root / "guarded"); // the handler is installed
    put(root / "plain", std::string(2 * 4096, 'x'));
    EXPECT_DEATH(
        {
            const int fd = ::open((root / "plain").c_str(), O_RDWR);
            auto* p = static_cast<volatile const char*>(::mmap(nullptr, 2 * 4096, PROT_READ, MAP_SHARED, fd, 0));
            (void)::ftruncate(fd, 0);
            std::fprintf(stderr, "%d\n", p[4096]);
        },
        "");
}

// Pipes, devices and sockets are refused before anything waits on them: a
// named pipe with nothing on the other end would block an open for ever.
TEST(MappedFile, RefusesPipesDevicesAndSockets)
{
    QTemporaryDir dir;
    const fs::path root(dir.path().toStdString());
    ASSERT_EQ(::mkfifo((root / "x.wav").c_str(), 0600), 0);

    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (root / "s.wav").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    struct Case {
        fs::path path;
        const char* detail;
    };
    for (const Case& k : {Case{root / "x.wav", "it is a named pipe, not a file"},
             Case{"/dev/null", "it is a device, not a file"}, Case{socketPath, "it is a socket, not a file"}}) {
        EXPECT_EQ(readingError([&] { MappedFile{k.path}; }),
            std::string("The file could not be read: ") + k.detail + ".")
            << k.path;
    }
    ::close(sock);
}

} // namespace
} // namespace zorv
