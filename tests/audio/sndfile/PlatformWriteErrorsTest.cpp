// A failed write through the platform writer is reported against the file the
// user chose, never the temporary file or folder written beside it.
#include "audio/sndfile/PlatformAudioFile.h"

#include "audio/codec/AudioFileError.h"
#include "support/Fixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace zorv {
namespace {

namespace fs = std::filesystem;

TEST(PlatformWriteErrors, NameTheUsersFileNotTheTemporaryOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path folder = dir.path().toStdString();
    const AudioFileContents flac = AudioFileCodec::readCoreAudio(test::fixturePath("flac-24bit-stereo.flac"));

    // The cases name the options and hooks they write with rather than
    // holding copies: a table of structs full of std::function members is
    // what GCC 12 at -O3 takes for one read uninitialised.
    const platform::ReplaceOptions plain;
    const AudioFileCodec::PlatformWriteHooks noHooks;
    platform::ReplaceOptions vanishing;
    vanishing.hooks.beforeReplace = [](const fs::path& temp) { fs::remove(temp); };
    AudioFileCodec::PlatformWriteHooks spoilt; // the own encoder's fallback cannot write
    spoilt.afterPlatformWrite = [](const fs::path& temp) {
        fs::remove(temp);
        fs::create_directory(temp);
    };
    struct Case {
        const char* name;
        fs::path destination;
        std::function<void()> prepare;
        const platform::ReplaceOptions& options;
        const AudioFileCodec::PlatformWriteHooks& hooks;
    };
    const Case cases[] = {
        {"the folder is missing", folder / "missing" / "take.flac", [] {}, plain, noHooks},
        {"a folder is in the way", folder / "folder.flac", [&] { fs::create_directory(folder / "folder.flac"); }, plain,
         noHooks},
        {"the written file vanished", folder / "vanished.flac", [] {}, vanishing, noHooks},
        {"the fallback cannot write", folder / "fallback.flac", [] {}, plain, spoilt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        try {
            AudioFileCodec::writeCoreAudio(flac, c.destination, c.options, c.hooks);
            ADD_FAILURE() << "no error";
        } catch (const AudioFileError& error) {
            ADD_FAILURE() << "a codec error instead of the system's: " << error.what();
        } catch (const std::exception& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.destination.string()), std::string::npos) << message;
            EXPECT_EQ(message.find(".zorv-save"), std::string::npos) << message;
            EXPECT_EQ(message.find("audio.flac"), std::string::npos) << message;
        }
    }
}

} // namespace
} // namespace zorv
