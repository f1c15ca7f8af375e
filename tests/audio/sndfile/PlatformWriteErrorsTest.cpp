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

    struct Case {
        const char* name;
        fs::path destination;
        std::function<void()> prepare;
        platform::ReplaceOptions options;
        AudioFileCodec::PlatformWriteHooks hooks;
    };
    platform::ReplaceOptions vanishing;
    vanishing.hooks.beforeReplace = [](const fs::path& temp) { fs::remove(temp); };
    AudioFileCodec::PlatformWriteHooks spoilt; // the own encoder's fallback cannot write
    spoilt.afterPlatformWrite = [](const fs::path& temp) {
        fs::remove(temp);
        fs::create_directory(temp);
    };
    const Case cases[] = {
        {"the folder is missing", folder / "missing" / "take.flac", [] {}, {}, {}},
        {"a folder is in the way", folder / "folder.flac", [&] { fs::create_directory(folder / "folder.flac"); }, {}, {}},
        {"the written file vanished", folder / "vanished.flac", [] {}, vanishing, {}},
        {"the fallback cannot write", folder / "fallback.flac", [] {}, {}, spoilt},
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
