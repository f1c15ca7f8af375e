// The document window: its frame (shared, saved, widened, cascaded), its
// theme, its title and edited mark, the drop window it replaces, and the
// Window menu's list of the windows.

#include "app/document/DocumentTestSupport.h"
#include "app/shell/ShellTestSupport.h"

#include "app/shell/DocumentHostingView.h"
#include "app/shell/DocumentWindowController.h"
#include "app/shell/DropRootView.h"
#include "app/shell/DropWindowController.h"
#include "app/shell/NamedWindowFrame.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/observation/NotificationCenter.h"
#include "settings/ThemeStore.h"
#include "support/MainLoop.h"
#include "support/TestScreens.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zorv {
namespace {

class DocumentWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        defaults().remove(DocumentWindowController::frameName);
    }
    void TearDown() override
    {
        windows_.clear();
        test::closeAllWindows();
    }

    static platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

    DocumentWindowController::Services services()
    {
        return {shell_, defaults(), ThemeStore::shared(), platform::NotificationCenter::shared(), {}, {}, {}, {}, {}};
    }

    DocumentWindowController& openWindow(const std::string& name = "take.wav", bool show = true)
    {
        auto document = AudioDocument::create(player_);
        document->read(files_.writeWav(name, test::rampBuffer(4410, 1, 44100)));
        auto window = std::make_unique<DocumentWindowController>(*document, services());
        if (show)
            window->show();
        DocumentWindowController& shown = *window;
        documents_.push_back(document);
        windows_.push_back(std::move(window));
        return shown;
    }

    DropWindowController& showDropWindow()
    {
        return DropWindowController::show(
            {shell_, defaults(), ThemeStore::shared(), platform::NotificationCenter::shared(), {}});
    }

    QTemporaryDir folder_;
    test::TestFolder files_;
    test::RecordingPlayer player_;
    test::RecordingShell shell_;
    std::vector<std::shared_ptr<AudioDocument>> documents_;
    std::vector<std::unique_ptr<DocumentWindowController>> windows_;
};

TEST_F(DocumentWindowTest, AFreshWindowIsCentredAtItsInitialSizeAndNamedAfterItsFile)
{
    DocumentWindowController& window = openWindow("kick.wav");
    EXPECT_EQ(window.size(), QSize(1200, 620));
    const QRect screen = window.screen()->availableGeometry();
    // (The offscreen platform offsets a shown window by its pretend frame.)
    EXPECT_LE((window.geometry().center() - screen.center()).manhattanLength(), 4);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("kick.wav[*]"));
    EXPECT_FALSE(window.isWindowModified());
    window.editedChanged(true);
    EXPECT_TRUE(window.isWindowModified());
}

// Opening is no move of the user's: windows opened and closed where they
// were placed leave nothing saved, and with nothing saved the next window
// starts centred too and moves off the first.
TEST_F(DocumentWindowTest, WindowsOpenedWhereTheyArePlacedSaveNoFrame)
{
    DocumentWindowController& first = openWindow();
    DocumentWindowController& second = openWindow("b.wav");
    QCoreApplication::processEvents();
    EXPECT_EQ(second.geometry().topLeft() - first.geometry().topLeft(), QPoint(24, 24));
    EXPECT_EQ(second.frameGeometry().topLeft() - first.frameGeometry().topLeft(), QPoint(24, 24));
    first.close();
    second.close();
    EXPECT_FALSE(NamedWindowFrame::saved(DocumentWindowController::frameName, defaults()));
}

TEST_F(DocumentWindowTest, TheSavedFrameComesBackWidenedToTheMinimumWidth)
{
    struct Case {
        QRect saved;
        QRect expected;
    };
    const Case cases[] = {
        {QRect(100, 80, 900, 500), QRect(100, 80, 900, 500)},
        {QRect(100, 80, 700, 500), QRect(100, 80, 760, 500)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved.width());
        defaults().set(DocumentWindowController::frameName,
                       platform::DefaultsValue::Array{c.saved.x(), c.saved.y(), c.saved.width(), c.saved.height()});
        DocumentWindowController& window = openWindow();
        EXPECT_EQ(window.geometry(), c.expected);
        windows_.clear();
    }
}

TEST_F(DocumentWindowTest, UnusableSavedFramesAreIgnored)
{
    const platform::DefaultsValue::Array broken[] = {
        {1, 2, 3},
        {10, 10, 0, 400},
        {10, 10, "wide", 400},
        {10, 10, 1e300, 400},
    };
    for (const auto& value : broken) {
        defaults().set(DocumentWindowController::frameName, value);
        EXPECT_FALSE(NamedWindowFrame::saved(DocumentWindowController::frameName, defaults()));
    }
}

TEST_F(DocumentWindowTest, MovingAWindowSavesTheSharedFrameForTheNextWindow)
{
    DocumentWindowController& first = openWindow();
    first.setGeometry(150, 120, 1000, 560);
    ASSERT_TRUE(test::runMainLoopUntil(
        [] { return NamedWindowFrame::saved(DocumentWindowController::frameName, defaults()).has_value(); }, 2000));
    EXPECT_EQ(*NamedWindowFrame::saved(DocumentWindowController::frameName, defaults()), QRect(150, 120, 1000, 560));

    // The next window starts there and moves off the first one, placed
    // before it is shown.
    DocumentWindowController& second = openWindow("b.wav", false);
    EXPECT_EQ(second.geometry(), QRect(174, 144, 1000, 560));
    second.show();
    DocumentWindowController& third = openWindow("c.wav", false);
    EXPECT_EQ(third.geometry(), QRect(198, 168, 1000, 560));
}

TEST_F(DocumentWindowTest, CascadingStopsAtFourPixelsAndAfterTwentyMoves)
{
    DocumentWindowController& first = openWindow();
    first.setGeometry(200, 200, 900, 500);
    DocumentWindowController& near = openWindow("b.wav");
    near.setGeometry(204, 204, 900, 500);
    near.cascade();
    EXPECT_EQ(near.geometry().topLeft(), QPoint(204, 204)) << "exactly 4 pixels away is not on top";

    near.setGeometry(203, 197, 900, 500);
    near.cascade();
    EXPECT_EQ(near.geometry().topLeft(), QPoint(227, 221));

    // A stack of 21 windows 24 apart: the newest moves 20 times and stops.
    for (int i = 1; i <= 21; ++i)
        openWindow("s" + std::to_string(i) + ".wav").setGeometry(200 + 24 * i, 200 + 24 * i, 900, 500);
    DocumentWindowController& last = openWindow("last.wav");
    last.setGeometry(200, 200, 900, 500);
    last.cascade();
    EXPECT_EQ(last.geometry().topLeft(), QPoint(200 + 24 * 20, 200 + 24 * 20));
}

// Where the desktop draws a frame (the offscreen platform pretends one), the
// cascade moves content rectangles: each window lands 24 right and 24 down
// of the previous one once shown, not 24 plus the frame's edges.
TEST_F(DocumentWindowTest, ShownWindowsCascadeByTwentyFourWithTheirFrames)
{
    // Room for two steps to the right of the first window, not for three.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const int left = screen.right() + 1 - 760 - 40;
    defaults().set(DocumentWindowController::frameName, platform::DefaultsValue::Array{left, 40, 760, 380});
    DocumentWindowController& first = openWindow();
    DocumentWindowController& second = openWindow("b.wav");
    QCoreApplication::processEvents();
    ASSERT_NE(first.frameGeometry(), first.geometry()) << "the platform gives no frame to test with";
    EXPECT_EQ(first.geometry().topLeft(), QPoint(left, 40));
    EXPECT_EQ(second.geometry().topLeft() - first.geometry().topLeft(), QPoint(24, 24));
    EXPECT_EQ(second.frameGeometry().topLeft() - first.frameGeometry().topLeft(), QPoint(24, 24));

    // The next step would take the window, at its minimum width, past the
    // screen's right edge: the third starts again with its frame at the
    // available area's left edge, one step further down.
    DocumentWindowController& third = openWindow("c.wav");
    QCoreApplication::processEvents();
    EXPECT_EQ(third.frameGeometry().left(), third.screen()->availableGeometry().left());
    EXPECT_EQ(third.geometry().top(), 40 + 2 * 24);
}

TEST_F(DocumentWindowTest, ACascadeStepStaysOnTheAvailableArea)
{
    const QRect area(0, 0, 800, 800);
    const QSize minimum(760, 380);
    const QMargins frame(1, 20, 1, 1); // a title bar 20 high, thin edges
    struct Case {
        const char* what;
        QRect window;
        std::optional<QRect> available;
        QRect expected;
    };
    const Case cases[] = {
        {"room to the right and below", QRect(10, 40, 760, 380), area, QRect(34, 64, 760, 380)},
        {"last step that fits exactly", QRect(15, 395, 760, 380), area, QRect(39, 419, 760, 380)},
        {"filling the area: 24 narrower and lower", QRect(1, 20, 798, 779), area, QRect(25, 44, 774, 755)},
        {"at the right edge: only narrower", QRect(9, 40, 790, 400), area, QRect(33, 64, 766, 400)},
        {"narrower only down to the minimum", QRect(10, 40, 775, 380), area, QRect(34, 64, 760, 380)},
        {"right edge passed at the minimum width", QRect(16, 40, 760, 380), area, QRect(1, 64, 760, 380)},
        {"bottom edge passed at the minimum height", QRect(10, 396, 760, 380), area, QRect(34, 20, 760, 380)},
        {"lower than the minimum: never taller", QRect(10, 480, 760, 300), area, QRect(34, 20, 760, 300)},
        {"area below a top panel", QRect(10, 396, 760, 380), QRect(0, 30, 800, 770), QRect(34, 50, 760, 380)},
        {"larger than the area: cascades on", QRect(10, 40, 900, 500), QRect(0, 0, 800, 400),
         QRect(34, 64, 900, 500)},
        {"no screen", QRect(700, 700, 760, 380), std::nullopt, QRect(724, 724, 760, 380)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DocumentWindowController::cascadeStep(c.window, minimum, frame, c.available), c.expected) << c.what;
}

// A 1366 × 768 notebook at scale 1.25 with the saved frame filling its screen:
// each new window lands 24 right and 24 down of the one before and gives up
// 24 of its width and height to stay on the screen, never going below its
// minimum size; no window opens over another.
TEST_F(DocumentWindowTest, WindowsOnAFilledNotebookScreenGiveUpTheStepInsteadOfCoveringEachOther)
{
    const QRect notebook = test::notebookScreen;
    defaults().set(DocumentWindowController::frameName,
                   platform::DefaultsValue::Array{notebook.x(), notebook.y(), notebook.width(), notebook.height()});
    const QSize minimum(760, 380);
    std::vector<DocumentWindowController*> opened;
    for (int i = 0; i < 12; ++i) {
        opened.push_back(&openWindow("w" + std::to_string(i) + ".wav"));
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(opened.front()->frameGeometry(), notebook) << "the first window fills the screen";
    for (std::size_t i = 0; i < opened.size(); ++i) {
        SCOPED_TRACE(i);
        const QRect frame = opened[i]->geometry();
        EXPECT_TRUE(notebook.contains(opened[i]->frameGeometry()));
        EXPECT_GE(frame.width(), minimum.width());
        EXPECT_GE(frame.height(), minimum.height());
        for (std::size_t j = 0; j < i; ++j) {
            const QPoint apart = frame.topLeft() - opened[j]->geometry().topLeft();
            EXPECT_TRUE(std::abs(apart.x()) >= 4 || std::abs(apart.y()) >= 4) << "over window " << j;
        }
        if (i == 0)
            continue;
        // While the screen leaves room for the step, each window is the one
        // before it moved by the step and made as much smaller.
        const QRect before = opened[i - 1]->geometry();
        if (before.height() - 24 >= minimum.height()) {
            EXPECT_EQ(frame, QRect(before.topLeft() + QPoint(24, 24), before.size() - QSize(24, 24)));
        }
    }
}

// Files opened together on the notebook screen: the windows come faster than
// the window manager shows and frames them, so a window is placed while the
// ones before it are not shown yet, or shown without their frames, and each
// is moved inside the screen once its frame comes. Whatever the order, no
// two windows of the burst end up at one place, and while the screen has
// room for them the windows are whole steps apart, each one's title bar in
// sight above the next.
TEST_F(DocumentWindowTest, WindowsOpenedTogetherOnTheNotebookScreenEachTakeAPlaceOfTheirOwn)
{
    const QRect notebook = test::notebookScreen;
    struct Case {
        const char* what;
        int count;
        // Which windows are shown (and framed) as soon as they are made; the
        // others only once all are made.
        std::function<bool(int)> shownAtOnce;
    };
    const Case cases[] = {
        {"5, none shown before the last is made", 5, [](int) { return false; }},
        {"8, the first framed, the others shown late", 8, [](int i) { return i == 0; }},
        {"15, every other one shown late", 15, [](int i) { return i % 2 == 1; }},
        {"5, the first framed after the others", 5, [](int i) { return i > 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        windows_.clear();
        test::closeAllWindows();
        defaults().set(DocumentWindowController::frameName,
                       platform::DefaultsValue::Array{notebook.x(), notebook.y(), notebook.width(), notebook.height()});
        std::vector<DocumentWindowController*> burst;
        for (int i = 0; i < c.count; ++i) {
            burst.push_back(&openWindow("w" + std::to_string(i) + ".wav", c.shownAtOnce(i)));
            if (c.shownAtOnce(i))
                test::settleEvents();
        }
        for (DocumentWindowController* window : burst)
            window->show();
        test::settleEvents();
        for (std::size_t i = 0; i < burst.size(); ++i) {
            const QRect frame = burst[i]->geometry();
            EXPECT_TRUE(notebook.contains(burst[i]->frameGeometry())) << "window " << i;
            for (std::size_t j = 0; j < i; ++j) {
                const QPoint apart = frame.topLeft() - burst[j]->geometry().topLeft();
                EXPECT_TRUE(std::abs(apart.x()) >= 4 || std::abs(apart.y()) >= 4)
                    << "window " << i << " over window " << j << " at " << frame.x() << "," << frame.y();
            }
            // The first steps fit the screen: each is one whole step of the
            // cascade, whatever the window manager's frame moved.
            if (i > 0 && i < 5) {
                EXPECT_EQ(frame.topLeft() - burst[i - 1]->geometry().topLeft(), QPoint(24, 24)) << "window " << i;
            }
        }
    }
}

// While many files open at once, a window may be shown before the window
// manager has framed it (here: a window without a frame): a new window is
// placed with the decorations of one that has its frame, wherever that one
// is in the list, so that it is not moved onto another when its own frame
// comes.
TEST_F(DocumentWindowTest, NewWindowsArePlacedWithTheDecorationsOfAFramedWindow)
{
    DocumentWindowController& framed = openWindow();
    QWidget unframed(nullptr, Qt::FramelessWindowHint);
    unframed.show();
    QCoreApplication::processEvents();
    const QRect inner = framed.geometry();
    const QRect outer = framed.frameGeometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    ASSERT_FALSE(frame.isNull()) << "the platform gives no frame to test with";
    ASSERT_EQ(unframed.frameGeometry(), unframed.geometry());
    EXPECT_EQ(DocumentWindowController::shownDecorations({&unframed, &framed}), frame);
    EXPECT_EQ(DocumentWindowController::shownDecorations({&framed, &unframed}), frame);
    EXPECT_EQ(DocumentWindowController::shownDecorations({&unframed}), QMargins());
}

// The items of the window list, as the menu of `window` shows them.
std::vector<QAction*> windowList(DocumentWindowController& window)
{
    for (QAction* top : window.menuBar()->actions()) {
        if (top->text() != QStringLiteral("Window"))
            continue;
        emit top->menu()->aboutToShow();
        std::vector<QAction*> items;
        const QList<QAction*> all = top->menu()->actions();
        const auto last = std::find_if(all.rbegin(), all.rend(), [](QAction* a) { return a->isSeparator(); });
        for (auto item = last.base(); item != all.end(); ++item)
            items.push_back(*item);
        return items;
    }
    return {};
}

// Seven takes of one name from seven folders and one file of its own name,
// opened in an order that is neither by name nor by folder.
TEST_F(DocumentWindowTest, WindowsAreListedInTheOrderOpenedAndRepeatedNamesShowTheirFolders)
{
    const std::vector<std::pair<std::string, QString>> opened{
        {"session/e/take.wav", "take.wav — e"}, {"session/b/take.wav", "take.wav — b"},
        {"session/g/take.wav", "take.wav — g"}, {"hum.wav", "hum.wav"},
        {"session/a/take.wav", "take.wav — a"}, {"session/f/take.wav", "take.wav — f"},
        {"session/c/take.wav", "take.wav — c"}, {"session/d/take.wav", "take.wav — d"},
    };
    for (const auto& [file, title] : opened) {
        std::filesystem::create_directories(files_.path(file).parent_path());
        openWindow(file);
    }
    for (std::size_t own : {std::size_t{0}, std::size_t{3}, opened.size() - 1}) {
        SCOPED_TRACE(own);
        const std::vector<QAction*> items = windowList(*windows_[own]);
        ASSERT_EQ(items.size(), opened.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i]->text().toStdString(), opened[i].second.toStdString()) << i;
            EXPECT_EQ(items[i]->isChecked(), i == own) << i;
        }
    }
    // An item brings its own window forward.
    windowList(*windows_[0])[4]->trigger();
    EXPECT_TRUE(test::runMainLoopUntil([&] { return windows_[4]->isActiveWindow(); }));
}

TEST_F(DocumentWindowTest, WindowsTakeTheThemeAndFollowItsChanges)
{
    DocumentWindowController& window = openWindow();
    DropWindowController& drop = showDropWindow();
    ThemeStore& themes = ThemeStore::shared();
    const std::string before = themes.selectedID();
    for (const auto id : {ThemeStore::lightID, ThemeStore::darkID}) {
        themes.setSelectedID(std::string(id));
        const QColor expected = themes.topbarBackground();
        EXPECT_EQ(window.palette().color(QPalette::Window), expected) << id;
        EXPECT_EQ(drop.palette().color(QPalette::Window), expected) << id;
        const bool dark = themes.appearance() == ThemeStore::Appearance::dark;
        EXPECT_EQ(window.palette().color(QPalette::WindowText).lightness() > 128, dark) << id;
    }
    themes.setSelectedID(before);
}

TEST_F(DocumentWindowTest, TheDropWindowIsOneWindowThatTheFirstDocumentWindowCloses)
{
    DropWindowController& drop = showDropWindow();
    EXPECT_EQ(&showDropWindow(), &drop);
    EXPECT_EQ(drop.windowTitle(), QStringLiteral("Zorv Audio Editor"));
    EXPECT_EQ(drop.rootView().openButton().toolTip(), QStringLiteral("Choose a file (Ctrl+O)"));
    drop.rootView().openButton().click();
    EXPECT_EQ(shell_.openPanels, 1);

    openWindow();
    EXPECT_EQ(DropWindowController::current(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(DocumentWindowTest, TheDropWindowOpensWhereTheLastWindowWas)
{
    defaults().set(DocumentWindowController::frameName, platform::DefaultsValue::Array{300, 200, 900, 450});
    DropWindowController& drop = showDropWindow();
    EXPECT_EQ(drop.geometry(), QRect(300, 200, 900, 450));
}

// A frame saved on a monitor since unplugged: the document window and the
// drop window come back at the default place (centred), while a frame that
// still overlaps a screen keeps its size and is moved wholly onto it.
TEST_F(DocumentWindowTest, AFrameOffEveryScreenComesBackAtTheDefaultPlace)
{
    const QRect screen = test::largeScreen;
    struct Case {
        const char* what;
        QRect saved;
        std::optional<QPoint> topLeft; // where it stays, if it stays where it was
    };
    const Case cases[] = {
        {"on the screen", QRect(40, 30, 760, 400), QPoint(40, 30)},
        {"partly off its right and bottom edges", QRect(1500, 1000, 760, 400), std::nullopt},
        {"right of every screen", QRect(test::smallScreen.right() + 200, 100, 900, 450), std::nullopt},
        {"above and left of them", QRect(-2000, -1200, 900, 450), std::nullopt},
    };
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), screen);
    for (const Case& c : cases) {
        defaults().set(DocumentWindowController::frameName,
                       platform::DefaultsValue::Array{c.saved.x(), c.saved.y(), c.saved.width(), c.saved.height()});
        DocumentWindowController& window = openWindow("a.wav", false);
        DropWindowController& drop = showDropWindow();
        QCoreApplication::processEvents();
        for (QWidget* shown : {static_cast<QWidget*>(&window), static_cast<QWidget*>(&drop)}) {
            EXPECT_TRUE(screen.contains(shown->frameGeometry())) << c.what;
            if (!screen.intersects(c.saved)) {
                EXPECT_LE((shown->geometry().center() - screen.center()).manhattanLength(), 4) << c.what;
                continue;
            }
            EXPECT_EQ(shown->size(), c.saved.size()) << c.what;
            if (c.topLeft) {
                EXPECT_EQ(shown->geometry().topLeft(), *c.topLeft) << c.what;
            }
        }
        drop.close();
        windows_.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A 1600 × 1000 display at scale 2 is an 800 × 500 screen: a document window
// or the drop window opened on it is no larger than the screen and lies
// wholly on it, title bar included. The frame the person chose stays saved,
// and on a screen large enough the window comes back at that size.
TEST_F(DocumentWindowTest, WindowsOnASmallScreenFitItAndLeaveTheSavedFrameAlone)
{
    const QRect small = test::smallScreen;
    const QRect chosen(small.x() - 398, small.y() - 40, 1200, 620);
    const platform::DefaultsValue::Array savedValue{chosen.x(), chosen.y(), chosen.width(), chosen.height()};
    defaults().set(DocumentWindowController::frameName, savedValue);

    DropWindowController& drop = showDropWindow();
    QCoreApplication::processEvents();
    ASSERT_NE(drop.frameGeometry(), drop.geometry()) << "the platform gives no frame to test with";
    EXPECT_EQ(drop.frameGeometry(), small) << "as large as the screen and on it";
    // The first document window closes the drop window; a second one
    // cascades within the screen.
    DocumentWindowController& first = openWindow();
    DocumentWindowController& second = openWindow("b.wav");
    QCoreApplication::processEvents();
    EXPECT_EQ(first.frameGeometry(), small);
    EXPECT_TRUE(small.contains(second.frameGeometry()));
    // Whatever a window still has to write is written as it closes.
    first.close();
    second.close();
    EXPECT_EQ(NamedWindowFrame::saved(DocumentWindowController::frameName, defaults()), chosen);

    // The same frame saved where it fits, on the large screen.
    const QRect roomy(300, 200, 1200, 620);
    defaults().set(DocumentWindowController::frameName,
                   platform::DefaultsValue::Array{roomy.x(), roomy.y(), roomy.width(), roomy.height()});
    EXPECT_EQ(openWindow("c.wav").geometry(), roomy);
}

} // namespace
} // namespace zorv
