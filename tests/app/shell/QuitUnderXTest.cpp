// Quit's questions on a real X display with a window manager, answered from
// the keyboard through XTEST as a person answers them: a second Quit, pressed
// in the other document's window while the quit's question is up, brings
// that one question forward, and Tab, Escape and Return act in it without a
// click. Skipped where Xvfb, openbox or XTEST is missing.

#include "app/shell/ProbeWindowUnderXTest.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace zorv {
namespace {

// How long a step may take under the sanitizers on a busy machine.
constexpr int stepWithinMs = 30000;

class QuitUnderX : public test::ProbeWindowUnderXTest {
protected:
    static constexpr uint32_t qKey = 0x71;      // XK_q
    static constexpr uint32_t wKey = 0x77;      // XK_w
    static constexpr uint32_t tabKey = 0xff09;  // XK_Tab
    static constexpr uint32_t returnKey = 0xff0d; // XK_Return
    static constexpr uint32_t escapeKey = 0xff1b; // XK_Escape

    QuitUnderX()
        : ProbeWindowUnderXTest(stepWithinMs, stepWithinMs)
    {
    }

    std::filesystem::path writeFile() override { return files_.writeWav("a.wav", test::rampBuffer(44100, 2, 44100)); }
    std::vector<std::filesystem::path> writeOtherFiles() override
    {
        return {files_.writeWav("b.wav", test::rampBuffer(44100, 2, 44100))};
    }

    // The documents' windows and files, in the probe's order.
    std::vector<xcb_window_t> windows() const { return {window_, otherWindows_.at(0)}; }
    std::vector<std::filesystem::path> files() const { return {file_, otherFiles_.at(0)}; }

    static std::string contents(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Asks the probe `command` until its answer is `wanted` (once every key
    // sent before was handled), for a step at most; the last answer.
    // Where the windows may be gone (closed by the quit), it asks without
    // the pings: the answer waited for comes only after the keys anyway.
    std::string answerUntil(const std::string& command, const std::function<bool(const std::string&)>& wanted,
                            bool windowsShown = true)
    {
        const std::string word = command.substr(0, command.find(' '));
        std::string last;
        const QDeadlineTimer until(stepWithinMs);
        do {
            if (!windowsShown
                || std::ranges::all_of(windows(), [this](xcb_window_t window) {
                       return keyboard_->answersPing(window, stepWithinMs);
                   }))
                last = said_.ask(command.c_str(), word).value_or("");
            if (wanted(last))
                break;
            QThread::msleep(50);
        } while (!until.hasExpired());
        return last;
    }
    std::string answerOnce(const std::string& command, const std::string& wanted)
    {
        return answerUntil(command, [&](const std::string& answer) { return answer == wanted; });
    }

    // Ctrl+Q pressed in `window`, once it has the keyboard's focus and the
    // editor took it as its active window, as a person sees it before pressing.
    void quitIn(xcb_window_t window)
    {
        ASSERT_TRUE(keyboard_->focus(window));
        ASSERT_EQ(answerOnce("active", std::to_string(window)), std::to_string(window));
        keyboard_->hold({controlKey, qKey}, 0);
    }

    // The document whose window the one question is over, by its place
    // among the windows.
    void askedAbout(std::size_t& asked)
    {
        const std::string over = answerUntil("over", [](const std::string& answer) { return !answer.empty() && answer != "-"; });
        const std::vector<xcb_window_t> all = windows();
        const auto at = std::ranges::find_if(all, [&](xcb_window_t window) { return std::to_string(window) == over; });
        ASSERT_NE(at, all.end()) << "the question is over no document's window: " << over;
        asked = std::size_t(at - all.begin());
    }

    // Quit in a asks about the document opened first, over its window (the
    // files open side by side: either may be); Quit again in the other
    // window is the same quit: its one question comes forward with the
    // keyboard on its default button. `asked` is the document asked about.
    void quitAgainInTheOtherWindow(std::size_t& asked)
    {
        ASSERT_NO_FATAL_FAILURE(quitIn(window_));
        ASSERT_EQ(answerOnce("dialogs", "1 1 Save"), "1 1 Save");
        ASSERT_NO_FATAL_FAILURE(askedAbout(asked));
        ASSERT_NO_FATAL_FAILURE(quitIn(windows().at(1 - asked)));
        EXPECT_EQ(answerOnce("dialogs", "1 1 Save"), "1 1 Save") << "not one question, in front";
    }
};

// Quit asks about one document; Ctrl+W in the other window brings that
// one's question too; Escape there cancels the close (and the quit): the
// question left on screen takes the keyboard, and Return saves its document.
TEST_F(QuitUnderX, TheQuestionLeftOnScreenTakesTheKeyboard)
{
    ASSERT_TRUE(said_.ask("change 0", "changed"));
    ASSERT_TRUE(said_.ask("change 1", "changed"));
    ASSERT_NO_FATAL_FAILURE(quitIn(window_));
    ASSERT_EQ(answerOnce("dialogs", "1 1 Save"), "1 1 Save");
    std::size_t asked = 0;
    ASSERT_NO_FATAL_FAILURE(askedAbout(asked));
    const xcb_window_t other = windows().at(1 - asked);
    ASSERT_TRUE(keyboard_->focus(other));
    ASSERT_EQ(answerOnce("active", std::to_string(other)), std::to_string(other));
    keyboard_->hold({controlKey, wKey}, 0);
    ASSERT_EQ(answerOnce("dialogs", "2 1 Save"), "2 1 Save") << "the close asked nothing";

    keyboard_->hold({escapeKey}, 0);
    EXPECT_EQ(answerOnce("dialogs", "1 1 Save"), "1 1 Save") << "the question left up has not the keyboard";
    keyboard_->hold({returnKey}, 0);
    EXPECT_EQ(answerOnce("edited " + std::to_string(asked), "0"), "0") << "Return did not save the document asked about";
    EXPECT_EQ(said_.ask(("edited " + std::to_string(1 - asked)).c_str(), "edited"), "1");
    EXPECT_EQ(said_.ask("ended", "ended"), "0");
}

TEST_F(QuitUnderX, ASecondQuitBringsTheOneQuestionForwardAndTheKeyboardAnswersIt)
{
    std::vector<std::string> written;
    for (const std::filesystem::path& file : files())
        written.push_back(contents(file));
    ASSERT_TRUE(said_.ask("change 0", "changed"));
    ASSERT_TRUE(said_.ask("change 1", "changed"));

    std::size_t asked = 0;
    ASSERT_NO_FATAL_FAILURE(quitAgainInTheOtherWindow(asked));
    // Tab goes to the next button of the question.
    keyboard_->hold({tabKey}, 0);
    const auto anotherButton = [](const std::string& answer) {
        return answer.starts_with("1 1 ") && answer != "1 1 Save" && answer != "1 1 -";
    };
    const std::string tabbed = answerUntil("dialogs", anotherButton);
    EXPECT_TRUE(anotherButton(tabbed)) << "Tab left the keyboard where it was: " << tabbed;
    // Escape cancels it: the quit with it.
    keyboard_->hold({escapeKey}, 0);
    const std::string escaped = answerUntil("dialogs", [](const std::string& answer) { return answer.starts_with("0 "); });
    EXPECT_TRUE(escaped.starts_with("0 ")) << "Escape left the question up: " << escaped;
    EXPECT_EQ(said_.ask("edited 0", "edited"), "1");
    EXPECT_EQ(said_.ask("edited 1", "edited"), "1");
    EXPECT_EQ(said_.ask("ended", "ended"), "0");

    // Once more, with Return: Save on each question in turn, and the end.
    ASSERT_NO_FATAL_FAILURE(quitAgainInTheOtherWindow(asked));
    keyboard_->hold({returnKey}, 0);
    const std::string first = std::to_string(asked);
    EXPECT_EQ(answerOnce("edited " + first, "0"), "0") << "Return did not save the document asked about";
    EXPECT_EQ(answerOnce("dialogs", "1 1 Save"), "1 1 Save") << "the other document's question is not the one in front";
    keyboard_->hold({returnKey}, 0);
    const std::string ended = answerUntil("ended", [](const std::string& answer) { return answer == "1"; }, false);
    EXPECT_EQ(ended, "1") << "Return on the second question did not end the quit; dialogs "
                          << said_.ask("dialogs", "dialogs").value_or("none");
    for (std::size_t document = 0; document < written.size(); ++document)
        EXPECT_NE(contents(files().at(document)), written.at(document)) << files().at(document) << " was not saved";
}

} // namespace
} // namespace zorv
