// Keys tapped on a real X display with a window manager, through XTEST as a
// keyboard taps them, over a ten-minute file whose edits and saves run as
// long work: the key's release comes while the work runs, or while the save
// panel has the keyboard, and the next press of the key still runs its
// command. Skipped where Xvfb or openbox is missing.

#include "app/document/DocumentTestSupport.h"
#include "audio/codec/AudioFileCodec.h"
#include "audio/codec/MappedFile.h"
#include "support/ChildProcess.h"
#include "support/DesktopClient.h"
#include "support/MainLoop.h"
#include "support/ProbeLines.h"
#include "support/SanitizedXClient.h"
#include "support/XDisplay.h"
#include "support/probe/SampleHash.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QThread>

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zorv {
namespace {

constexpr uint32_t shiftKey = 0xffe1;   // XK_Shift_L
constexpr uint32_t controlKey = 0xffe3; // XK_Control_L
constexpr uint32_t rKey = 0x72;         // XK_r
constexpr uint32_t sKey = 0x73;         // XK_s

// How long a step over the ten-minute file may take under the sanitizers.
constexpr int stepWithinMs = 15000;

void putLittleEndian(std::ofstream& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.put(char((value >> (8 * i)) & 0xff));
}

// Ten minutes of 16-bit stereo, written a second at a time: a ramp of
// another pitch in each channel, so that reversing it changes it. At 8 kHz,
// long enough that a tap's release comes while its edit runs, and small
// enough to be edited and saved a few times in a test under the sanitizers.
void writeTenMinutes(const std::filesystem::path& file)
{
    constexpr uint32_t rate = 8000;
    constexpr uint32_t frames = 600 * rate;
    constexpr uint32_t dataBytes = frames * 4;
    std::ofstream out(file, std::ios::binary);
    out.write("RIFF", 4);
    putLittleEndian(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    putLittleEndian(out, 16, 4);
    putLittleEndian(out, 1, 2); // PCM
    putLittleEndian(out, 2, 2);
    putLittleEndian(out, rate, 4);
    putLittleEndian(out, rate * 4, 4);
    putLittleEndian(out, 4, 2);
    putLittleEndian(out, 16, 2);
    out.write("data", 4);
    putLittleEndian(out, dataBytes, 4);
    std::vector<char> second(rate * 4);
    for (uint32_t start = 0; start < frames; start += rate) {
        for (uint32_t i = 0; i < rate; ++i) {
            const uint32_t frame = start + i;
            const auto left = uint16_t(frame * 3);
            const auto right = uint16_t(frame * 7 + 1000);
            second[4 * i] = char(left & 0xff);
            second[4 * i + 1] = char(left >> 8);
            second[4 * i + 2] = char(right & 0xff);
            second[4 * i + 3] = char(right >> 8);
        }
        out.write(second.data(), std::streamsize(second.size()));
    }
    ASSERT_TRUE(out.good()) << "the test file was not written";
}

class KeyPressUnderX : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!display_.started())
            GTEST_SKIP() << display_.whyNot();
        keyboard_.emplace(display_.name());
        ASSERT_TRUE(keyboard_->connected());
        if (!keyboard_->hasXtest())
            GTEST_SKIP() << "the X server has no XTEST extension";
        writeTenMinutes(file_);
        test::startXClient(*editor_, display_, QStringLiteral(ZORV_LONG_EDIT_PROBE),
                           {QString::fromStdString(file_.string())});
        const std::optional<std::string> shown = said_.take("window");
        ASSERT_TRUE(shown) << "the probe's window was not shown";
        window_ = xcb_window_t(std::stoul(*shown));
        ASSERT_TRUE(test::runMainLoopUntil([&] { return keyboard_->hasFocus(window_); })) << "the window has no focus";
        ASSERT_TRUE(said_.ask("select", "selected"));
    }
    void TearDown() override
    {
        if (editor_->state() == QProcess::NotRunning)
            return;
        editor_->write("quit\n");
        EXPECT_TRUE(editor_->waitForFinished(stepWithinMs));
        EXPECT_EQ(editor_->exitCode(), 0);
    }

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

    test::XDisplay display_{test::XDisplay::managed};
    std::optional<test::DesktopClient> keyboard_;
    test::TestFolder files_;
    std::filesystem::path file_ = files_.path("ten minutes.wav");
    test::ChildProcess editor_;
    QDeadlineTimer deadline_{10 * stepWithinMs};
    test::ProbeLines said_{*editor_, deadline_};
    xcb_window_t window_ = XCB_WINDOW_NONE;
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

} // namespace
} // namespace zorv
