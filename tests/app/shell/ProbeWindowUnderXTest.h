#pragma once

// A test fixture showing the long-edit probe's window on an X display of the
// test's own, managed by openbox, with its file selected and the keyboard's
// focus (other files' windows beside it where the test has them), and a
// keyboard that presses keys in it through XTEST. Skipped where
// Xvfb, openbox or XTEST is missing.

#include "app/document/DocumentTestSupport.h"
#include "support/ChildProcess.h"
#include "support/DesktopClient.h"
#include "support/MainLoop.h"
#include "support/ProbeLines.h"
#include "support/SanitizedXClient.h"
#include "support/XDisplay.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <xcb/xcb.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zorv::test {

class ProbeWindowUnderXTest : public ::testing::Test {
protected:
    // The keys pressed, as X key symbols.
    static constexpr uint32_t shiftKey = 0xffe1;   // XK_Shift_L
    static constexpr uint32_t controlKey = 0xffe3; // XK_Control_L
    static constexpr uint32_t f10Key = 0xffc7;     // XK_F10
    static constexpr uint32_t rightKey = 0xff53;   // XK_Right
    static constexpr uint32_t oneKey = 0x31;       // XK_1
    static constexpr uint32_t iKey = 0x69;         // XK_i
    static constexpr uint32_t oKey = 0x6f;         // XK_o
    static constexpr uint32_t rKey = 0x72;         // XK_r
    static constexpr uint32_t sKey = 0x73;         // XK_s

    // The probe opens its files and shows their windows within this, or
    // ends: its start is the longest step.
    static constexpr int windowsShownWithinMs = 120000;

    // Each line of the probe's is waited for at most stepWithinMs from when
    // it is asked for (a step of its own); it is given quitWithinMs to end
    // once asked to.
    ProbeWindowUnderXTest(int stepWithinMs, int quitWithinMs)
        : said_(*editor_, stepWithinMs)
        , quitWithinMs_(quitWithinMs)
    {
    }

    // Writes the file the probe opens, in files_, and returns its path.
    virtual std::filesystem::path writeFile() = 0;
    // Writes the files it opens besides, each in a window of its own.
    virtual std::vector<std::filesystem::path> writeOtherFiles() { return {}; }

    void SetUp() override
    {
        if (!display_.started())
            GTEST_SKIP() << display_.whyNot();
        keyboard_.emplace(display_.name());
        ASSERT_TRUE(keyboard_->connected());
        if (!keyboard_->hasXtest())
            GTEST_SKIP() << "the X server has no XTEST extension";
        file_ = writeFile();
        otherFiles_ = writeOtherFiles();
        QStringList arguments{QString::fromStdString(file_.string())};
        for (const std::filesystem::path& other : otherFiles_)
            arguments << QString::fromStdString(other.string());
        startXClient(*editor_, display_, QStringLiteral(ZORV_LONG_EDIT_PROBE), arguments);
        const std::optional<std::string> shown = said_.take("window", windowsShownWithinMs);
        ASSERT_TRUE(shown) << "the probe's window was not shown";
        window_ = xcb_window_t(std::stoul(*shown));
        for (std::size_t other = 0; other < otherFiles_.size(); ++other) {
            const std::optional<std::string> besides = said_.take("window", windowsShownWithinMs);
            ASSERT_TRUE(besides) << "the probe's window of " << otherFiles_[other] << " was not shown";
            otherWindows_.push_back(xcb_window_t(std::stoul(*besides)));
        }
        // Shown after it, another window may have taken the focus.
        if (!otherWindows_.empty()) {
            ASSERT_TRUE(keyboard_->focus(window_));
        }
        ASSERT_TRUE(runMainLoopUntil([&] { return keyboard_->hasFocus(window_); })) << "the window has no focus";
        ASSERT_TRUE(said_.ask("select", "selected"));
    }
    void TearDown() override
    {
        if (editor_->state() == QProcess::NotRunning)
            return;
        editor_->write("quit\n");
        ASSERT_TRUE(editor_->waitForFinished(quitWithinMs_));
        EXPECT_EQ(editor_->exitCode(), 0);
    }

    XDisplay display_{XDisplay::managed};
    std::optional<DesktopClient> keyboard_;
    TestFolder files_;
    std::filesystem::path file_;
    std::vector<std::filesystem::path> otherFiles_;
    std::vector<xcb_window_t> otherWindows_;
    ChildProcess editor_;
    ProbeLines said_;
    xcb_window_t window_ = XCB_WINDOW_NONE;

private:
    int quitWithinMs_;
};

} // namespace zorv::test
