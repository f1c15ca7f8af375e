// Keys held down on a real X display with a window manager, pressed through
// the XTEST extension as a keyboard presses them, so that the X server
// repeats them itself (after 660 ms, 25 times a second): a held Shift+I over
// a selected file fades it in once, in one undo step, while a held zoom-in
// key zooms at every repeat. Skipped where Xvfb or openbox is missing.

#include "app/document/DocumentTestSupport.h"
#include "support/ChildProcess.h"
#include "support/DesktopClient.h"
#include "support/MainLoop.h"
#include "support/ProbeLines.h"
#include "support/SanitizedXClient.h"
#include "support/XDisplay.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

namespace zorv {
namespace {

constexpr uint32_t shiftKey = 0xffe1;   // XK_Shift_L
constexpr uint32_t controlKey = 0xffe3; // XK_Control_L
constexpr uint32_t iKey = 0x69;         // XK_i
constexpr uint32_t oneKey = 0x31;       // XK_1

struct EditorState {
    std::size_t steps = 0;
    double zoom = 0;
    double middle = 0;
};

TEST(HeldKeyUnderX, AHeldFadeInFadesOnceAndAHeldZoomInZoomsAtEveryRepeat)
{
    test::XDisplay display(test::XDisplay::managed);
    if (!display.started())
        GTEST_SKIP() << display.whyNot();
    test::DesktopClient keyboard(display.name());
    ASSERT_TRUE(keyboard.connected());
    if (!keyboard.hasXtest())
        GTEST_SKIP() << "the X server has no XTEST extension";

    // Two seconds at one level: one fade-in leaves the middle sample at
    // sin(pi/4) = 0.707 of it, two at 0.5.
    constexpr float level = 0.5F;
    test::TestFolder files;
    const auto file =
        files.writeWav("take.wav", AudioEditorBuffer(SampleVector(2 * 44100, level), 1, 44100));
    test::ChildProcess editor;
    test::startXClient(*editor, display, QStringLiteral(ZORV_LONG_EDIT_PROBE), {QString::fromStdString(file.string())});
    const QDeadlineTimer deadline(4 * test::mustHappenWithinMs);
    test::ProbeLines said(*editor, deadline);
    const std::optional<std::string> shown = said.take("window");
    ASSERT_TRUE(shown) << "the probe's window was not shown";
    const auto window = xcb_window_t(std::stoul(*shown));
    ASSERT_TRUE(test::runMainLoopUntil([&] { return keyboard.hasFocus(window); })) << "the window has no focus";
    ASSERT_TRUE(said.ask("select", "selected"));
    auto state = [&]() -> std::optional<EditorState> {
        // Every key the server sent is handled by the time the window answers.
        if (!keyboard.answersPing(window, test::mustHappenWithinMs))
            return std::nullopt;
        const std::optional<std::string> line = said.ask("state", "state");
        if (!line)
            return std::nullopt;
        EditorState read;
        std::istringstream(*line) >> read.steps >> read.zoom >> read.middle;
        return read;
    };

    // Selecting is a step of the undo history too.
    const std::optional<EditorState> selected = state();
    ASSERT_TRUE(selected);

    keyboard.hold({shiftKey, iKey}, 1500);
    const std::optional<EditorState> faded = state();
    ASSERT_TRUE(faded);
    EXPECT_EQ(faded->steps, selected->steps + 1) << "the held Shift+I faded in more than once";
    EXPECT_NEAR(faded->middle / level, 0.7071, 0.01) << "not the middle of one fade-in";

    keyboard.hold({controlKey, oneKey}, 1500);
    const std::optional<EditorState> zoomed = state();
    ASSERT_TRUE(zoomed);
    EXPECT_GE(zoomed->zoom, 8.0) << "the held zoom-in key zoomed in once or twice only";
    EXPECT_EQ(zoomed->steps, faded->steps);

    editor->write("quit\n");
    ASSERT_TRUE(editor->waitForFinished(test::mustHappenWithinMs));
    EXPECT_EQ(editor->exitCode(), 0);
}

} // namespace
} // namespace zorv
