// The menu bar as built from the commands' rows: every menu's items in order,
// each command once, the literal titles, and the application's own items
// working in a window without a document.
#include "app/shell/ShellTestSupport.h"

#include "app/shell/MainMenu.h"
#include "settings/EditorCommand.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <map>
#include <string>
#include <vector>

namespace zorv {
namespace {

// A menu's items: a command's item by its raw value, a separator as "-",
// any other item by its text.
std::vector<std::string> itemsOf(const QMenu& menu)
{
    std::vector<std::string> items;
    for (const QAction* action : menu.actions()) {
        // The data is tested before the text, so a command's entry stays the same when its title
        // changes. An item without data, such as Open Recent or Minimize, falls through to its
        // visible text.
        if (action->isSeparator())
            items.emplace_back("-");
        else if (const QString raw = action->data().toString(); !raw.isEmpty())
            items.push_back(raw.toStdString());
        else
            items.push_back(action->text().toStdString());
    }
    return items;
}

// Finds a command's item by the raw value kept in its data and returns the first match, or null
// when there is none. It looks only at the items directly in each top-level menu, not inside
// submenus. Each entry of the bar must have a menu, because menu() is followed directly.
QAction* item(QMenuBar& bar, const char* rawValue)
{
    for (QAction* top : bar.actions())
        for (QAction* action : top->menu()->actions())
            if (action->data().toString() == QString::fromUtf8(rawValue))
                return action;
    return nullptr;
}

class MainMenuTest : public ::testing::Test {
protected:
    // The last argument yields null, so every test here runs with a window that has no document.
    void SetUp() override { MainMenu::build(*window.menuBar(), window, shell, [] { return nullptr; }); }

    // Declared before the window so that it is destroyed after it: the menu bar and its actions,
    // built with this shell, go first.
    test::RecordingShell shell;
    QMainWindow window;
};

TEST_F(MainMenuTest, EveryMenuHoldsItsItemsInOrderAndEachCommandOnce)
{
    // Entries are written the way itemsOf() returns them, so "open" is a raw value while "Open
    // Recent" is a title. Moving an item or a separator in a menu means moving it here too.
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected{
        {"Zorv Audio Editor",
         {"About Zorv Audio Editor", "-", "Settings…", "-", "Quit Zorv Audio Editor"}},
        {"File", {"open", "Open Recent", "-", "close", "save", "saveAs", "saveSelection", "saveSlices", "revert"}},
        {"Edit", {"undo", "redo", "-", "cut", "copy", "paste", "delete", "selectAll", "selectNone"}},
        {"Transport", {"playStop", "loop", "playSliceUnderMouse", "playLoopJoint", "-", "goToStart", "goToEnd"}},
        {"Audio",
         {"gain", "normalize", "-", "fadeIn", "fadeOut", "silence", "reverse", "-", "trim", "mono", "stereo",
          "timeStretch", "-", "findLoop", "applyLoopCrossfade", "-", "spectralSwapBrush", "spectralClear",
          "spectralReset"}},
        {"View",
         {"zoomIn", "zoomOut", "zoomFit", "zoomSelection", "-", "verticalZoomIn", "verticalZoomOut",
          "verticalZoomReset", "-", "toggleTimeUnit", "followPlayhead", "-", "slicer", "editLoop", "spectral", "eq",
          "-", "Enter Full Screen"}},
        {"Window", {"Minimize", "Zoom", "-", "Bring All to Front"}},
        {"Help", {"Keyboard Shortcuts…"}},
    };
    const QList<QAction*> menus = window.menuBar()->actions();
    // This has to stop the test on a mismatch, since the loop below indexes the menus by the
    // positions of the expected list.
    ASSERT_EQ(menus.size(), qsizetype(expected.size()));
    std::map<std::string, int> commandItems;
    for (std::size_t m = 0; m < expected.size(); ++m) {
        const auto& [title, items] = expected[m];
        SCOPED_TRACE(title);
        EXPECT_EQ(menus[qsizetype(m)]->text().toStdString(), title);
        EXPECT_EQ(itemsOf(*menus[qsizetype(m)]->menu()), items);
        for (const std::string& entry : itemsOf(*menus[qsizetype(m)]->menu()))
            if (EditorCommand::fromRawValue(entry))
                ++commandItems[entry];
    }
    // Looking up a command that was never counted gives 0, so this catches a command missing from
    // all the menus as well as one that appears twice, for example a new command that has no item
    // yet.
    for (EditorCommand command : EditorCommand::allCases())
        EXPECT_EQ(commandItems[std::string(command.rawValue())], 1) << command.rawValue();
}

// Items whose titles the menu bar gives as they are, not as the command reads elsewhere.
TEST_F(MainMenuTest, ItemsCarryTheirTitles)
{
    const std::pair<const char*, const char*> titles[] = {
        {"open", "Open…"},
        {"close", "Close"},
        {"save", "Save"},
        {"saveAs", "Save As…"},
        {"saveSelection", "Save Selection As…"},
        {"revert", "Revert to Saved"},
        {"toggleTimeUnit", "Seconds / Samples"},
        {"followPlayhead", "Follows Playhead"},
        {"slicer", "Slicer"},
        {"spectral", "Spectral"},
        {"eq", "EQ"},
    };
    for (const auto& [rawValue, title] : titles) {
        QAction* action = item(*window.menuBar(), rawValue);
        // Stops before the text is read through a null pointer, and names the command that has no
        // item.
        ASSERT_NE(action, nullptr) << rawValue;
        EXPECT_EQ(action->text(), QString::fromUtf8(title)) << rawValue;
    }
}

// Without a document only Open and Close work, and they act on the
// application and the window.
TEST_F(MainMenuTest, WithoutADocumentOpenAndCloseStillWork)
{
    // The window must be visible first, otherwise the last check would pass without Close having
    // done anything.
    window.show();
    // No menu is really opened here, so the signal is sent by hand; whatever a menu updates on
    // opening is then done before the enabled states are read.
    for (QAction* top : window.menuBar()->actions())
        emit top->menu()->aboutToShow();
    for (EditorCommand command : EditorCommand::allCases()) {
        const bool application = command == EditorCommand::open || command == EditorCommand::close;
        EXPECT_EQ(item(*window.menuBar(), std::string(command.rawValue()).c_str())->isEnabled(), application)
            << command.rawValue();
    }
    item(*window.menuBar(), "open")->trigger();
    EXPECT_EQ(shell.openPanels, 1);
    // Close comes last because it takes the window away.
    item(*window.menuBar(), "close")->trigger();
    EXPECT_FALSE(window.isVisible());
}

} // namespace
} // namespace zorv
