// A long edit on a real X display with a window manager, watched from
// another X client as a desktop watches it: the window answers the
// desktop's ping (_NET_WM_PING) while the edit runs, shows the busy pointer,
// and a Ctrl+Z pressed meanwhile undoes nothing before the edit is
// installed, and undoes the edit after. Skipped where Xvfb or openbox is
// missing.

#include "app/document/DocumentTestSupport.h"
#include "audio/codec/AudioFileCodec.h"
#include "audio/codec/MappedFile.h"
#include "dsp/ops/AudioEditorOps.h"
#include "dsp/stretch/AudioEditorOpsStretch.h"
#include "support/ChildProcess.h"
#include "support/DesktopClient.h"
#include "support/MainLoop.h"
#include "support/ProbeLines.h"
#include "support/SanitizedXClient.h"
#include "support/XDisplay.h"
#include "support/probe/SampleHash.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

#include <xcb/xcb.h>

#include <optional>
#include <sstream>
#include <string>

namespace zorv {
namespace {

TEST(LongEditUnderX, TheWindowAnswersTheDesktopAndTakesAKeyPressedWhileItsEditRunsAfterIt)
{
    test::XDisplay display(test::XDisplay::managed);
    if (!display.started())
        GTEST_SKIP() << display.whyNot();
    test::DesktopClient desktop(display.name());
    ASSERT_TRUE(desktop.connected());

    test::TestFolder files;
    const auto file = files.writeWav("take.wav", test::rampBuffer(3 * 44100, 2, 44100));
    test::ChildProcess editor;
    test::startXClient(*editor, display, QStringLiteral(ZORV_LONG_EDIT_PROBE), {QString::fromStdString(file.string())});
    test::ProbeLines said(*editor, test::mustHappenWithinMs);
    const std::optional<std::string> shown = said.take("window");
    ASSERT_TRUE(shown) << "the probe's window was not shown";
    const auto window = xcb_window_t(std::stoul(*shown));

    // Idle, it answers: the ping is one a window can answer.
    ASSERT_TRUE(desktop.answersPing(window, test::mustHappenWithinMs)) << "no answer even from the idle window";

    const MappedFile mapped(file);
    const std::optional<AudioFileContents> original = AudioFileCodec::readNative(mapped.bytes());
    ASSERT_TRUE(original);
    const FrameRange all{0, original->buffer.frameCount()};
    // Selecting is a step of the undo history: a Ctrl+Z taken before an
    // edit is installed undoes it, which shows in the steps.
    ASSERT_TRUE(said.ask("select", "selected"));
    const std::optional<std::string> selected = said.ask("steps", "steps");
    ASSERT_TRUE(selected);
    const size_t base = std::stoul(*selected);
    // Pitch/Time, in its dialog, then Reverse, with no dialog around it.
    struct HeldEdit {
        const char* command;
        AudioEditorBuffer alone;
    };
    const HeldEdit edits[] = {
        {"edit", AudioEditorOps::cleanStretched(original->buffer, all, 90, 0, 0)},
        {"reverse", AudioEditorOps::reversed(original->buffer, all)},
    };
    for (const HeldEdit& edit : edits) {
        SCOPED_TRACE(edit.command);
        ASSERT_TRUE(said.ask(edit.command, "working")) << "the edit did not start";
        // The edit is held on its thread now: the window's thread waits for it.
        desktop.sendCtrlZ(window);
        // Asked after the key, so answered after the window's thread saw it;
        // answered before the edit is let go, so while it runs: by that
        // order, not by how soon. A window whose thread waits for the edit
        // answers only after "go".
        EXPECT_TRUE(desktop.answersPing(window, test::mustHappenWithinMs)) << "no answer to the ping while the edit runs";
        editor->write("go\n");
        const std::optional<std::string> done = said.take("done");
        ASSERT_TRUE(done) << "the edit was not installed";
        EXPECT_EQ(said.take("pointer"), std::to_string(int(Qt::WaitCursor))) << "no busy pointer while the edit ran";
        int64_t frames = 0;
        size_t steps = 0;
        std::string hash;
        std::istringstream(*done) >> frames >> steps >> hash;
        EXPECT_EQ(frames, edit.alone.frameCount());
        EXPECT_EQ(hash, test::sampleHash(edit.alone.samples())) << "not the audio of the same edit with no input around";
        EXPECT_EQ(steps, base + 1) << "the Ctrl+Z pressed during the edit was acted on before it was installed";

        // The key the window's thread kept is handled by the time it answers
        // a later ping: it undid the edit.
        ASSERT_TRUE(desktop.answersPing(window, test::mustHappenWithinMs));
        EXPECT_EQ(said.ask("steps", "steps"), std::to_string(base)) << "the Ctrl+Z pressed during the edit did not undo it after";
        EXPECT_EQ(said.ask("hash", "hash"), std::to_string(base) + " " + test::sampleHash(original->buffer.samples()));
    }

    editor->write("quit\n");
    ASSERT_TRUE(editor->waitForFinished(test::mustHappenWithinMs)) << "the probe did not quit";
    EXPECT_EQ(editor->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(editor->exitCode(), 0);
}

} // namespace
} // namespace zorv
