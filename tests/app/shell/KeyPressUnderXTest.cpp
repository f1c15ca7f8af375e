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
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zorv {
namespace {

// How long a step over the ten-minute file may take under the sanitizers on
// a busy machine: each of a test's steps (a line of the probe's, an answer
// awaited) has this limit of its own, so a test of more steps has more time.
constexpr int stepWithinMs = 30000;
// Pitch/Time over the whole file, the longest step by far: a stop for a
// hung edit, far above what it takes there.
constexpr int pitchTimeWithinMs = 180000;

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
        : ProbeWindowUnderXTest(stepWithinMs, stepWithinMs)
    {
    }

    // What the probe says once the held edit it was let go on is installed
    // ("FRAMES STEPS HASH"); nothing where it was not within its limit.
    std::optional<std::string> editDone() { return said_.take("done", pitchTimeWithinMs); }

    std::filesystem::path writeFile() override { return files_.writeWav("ten minutes.wav", tenMinutes()); }

    void tap(const std::vector<uint32_t>& keys) { keyboard_->hold(keys, 0); }

    // Asks the probe `command` (maybe with a document's number) until its
    // answer is `wanted` (once every key sent before has been handled), at
    // most for ms.
    bool answers(const std::string& command, const std::string& wanted, int ms = stepWithinMs)
    {
        const std::string word = command.substr(0, command.find(' '));
        const QDeadlineTimer until(ms);
        do {
            if (keyboard_->answersPing(window_, stepWithinMs) && said_.ask(command.c_str(), word) == wanted)
                return true;
            QThread::msleep(50);
        } while (!until.hasExpired());
        return false;
    }

    std::optional<std::string> steps() { return said_.ask("steps", "steps"); }

    // The frames of the WAV file on disk, -1 where it cannot be read.
    static int64_t framesOf(const std::filesystem::path& file)
    {
        const MappedFile mapped(file);
        const std::optional<AudioFileContents> saved = AudioFileCodec::readNative(mapped.bytes());
        return saved ? saved->buffer.frameCount() : -1;
    }
};

// Beside the ten-minute file, B: two seconds of a ramp, which a reverse changes.
class KeyPressUnderXBesideAnother : public KeyPressUnderX {
protected:
    std::vector<std::filesystem::path> writeOtherFiles() override
    {
        SampleVector ramp(2 * 8000);
        for (std::size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = float(i) / float(ramp.size());
        return {files_.writeWav("b.wav", AudioEditorBuffer(std::move(ramp), 1, 8000))};
    }
};

std::string bytesOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
    const std::optional<std::string> done = editDone();
    ASSERT_TRUE(done) << "Pitch/Time was not installed";
    int64_t frames = 0;
    std::istringstream(*done) >> frames;

    ASSERT_TRUE(answers("edited", "0")) << "the Ctrl+S pressed during Pitch/Time did not save";
    EXPECT_EQ(said_.ask("modified", "modified"), std::string("0")) << "the title still marks the file changed";
    EXPECT_EQ(framesOf(file_), frames) << "the file on disk is not the audio with Pitch/Time";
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
    ASSERT_TRUE(editDone()) << "Pitch/Time was not installed";
    EXPECT_TRUE(answers("panel", "1")) << "the Ctrl+O pressed during Pitch/Time opened no panel";
}

// Pitch/Time runs in A; Shift+R and Ctrl+S are pressed in A meanwhile, then B
// (reversed, not saved) comes forward: once the edit is in, the keys run in
// A, as had they been read before B came forward. A is reversed and saved;
// B and its file are as they were.
TEST_F(KeyPressUnderXBesideAnother, KeysPressedInAWindowDuringItsWorkRunThereThoughAnotherCameForward)
{
    const std::filesystem::path b = otherFiles_.front();
    const xcb_window_t bWindow = otherWindows_.front();
    ASSERT_EQ(said_.ask("select 1", "selected"), std::string());
    ASSERT_TRUE(said_.ask("reverse 1", "working"));
    editor_->write("go\n");
    ASSERT_TRUE(editDone());
    ASSERT_TRUE(answers("edited 1", "1"));
    const std::optional<std::string> bShown = said_.ask("hash 1", "hash");
    const std::string bOnDisk = bytesOf(b);
    const std::optional<std::string> aSteps = steps();
    ASSERT_TRUE(bShown && aSteps);

    ASSERT_TRUE(said_.ask("edit", "working")) << "Pitch/Time did not start";
    tap({shiftKey, rKey});
    tap({controlKey, sKey});
    ASSERT_TRUE(keyboard_->answersPing(window_, stepWithinMs));
    ASSERT_TRUE(keyboard_->focus(bWindow)) << "B did not get the focus";
    // B's window has seen its focus come before the edit ends.
    ASSERT_TRUE(keyboard_->answersPing(bWindow, stepWithinMs));
    editor_->write("go\n");
    const std::optional<std::string> done = editDone();
    ASSERT_TRUE(done) << "Pitch/Time was not installed";
    int64_t stretched = 0;
    std::istringstream(*done) >> stretched;

    EXPECT_TRUE(answers("steps", plus(*aSteps, 2))) << "Shift+R did not reverse A after its Pitch/Time";
    EXPECT_TRUE(answers("edited", "0")) << "Ctrl+S did not save A";
    EXPECT_EQ(framesOf(file_), stretched) << "A's file is not A's audio with Pitch/Time";
    EXPECT_EQ(said_.ask("hash 1", "hash"), bShown) << "B was edited";
    EXPECT_TRUE(answers("edited 1", "1")) << "B was saved";
    EXPECT_EQ(bytesOf(b), bOnDisk) << "B's file was written";
}

// Shift+R pressed while Pitch/Time runs, the focus moved to another program
// with the keys down and released there, the focus back, Shift+R again (while
// the work runs still, or after it): both presses reverse.
TEST_F(KeyPressUnderX, APressAfterTheKeysWereReleasedInAnotherProgramDuringTheWorkRunsToo)
{
    for (const bool secondDuringTheWork : {true, false}) {
        SCOPED_TRACE(secondDuringTheWork ? "pressed again during the work" : "pressed again after it");
        const std::optional<std::string> before = steps();
        ASSERT_TRUE(before);
        ASSERT_TRUE(said_.ask("edit", "working")) << "Pitch/Time did not start";
        keyboard_->press({shiftKey, rKey});
        ASSERT_TRUE(keyboard_->answersPing(window_, stepWithinMs));
        ASSERT_TRUE(keyboard_->focus(keyboard_->ownWindow())) << "the other window did not get the focus";
        keyboard_->release({rKey, shiftKey});
        ASSERT_TRUE(keyboard_->focus(window_)) << "the focus did not come back";
        ASSERT_TRUE(keyboard_->answersPing(window_, stepWithinMs));
        if (secondDuringTheWork)
            tap({shiftKey, rKey});
        ASSERT_TRUE(keyboard_->answersPing(window_, stepWithinMs));
        editor_->write("go\n");
        ASSERT_TRUE(editDone()) << "Pitch/Time was not installed";
        if (!secondDuringTheWork)
            tap({shiftKey, rKey});
        EXPECT_TRUE(answers("steps", plus(*before, 3))) << "not Pitch/Time and a reverse for each press";
    }
}

} // namespace
} // namespace zorv
