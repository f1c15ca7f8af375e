// Keys tapped on a real X display with a window manager, through XTEST as a
// keyboard taps them, over a ten-minute file whose edits and saves run as
// long work: the key's release comes while the work runs, or while the save
// panel has the keyboard, and the next press of the key still runs its
// command. Skipped where Xvfb or openbox is missing.

#include "app/shell/ProbeWindowUnderXTest.h"
#include "audio/codec/AudioFileCodec.h"
#include "audio/codec/MappedFile.h"
#include "support/probe/SampleHash.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QThread>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zorv {
namespace {

// How long a step over the ten-minute file may take under the sanitizers.
constexpr int stepWithinMs = 15000;

// Ten minutes of 16-bit stereo: a ramp of another pitch in each channel, so
// that reversing it changes it. At 8 kHz, long enough that a tap's release
// comes while its edit runs, and small enough to be edited and saved a few
// times in a test under the sanitizers.
AudioEditorBuffer tenMinutes()
{
    constexpr uint32_t rate = 8000;
    constexpr uint32_t frames = 600 * rate;
    SampleVector samples(2 * std::size_t(frames));
    for (uint32_t frame = 0; frame < frames; ++frame) {
        // The 16-bit values wrap around; a float of n / 32768 stores n.
        samples[2 * frame] = float(int16_t(uint16_t(frame * 3))) / 32768.0F;
        samples[2 * frame + 1] = float(int16_t(uint16_t(frame * 7 + 1000))) / 32768.0F;
    }
    return AudioEditorBuffer(std::move(samples), 2, rate);
}

class KeyPressUnderX : public test::ProbeWindowUnderXTest {
protected:
    KeyPressUnderX()
        : ProbeWindowUnderXTest(10 * stepWithinMs, stepWithinMs)
    {
    }

    std::filesystem::path writeFile() override { return files_.writeWav("ten minutes.wav", tenMinutes()); }

    void tap(const std::vector<uint32_t>& keys) { keyboard_->hold(keys, 0); }

    // Asks the probe `command` until its answer is `wanted` (once every key
    // sent before has been handled), at most for ms.
    bool answers(const char* command, const std::string& wanted, int ms = stepWithinMs)
    {
        const QDeadlineTimer until(ms);
        do {
            if (keyboard_->answersPing(window_, stepWithinMs) && said_.ask(command, command) == wanted)
                return true;
            QThread::msleep(50);
        } while (!until.hasExpired());
        return false;
    }

    std::optional<std::string> steps() { return said_.ask("steps", "steps"); }
};

std::string plus(const std::string& steps, int more) { return std::to_string(std::stoi(steps) + more); }

// Reverse, done, Reverse again: the file as it was. Then an edit, Ctrl+S,
// another edit, Ctrl+S: the second save ran too, the last edit on disk.
TEST_F(KeyPressUnderX, EveryTapOfAKeyWhoseWorkHeldItsReleaseBackRunsItsCommand)
{
    const std::optional<std::string> original = said_.ask("hash", "hash");
    const std::optional<std::string> selected = steps();
    ASSERT_TRUE(original && selected);

    tap({shiftKey, rKey});
    ASSERT_TRUE(answers("steps", plus(*selected, 1))) << "the first Shift+R did not reverse";
    tap({shiftKey, rKey});
    ASSERT_TRUE(answers("steps", plus(*selected, 2))) << "the second Shift+R, after the edit was done, did nothing";
    EXPECT_EQ(said_.ask("hash", "hash"), plus(*selected, 2) + original->substr(original->find(' ')))
        << "reversed twice, the audio is not as it was";

    ASSERT_TRUE(answers("edited", "1"));
    tap({controlKey, sKey});
    ASSERT_TRUE(answers("edited", "0")) << "the first Ctrl+S did not save";
    tap({shiftKey, rKey});
    ASSERT_TRUE(answers("steps", plus(*selected, 3))) << "Shift+R after a save did nothing";
    ASSERT_TRUE(answers("edited", "1"));
    tap({controlKey, sKey});
    EXPECT_TRUE(answers("edited", "0")) << "the second Ctrl+S did not save";

    const std::optional<std::string> shown = said_.ask("hash", "hash");
    ASSERT_TRUE(shown);
    const MappedFile mapped(file_);
    const std::optional<AudioFileContents> saved = AudioFileCodec::readNative(mapped.bytes());
    ASSERT_TRUE(saved);
    EXPECT_EQ(*shown, plus(*selected, 3) + " " + test::sampleHash(saved->buffer.samples()))
        << "the file on disk is not the audio with its last edit";
}

// Save As, a name chosen and saved; Save As again opens the panel again.
TEST_F(KeyPressUnderX, SaveAsTwiceOpensThePanelTwice)
{
    for (const char* copy : {"first copy.wav", "second copy.wav"}) {
        SCOPED_TRACE(copy);
        tap({controlKey, shiftKey, sKey});
        ASSERT_TRUE(answers("panel", "1")) << "Ctrl+Shift+S opened no panel";
        const std::string accept = std::string("accept ") + copy; // in the folder of the file
        ASSERT_EQ(said_.ask(accept.c_str(), "accepted"), std::string());
        ASSERT_TRUE(answers("edited", "0")) << "the Save As did not end";
        EXPECT_TRUE(answers("panel", "0"));
        EXPECT_TRUE(std::filesystem::exists(files_.path(copy)));
    }
    tap({controlKey, shiftKey, sKey});
    EXPECT_TRUE(answers("panel", "1")) << "a third Ctrl+Shift+S opened no panel";
}

// Ctrl+S pressed while Pitch/Time of the whole file runs: once the edit is
// in, it is saved, with the edit, and the title no longer marks it changed.
TEST_F(KeyPressUnderX, ASavePressedWhilePitchTimeRunsSavesItsResult)
{
    ASSERT_TRUE(said_.ask("edit", "working")) << "Pitch/Time did not start";
    tap({controlKey, sKey});
    // The window's thread has read the keys by the time it answers.
    ASSERT_TRUE(keyboard_->answersPing(window_, stepWithinMs));
    editor_->write("go\n");
    const std::optional<std::string> done = said_.take("done");
    ASSERT_TRUE(done) << "Pitch/Time was not installed";
    int64_t frames = 0;
    std::istringstream(*done) >> frames;

    ASSERT_TRUE(answers("edited", "0")) << "the Ctrl+S pressed during Pitch/Time did not save";
    EXPECT_EQ(said_.ask("modified", "modified"), std::string("0")) << "the title still marks the file changed";
    const MappedFile mapped(file_);
    const std::optional<AudioFileContents> saved = AudioFileCodec::readNative(mapped.bytes());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->buffer.frameCount(), frames) << "the file on disk is not the audio with Pitch/Time";
    EXPECT_NE(frames, int64_t(600 * 8000)) << "Pitch/Time at 90 % did not change the file's length";
}

// Ctrl+O pressed while Pitch/Time runs: Open is a menu item of the window
// with a shortcut of its own, no editor command, and its panel opens once
// the edit is in.
TEST_F(KeyPressUnderX, AMenuItemsKeyPressedWhilePitchTimeRunsRunsTheItemAfterIt)
{
    ASSERT_TRUE(said_.ask("edit", "working")) << "Pitch/Time did not start";
    tap({controlKey, oKey});
    ASSERT_TRUE(keyboard_->answersPing(window_, stepWithinMs));
    editor_->write("go\n");
    ASSERT_TRUE(said_.take("done")) << "Pitch/Time was not installed";
    EXPECT_TRUE(answers("panel", "1")) << "the Ctrl+O pressed during Pitch/Time opened no panel";
}

} // namespace
} // namespace zorv
