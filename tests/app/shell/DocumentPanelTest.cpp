// The loop and equaliser panels over a document window: where they appear,
// what they remember, how they close, their theme and the keyboard.

#include "app/document/DocumentTestSupport.h"
#include "app/shell/ShellTestSupport.h"

#include "app/shell/DocumentHostingView.h"
#include "app/shell/DocumentWindowController.h"
#include "app/shell/EqApplyTitle.h"
#include "app/shell/EqWindow.h"
#include "app/shell/LoopWindow.h"
#include "platform/observation/NotificationCenter.h"
#include "platform/system/Beep.h"
#include "settings/ThemeStore.h"
#include "support/MainLoop.h"
#include "support/TestScreens.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>

namespace zorv {
namespace {

class DocumentPanelTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        document_.reset();
        test::closeAllWindows();
    }

    platform::UserDefaults& defaults() { return files_.defaults(); }

    // A document over a short file, its window made by the controller with
    // the given panel contents and shown at `frame`.
    DocumentWindowController& openWindow(QRect frame, DocumentPanel::ContentFactory loop = {},
                                         DocumentPanel::ContentFactory eq = {})
    {
        document_ = AudioDocument::create(player_, defaults());
        document_->read(files_.writeWav("take.wav", test::rampBuffer(4410, 1, 44100)));
        document_->makeWindowControllers([&](AudioDocument& document) {
            DocumentWindowController::Services services{shell_,        defaults(), ThemeStore::shared(),
                                                        platform::NotificationCenter::shared(),
                                                        {},            {},         {},
                                                        std::move(loop), std::move(eq)};
            return std::make_unique<DocumentWindowController>(document, std::move(services));
        });
        auto& window = *dynamic_cast<DocumentWindowController*>(document_->window());
        // The platform reports the window's place after it was set (the
        // offscreen one moves it by its pretend frame): let that report pass,
        // so that the panels are placed over a window at rest.
        window.show();
        window.setGeometry(frame);
        test::settleEvents();
        return window;
    }

    // A window frame on the primary test screen whose default loop panel
    // place lies on it, so that nothing is clamped:
    static QRect rightFrame()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        return QRect(screen.right() + 1 - 1200 + 30 - 10, screen.y() + 20, 1200, 620);
    }
    // And one whose panels at offsets up to 100 with sizes up to 700 × 400
    // lie on it.
    static QRect leftFrame()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        return QRect(screen.topLeft(), QSize(1200, 620));
    }

    std::optional<std::string> saved(const char* key) { return defaults().string(key); }

    test::TestFolder files_;
    test::RecordingPlayer player_;
    test::RecordingShell shell_;
    std::shared_ptr<AudioDocument> document_;
};

TEST_F(DocumentPanelTest, AFirstShownPanelSitsInTheWindowsLowerRightCorner)
{
    DocumentWindowController& window = openWindow(rightFrame());
    const QRect parent = window.geometry();
    window.showLoopWindow(true);
    LoopWindow* loop = window.loopWindow();
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(loop->isVisible());
    EXPECT_EQ(loop->windowTitle(), QStringLiteral("Loop — take.wav"));
    EXPECT_EQ(loop->size(), QSize(700, 330));
    EXPECT_EQ(loop->minimumSize(), QSize(640, 260));
    EXPECT_EQ(loop->geometry().right(), parent.right() - 30);
    EXPECT_EQ(loop->geometry().bottom(), parent.bottom() - 40);
    EXPECT_EQ(loop->parentWidget(), &window);
    EXPECT_TRUE(loop->windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(loop->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));

    window.showEqWindow(true);
    EqWindow* eq = window.eqWindow();
    ASSERT_NE(eq, nullptr);
    EXPECT_EQ(eq->windowTitle(), QStringLiteral("EQ — take.wav"));
    EXPECT_EQ(eq->size(), QSize(980, 360));
    EXPECT_EQ(eq->minimumSize(), QSize(800, 280));

    // Placing is no move of the user's: showing saves nothing. Once the
    // platform's reports are in, hiding writes any frame still waiting to be
    // written.
    test::settleEvents();
    loop->hide();
    EXPECT_FALSE(saved(LoopWindow::defaultsKey));
}

TEST_F(DocumentPanelTest, MovingAndResizingIsRememberedRelativeToTheWindow)
{
    DocumentWindowController& window = openWindow(leftFrame());
    window.showLoopWindow(true);
    LoopWindow& panel = *window.loopWindow();
    const QRect parent = window.geometry();
    panel.setGeometry(parent.x() + 50, parent.y() + 100, 650, 300);
    ASSERT_TRUE(test::runMainLoopUntil([&] { return saved(LoopWindow::defaultsKey).has_value(); }));
    EXPECT_EQ(saved(LoopWindow::defaultsKey), "50 100 650 300");

    // The panel goes along with its window and keeps its place over it.
    window.move(window.pos() + QPoint(-40, 30));
    EXPECT_EQ(panel.geometry(), QRect(window.geometry().x() + 50, window.geometry().y() + 100, 650, 300));

    // Hidden and shown again, it is placed from what was saved; a move
    // while hidden saves nothing.
    window.showLoopWindow(false);
    EXPECT_FALSE(panel.isVisible());
    panel.setGeometry(parent.x() + 5, parent.y() + 5, 700, 400);
    window.showLoopWindow(true);
    EXPECT_EQ(window.loopWindow(), &panel) << "a hidden panel is kept, not made anew";
    EXPECT_EQ(panel.geometry(), QRect(window.geometry().x() + 50, window.geometry().y() + 100, 650, 300));
    EXPECT_EQ(saved(LoopWindow::defaultsKey), "50 100 650 300");
}

TEST_F(DocumentPanelTest, AMoveJustBeforeHidingIsStillSaved)
{
    DocumentWindowController& window = openWindow(leftFrame());
    window.showEqWindow(true);
    EqWindow& panel = *window.eqWindow();
    const QRect parent = window.geometry();
    panel.setGeometry(parent.x() + 20, parent.y() + 60, 900, 300);
    window.showEqWindow(false);
    EXPECT_EQ(saved(EqWindow::defaultsKey), "20 60 900 300");
}

TEST_F(DocumentPanelTest, SavedTextsPlaceTheLoopPanel)
{
    struct Case {
        const char* saved;
        QRect frame;
        QPoint offset;
        QSize size;
    };
    const QSize defaultSize = LoopWindow::defaultSize;
    const Case cases[] = {
        {"50 100 650 300", leftFrame(), {50, 100}, {650, 300}},
        {"50 100 what 650 300", leftFrame(), {50, 100}, {650, 300}},
        {"50 100 10 10", leftFrame(), {50, 100}, {640, 260}},
        {"50 100 650", rightFrame(), {1200 - 700 - 30, 620 - 330 - 40}, defaultSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        defaults().set(LoopWindow::defaultsKey, c.saved);
        DocumentWindowController& window = openWindow(c.frame);
        window.showLoopWindow(true);
        const QRect panel = window.loopWindow()->geometry();
        EXPECT_EQ(panel.topLeft() - window.geometry().topLeft(), c.offset);
        EXPECT_EQ(panel.size(), c.size);
        document_.reset();
    }
}

TEST_F(DocumentPanelTest, APanelSavedOffScreenComesBackOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const char* far : {"9000 9000 650 300", "-9000 -9000 650 300"}) {
        SCOPED_TRACE(far);
        defaults().set(LoopWindow::defaultsKey, far);
        DocumentWindowController& window = openWindow(leftFrame());
        window.showLoopWindow(true);
        EXPECT_TRUE(screen.contains(window.loopWindow()->geometry()))
            << "on " << screen.width() << " x " << screen.height();
        document_.reset();
    }
}

// A 1600 × 1000 display at scale 2 is an 800 × 500 screen. The panels over
// a document window there fit it (the equaliser panel no narrower than its
// 800 minimum, its title bar on the screen); the size the person chose stays
// saved, whether the panel is shown, follows its window or is hidden, and
// comes back where there is room for it.
TEST_F(DocumentPanelTest, PanelsOnASmallScreenFitItAndLeaveTheSavedFrameAlone)
{
    const QRect small = test::smallScreen;
    const QRect whole(small.x() + 2, small.y() + 2, 796, 496);
    defaults().set(LoopWindow::defaultsKey, "10 20 1000 700");
    {
        DocumentWindowController& window = openWindow(whole);
        window.showEqWindow(true);
        window.showLoopWindow(true);
        QCoreApplication::processEvents();
        const QRect eq = window.eqWindow()->frameGeometry();
        EXPECT_EQ(window.eqWindow()->width(), 800);
        // Its minimum and frame are wider than the screen: its left edge is the screen's.
        EXPECT_EQ(eq.left(), small.left());
        EXPECT_GE(eq.top(), small.top());
        EXPECT_LE(eq.bottom(), small.bottom());
        EXPECT_EQ(window.loopWindow()->frameGeometry(), small);

        window.move(window.pos() + QPoint(-40, 30));
        window.showEqWindow(false);
        window.showLoopWindow(false);
        EXPECT_EQ(saved(LoopWindow::defaultsKey), "10 20 1000 700");
        EXPECT_FALSE(saved(EqWindow::defaultsKey));
        document_.reset();
    }
    DocumentWindowController& window = openWindow(leftFrame());
    window.showLoopWindow(true);
    EXPECT_EQ(window.loopWindow()->geometry(), QRect(window.geometry().topLeft() + QPoint(10, 20), QSize(1000, 700)));
}

TEST_F(DocumentPanelTest, TheCloseButtonRunsTheDocumentsCommandWhichHidesThePanel)
{
    DocumentWindowController& window = openWindow(leftFrame());
    AudioEditorModel& model = document_->model();
    struct Case {
        EditorCommand command;
        const platform::Observable<bool>& mode;
        DocumentPanel* (*panel)(DocumentWindowController&);
    };
    const Case cases[] = {
        {EditorCommand::editLoop, model.editLoopEnabled, [](DocumentWindowController& w) -> DocumentPanel* {
             return w.loopWindow();
         }},
        {EditorCommand::eq, model.eqEnabled, [](DocumentWindowController& w) -> DocumentPanel* {
             return w.eqWindow();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command.rawValue()));
        document_->perform(c.command);
        DocumentPanel* panel = c.panel(window);
        ASSERT_NE(panel, nullptr) << "the document's callback shows the panel";
        ASSERT_TRUE(panel->isVisible());
        EXPECT_FALSE(panel->close()) << "the panel never closes itself";
        EXPECT_FALSE(c.mode.peek()) << "the command ran";
        EXPECT_FALSE(panel->isVisible()) << "hidden through the document's callback";
        EXPECT_EQ(c.panel(window), panel);
    }
}

TEST_F(DocumentPanelTest, ACloseCommandThatIsNotEnabledBeepsAndLeavesThePanelOpen)
{
    // A document without audio: neither command is enabled.
    document_ = AudioDocument::create(player_, defaults());
    document_->makeWindowControllers([&](AudioDocument& document) {
        return std::make_unique<DocumentWindowController>(
            document, DocumentWindowController::Services{shell_, defaults(), ThemeStore::shared(),
                                                         platform::NotificationCenter::shared(), {}, {}, {}, {}, {}});
    });
    auto& window = *dynamic_cast<DocumentWindowController*>(document_->window());
    window.show();
    window.showEqWindow(true);
    EXPECT_EQ(window.eqWindow()->windowTitle(), QStringLiteral("EQ — Untitled"));
    const auto beeps = platform::beepCount();
    EXPECT_FALSE(window.eqWindow()->close());
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    EXPECT_TRUE(window.eqWindow()->isVisible());
}

TEST_F(DocumentPanelTest, ClosingTheDocumentWindowClosesAndDropsBothPanels)
{
    DocumentWindowController& window = openWindow(leftFrame());
    window.showLoopWindow(true);
    window.showEqWindow(true);
    QPointer<QWidget> loop = window.loopWindow();
    QPointer<QWidget> eq = window.eqWindow();
    ASSERT_TRUE(loop && eq);
    EXPECT_TRUE(window.close());
    EXPECT_EQ(window.loopWindow(), nullptr);
    EXPECT_EQ(window.eqWindow(), nullptr);
    EXPECT_TRUE(loop.isNull());
    EXPECT_TRUE(eq.isNull());
    // A hide request for a panel that is gone does nothing.
    window.showLoopWindow(false);
    EXPECT_EQ(window.loopWindow(), nullptr);
}

TEST_F(DocumentPanelTest, PanelsTakeTheThemeWithTheWindow)
{
    ThemeStore& themes = ThemeStore::shared();
    const std::string before = themes.selectedID();
    DocumentWindowController& window = openWindow(leftFrame());
    window.showLoopWindow(true);
    for (const auto id : {ThemeStore::lightID, ThemeStore::darkID}) {
        themes.setSelectedID(std::string(id));
        const QColor expected = themes.topbarBackground();
        EXPECT_EQ(window.loopWindow()->palette().color(QPalette::Window), expected) << id;
        EXPECT_TRUE(window.loopWindow()->autoFillBackground());
    }
    // A panel made later is styled before it is first seen.
    window.showEqWindow(true);
    EXPECT_EQ(window.eqWindow()->palette().color(QPalette::Window), themes.topbarBackground());
    themes.setSelectedID(std::string(ThemeStore::lightID));
    EXPECT_EQ(window.eqWindow()->palette().color(QPalette::Window), themes.topbarBackground());
    EXPECT_EQ(window.palette().color(QPalette::Window), themes.topbarBackground());
    themes.setSelectedID(before);
}

TEST_F(DocumentPanelTest, ThePanelNeverTakesTheKeyboardFromTheDocumentWindow)
{
    QPointer<QLineEdit> field;
    DocumentWindowController& window = openWindow(leftFrame(), [&](AudioDocument&, QWidget* parent) {
        field = new QLineEdit(parent);
        return field.data();
    });
    window.activateWindow();
    ASSERT_TRUE(test::runMainLoopUntil([&] { return QApplication::activeWindow() == &window; }));
    window.hostingView().setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), &window.hostingView());

    // (The offscreen platform activates every window it shows: the panel
    // hands activation back.)
    window.showLoopWindow(true);
    ASSERT_TRUE(field);
    QTest::mouseClick(field, Qt::LeftButton);
    test::settleEvents();
    EXPECT_EQ(QApplication::activeWindow(), &window);
    EXPECT_EQ(QApplication::focusWidget(), &window.hostingView());
    EXPECT_FALSE(field->hasFocus());
}

TEST_F(DocumentPanelTest, PanelContentsComeFromTheFactoriesWithoutSizingThePanel)
{
    std::vector<AudioDocument*> asked;
    auto factory = [&](AudioDocument& document, QWidget* parent) {
        asked.push_back(&document);
        auto* content = new QWidget(parent);
        content->setObjectName(QStringLiteral("content"));
        content->setMinimumSize(2000, 2000);
        return content;
    };
    DocumentWindowController& window = openWindow(leftFrame(), factory, factory);
    window.showLoopWindow(true);
    window.showEqWindow(true);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], document_.get());
    EXPECT_EQ(asked[1], document_.get());
    for (DocumentPanel* panel : {static_cast<DocumentPanel*>(window.loopWindow()),
                                 static_cast<DocumentPanel*>(window.eqWindow())}) {
        EXPECT_EQ(panel->content().objectName(), QStringLiteral("content"));
        EXPECT_EQ(panel->minimumSize(), panel->config().minimumSize);
        EXPECT_EQ(panel->size(), panel->config().defaultSize);
    }
    // Shown again: the same contents, not made anew.
    window.showLoopWindow(false);
    window.showLoopWindow(true);
    EXPECT_EQ(asked.size(), 2u);
}

TEST(EqApplyTitle, FollowsTheSelection)
{
    EXPECT_EQ(EqApplyTitle::forSelection(std::nullopt), QStringLiteral("Apply"));
    EXPECT_EQ(EqApplyTitle::forSelection(FrameRange{10, 200}), QStringLiteral("Apply to Selection"));

    test::RecordingPlayer player;
    test::TestFolder files;
    auto document = test::openedDocument(player, files, test::rampBuffer(4410, 1, 44100));
    AudioEditorModel& model = document->model();
    QObject owner;
    QStringList titles;
    EqApplyTitle::follow(owner, model, [&](const QString& title) { titles.push_back(title); });
    EXPECT_EQ(titles, QStringList{QStringLiteral("Apply")});

    model.selection.set(FrameRange{100, 900});
    ASSERT_TRUE(test::runMainLoopUntil([&] { return titles.size() == 2; }));
    EXPECT_EQ(titles.back(), QStringLiteral("Apply to Selection"));
    model.selection.set(std::nullopt);
    ASSERT_TRUE(test::runMainLoopUntil([&] { return titles.size() == 3; }));
    EXPECT_EQ(titles.back(), QStringLiteral("Apply"));
}

} // namespace
} // namespace zorv
