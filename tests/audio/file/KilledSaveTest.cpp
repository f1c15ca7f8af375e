// A save killed part-way keeps the user's file as it was, and what it left
// beside the file goes at the next save into that folder, through either
// writer: the own WAV writer and the platform writer.
#include "audio/file/ContentsReader.h"
#include "audio/file/ContentsWriter.h"
#include "audio/sndfile/PlatformAudioFile.h"
#include "support/Fixtures.h"
#include "support/KilledWriter.h"
#include "support/TempFolder.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::namesIn;
using test::namesStartingWith;

TEST(KilledSave, TheOriginalStaysAndTheNextSaveRemovesWhatTheKilledOneLeft)
{
    struct Case {
        const char* name;
        const char* fixture;
        const char* extension;
        const char* leftover; // how the name of what the killed save left begins
    };
    const Case cases[] = {
        {"WAV through the own writer", "sox-noise-24bit-stereo.wav", ".wav", ".zorv-save-"},
        {"FLAC through the platform writer", "flac-24bit-stereo.flac", ".flac", ".zorv-save-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ChildCalls::part([&] {
            const test::TempFolder dir;
            const fs::path folder = dir.path();
            const fs::path take = folder / (std::string("take") + c.extension);
            const fs::path other = folder / (std::string("other") + c.extension);
            test::ChildCalls::onlyInTheTest([&] { fs::copy_file(test::fixturePath(c.fixture), take); });
            const std::string original = test::readFile(take);
            const AudioFileContents contents = ContentsReader::read(take);

            test::KilledWriter writer([&] {
                test::KilledWriter::stopAtFileSize(8192);
                ContentsWriter::write(contents, take);
            });
            ASSERT_TRUE(writer.stopped()) << "the save ended before it was stopped";
            const std::vector<std::string> held = namesStartingWith(folder, c.leftover);
            ASSERT_EQ(held.size(), 1u);

            // A save into the folder while the killed one still runs leaves it be.
            ContentsWriter::write(contents, other);
            EXPECT_EQ(namesStartingWith(folder, c.leftover), held);

            writer.kill();
            EXPECT_EQ(test::readFile(take), original);
            EXPECT_EQ(namesStartingWith(folder, c.leftover), held);

            ContentsWriter::write(contents, other);
            EXPECT_EQ(namesIn(folder), (std::vector<std::string> {other.filename().string(), take.filename().string()}));
            EXPECT_EQ(test::readFile(take), original);
        });
    }
}

TEST(KilledSave, ASaveRunningInThisProcessKeepsItsTemporaryWhileOthersSaveBesideIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path folder = dir.path().toStdString();
    const AudioFileContents flac = ContentsReader::read(test::fixturePath("flac-24bit-stereo.flac"));
    const AudioFileContents wav = ContentsReader::read(test::fixturePath("sox-noise-24bit-stereo.wav"));

    // Just before its temporary takes the file's name, two more saves run.
    platform::ReplaceOptions options;
    options.hooks.beforeReplace = [&](const fs::path&) {
        ContentsWriter::write(flac, folder / "second.flac");
        ContentsWriter::write(wav, folder / "third.wav");
    };
    AudioFileCodec::writeCoreAudio(flac, folder / "first.flac", options);

    EXPECT_EQ(namesIn(folder), (std::vector<std::string> {"first.flac", "second.flac", "third.wav"}));
    EXPECT_EQ(ContentsReader::read(folder / "first.flac").buffer.frameCount(), flac.buffer.frameCount());
}

} // namespace
} // namespace zorv
