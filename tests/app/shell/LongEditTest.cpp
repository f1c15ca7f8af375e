// A long edit or save: the windows keep painting and show the busy pointer,
// and nothing the person does meanwhile is acted on while it runs: the keys
// and the close run after it, on its result; the clicks are dropped.

#include "app/shell/AppWithDocumentTest.h"

#include "app/shell/EditorViewFactory.h"
#include "app/shell/DocumentHostingView.h"
#include "audio/codec/AudioFileCodec.h"
#include "audio/codec/MappedFile.h"
#include "dsp/stretch/AudioEditorOpsStretch.h"
#include "platform/threads/Dispatch.h"
#include "platform/threads/LongWork.h"
#include "settings/ThemeStore.h"
#include "ui/kit/DialogRunner.h"
#include "ui/view/AudioEditorView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <semaphore>
#include <utility>
#include <vector>

namespace zorv {
namespace {

using E = EditorCommand;
constexpr int64_t rate = 44100;

// Holds every long work on its own thread until the test lets it go, so
// that what the test does meanwhile happens while the work runs, however
// fast the machine.
class HeldLongWork {
public:
    HeldLongWork()
    {
        platform::setLongWorkTestHook([this] {
            offMainThread_ = !platform::isMainThread();
            ++started_;
            (void)go_.try_acquire_for(std::chrono::milliseconds(test::mustHappenWithinMs));
        });
    }
    ~HeldLongWork() { platform::setLongWorkTestHook(nullptr); }
    HeldLongWork(const HeldLongWork&) = delete;
    HeldLongWork& operator=(const HeldLongWork&) = delete;

    void release() { go_.release(); }
    int started() const { return started_; }
    bool ranOffMainThread() const { return offMainThread_; }

private:
    std::binary_semaphore go_{0};
    std::atomic<int> started_{0};
    std::atomic<bool> offMainThread_{false};
};

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

// What the test saw while the work was held.
struct Meanwhile {
    bool ran = false;
    bool duringWork = false;
    int cursorShape = -1;
    bool modelUntouched = false;
    bool closed = true;
    bool painted = false;
    // The model as the work left it, before anything kept meanwhile ran.
    std::optional<AudioEditorBuffer> installed;
    std::size_t stepsInstalled = 0;
    bool editedInstalled = true;
};

class LongEditTest : public test::AppWithDocumentTest {
protected:
    void SetUp() override { start(); }

    // Launches the delegate on a fresh take.wav.
    void start()
    {
        AppDelegate::Options options;
        options.editorFactory = editorViewFactory(ThemeStore::shared(), platform::NotificationCenter::shared());
        // Any alert (a failed save, the unsaved-changes question of a close
        // that got through) is counted and cancelled, at once or as answer_
        // answers it.
        options.runDialog = [this](QDialog& dialog) {
            ++alerts_;
            return answer_ ? answer_(dialog, false) : int(QDialog::Rejected);
        };
        options.openSheet = [this](QDialog& dialog) {
            ++alerts_;
            if (answer_)
                answer_(dialog, true);
            else
                dialog.reject();
        };
        options.terminate = [this] { ++terminations_; };
        launch(std::move(options), files_.writeWav("take.wav", test::rampBuffer(3 * rate, 2, rate)));
        if (HasFatalFailure())
            return;
        view_ = window()->findChild<ui::AudioEditorView*>();
        ASSERT_NE(view_, nullptr);
    }
    // Ends the delegate and its windows, and launches a new one.
    void restart()
    {
        TearDown();
        alerts_ = 0;
        terminations_ = 0;
        start();
    }

    AudioEditorModel& model() const { return document().model(); }

    // Runs `act`, which starts long work, and meanwhile, once the work has
    // started: reads the pointer and the model, presses Ctrl+Z (undo), clicks
    // the Edit menu's title, posts Shift+R (reverse), waits for a repaint
    // (which comes after the posted key) and asks the window to close. Then
    // lets the work go.
    Meanwhile runWithInputMeanwhile(const std::function<void()>& act)
    {
        HeldLongWork held;
        Meanwhile seen;
        PaintCounter paints;
        const AudioEditorBuffer before = model().buffer.peek();
        const int64_t version = model().contentVersion.peek();
        bool acted = false;
        QTimer::singleShot(0, [&] {
            seen.ran = true;
            // The work's thread may not have reached the hook yet; work done
            // on the spot has returned by now, and never reaches it.
            seen.duringWork = test::runMainLoopUntil([&] { return held.started() > 0 || acted; }) && !acted
                && held.started() == 1;
            const QCursor* cursor = QGuiApplication::overrideCursor();
            seen.cursorShape = cursor ? cursor->shape() : -1;
            seen.modelUntouched =
                model().buffer.peek().sharesStorageWith(before) && model().contentVersion.peek() == version;
            if (!window())
                return;
            QTest::keyClick(&window()->hostingView(), Qt::Key_Z, Qt::ControlModifier);
            QMenuBar& bar = *window()->menuBar();
            for (QAction* title : bar.actions())
                if (title->text() == QStringLiteral("Edit"))
                    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.actionGeometry(title).center());
            QCoreApplication::postEvent(&window()->hostingView(),
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_R, Qt::ShiftModifier, QStringLiteral("R")));
            const QPointer<QWidget> view = view_;
            if (view) {
                view->installEventFilter(&paints);
                view->update();
                seen.painted = test::runMainLoopUntil([&] { return !view || paints.count > 0; }) && view;
                if (view)
                    view->removeEventFilter(&paints);
            }
            if (window())
                seen.closed = window()->widget()->close();
            held.release();
        });
        act();
        acted = true;
        seen.installed = model().buffer.peek();
        seen.stepsInstalled = model().undoStack.peek().size();
        seen.editedInstalled = document().isDocumentEdited();
        EXPECT_TRUE(test::runMainLoopUntil([&] { return seen.ran; }));
        held.release();
        EXPECT_TRUE(held.ranOffMainThread() || held.started() == 0);
        return seen;
    }

    // Nothing was acted on while the work ran. Once it was done, Ctrl+Z
    // undid it and Shift+R reversed the audio as it was before (one step over
    // it), the close asked about the unsaved reverse (and was cancelled), and
    // the click opened no menu.
    void expectKeysActedOnAfterTheWork(const Meanwhile& seen, const AudioEditorBuffer& before)
    {
        EXPECT_TRUE(seen.duringWork) << "the work ran on the spot, not while the window waited";
        EXPECT_EQ(seen.cursorShape, Qt::WaitCursor);
        EXPECT_TRUE(seen.modelUntouched) << "the model changed before the work was done";
        EXPECT_TRUE(seen.painted) << "the window did not repaint meanwhile";
        EXPECT_FALSE(seen.closed) << "the window closed meanwhile";
        ASSERT_TRUE(test::runMainLoopUntil([&] { return alerts_ > 0; })) << "the close was not acted on after the work";
        test::settleEvents();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu opened";
        EXPECT_EQ(alerts_, 1);
        ASSERT_NE(window(), nullptr);
        EXPECT_TRUE(window()->widget()->isVisible());
        EXPECT_EQ(model().undoStack.peek().size(), seen.stepsInstalled) << "not one undo and one reverse";
        EXPECT_FALSE(model().buffer.peek() == before) << "the Shift+R pressed meanwhile did not reverse";
        model().undo();
        EXPECT_TRUE(model().buffer.peek() == before) << "the Ctrl+Z pressed meanwhile did not undo the work's edit";
    }

    ui::AudioEditorView* view_ = nullptr;
    int alerts_ = 0;
    int terminations_ = 0;
    // A sheet with `sheet`: shown, it returns at once.
    std::function<int(QDialog&, bool sheet)> answer_;
};

TEST_F(LongEditTest, PitchTimeInstallsTheSameAudioWhateverIsPressedMeanwhile)
{
    const AudioEditorBuffer original = model().buffer.peek();
    const auto steps = model().undoStack.peek().size();
    model().openStretchDialog();
    model().stretchTimePercent.set(90);
    const Meanwhile seen = runWithInputMeanwhile(
        [&] { QTest::keyClick(&window()->hostingView(), Qt::Key_Return); });

    const AudioEditorBuffer alone =
        AudioEditorOps::cleanStretched(original, FrameRange{0, original.frameCount()}, 90, 0, 0);
    ASSERT_TRUE(seen.installed);
    EXPECT_TRUE(*seen.installed == alone) << "not the audio of the same edit with no input around";
    EXPECT_EQ(seen.stepsInstalled, steps + 1);
    expectKeysActedOnAfterTheWork(seen, original);
}

// Each edit of the audio that can take long on a long file is computed
// while the window waits and answers, not on the window's thread.
TEST_F(LongEditTest, EveryEditOfTheAudioRunsWhileTheWindowWaits)
{
    const std::pair<const char*, E> edits[] = {
        {"Reverse", E::reverse}, {"Fade In", E::fadeIn}, {"Fade Out", E::fadeOut}, {"Silence", E::silence},
        {"Cut", E::cut},         {"Paste", E::paste},    {"Delete", E::delete_},    {"Trim", E::trim},
    };
    for (const auto& [what, command] : edits) {
        SCOPED_TRACE(what);
        ASSERT_NE(window(), nullptr);
        alerts_ = 0;
        model().select({rate / 2, rate});
        const AudioEditorBuffer before = model().buffer.peek();
        const auto steps = model().undoStack.peek().size();
        const Meanwhile seen = runWithInputMeanwhile([&, command = command] { document().perform(command); });

        EXPECT_EQ(seen.stepsInstalled, steps + 1) << "not done once";
        expectKeysActedOnAfterTheWork(seen, before);
    }
}

TEST_F(LongEditTest, SaveWritesBeforeWhatIsPressedMeanwhileActs)
{
    const AudioEditorBuffer original = model().buffer.peek();
    model().select({0, rate});
    document().perform(E::silence);
    const AudioEditorBuffer edited = model().buffer.peek();
    const auto steps = model().undoStack.peek().size();
    ASSERT_TRUE(document().isDocumentEdited());

    const Meanwhile seen = runWithInputMeanwhile([&] { document().perform(E::save); });

    ASSERT_TRUE(seen.installed);
    EXPECT_EQ(seen.stepsInstalled, steps);
    EXPECT_TRUE(*seen.installed == edited);
    EXPECT_FALSE(seen.editedInstalled) << "the save left the document edited";
    // Ctrl+Z then undid the silence the save wrote.
    expectKeysActedOnAfterTheWork(seen, original);
    const MappedFile mapped(files_.path("take.wav"));
    const std::optional<AudioFileContents> written = AudioFileCodec::readNative(mapped.bytes());
    ASSERT_TRUE(written);
    ASSERT_EQ(written->buffer.frameCount(), 3 * rate);
    EXPECT_EQ(written->buffer.samples()[0], 0.0f);
    EXPECT_EQ(written->buffer.samples()[size_t(2 * (rate - 1) + 1)], 0.0f);
}

// Whether the document window is on screen: shown, with a window of the
// window system's, and named in its Window menu.
struct OnScreen {
    bool shown = false;
    bool listed = false;
};

OnScreen onScreen(DocumentWindowController& window)
{
    QWidget& widget = *window.widget();
    OnScreen seen;
    seen.shown = widget.isVisible() && widget.windowHandle() && widget.windowHandle()->isVisible()
        && widget.windowHandle()->handle() != nullptr;
    for (QAction* title : window.menuBar()->actions()) {
        if (title->text() != QStringLiteral("Window"))
            continue;
        emit title->menu()->aboutToShow();
        for (const QAction* item : title->menu()->actions())
            seen.listed |= item->text() == QStringLiteral("take.wav");
    }
    return seen;
}

// The window's close and Quit asked for while Pitch/Time runs (the close
// button, Ctrl+W and Ctrl+Q, in their order): one question once the work is
// done, standing over the window still on screen. Its answer goes for all
// of them: Don't Save closes the window and quits; Cancel keeps the window,
// open and in its Window menu, and the editor.
TEST_F(LongEditTest, ClosesAndAQuitMeanwhileAskOnceOverTheWindowOnScreenAndFollowItsAnswer)
{
    enum Asked { button, ctrlW, ctrlQ };
    const QString cancel = QStringLiteral("Cancel");
    const QString discard = QStringLiteral("Don't Save");
    struct Case {
        const char* what;
        std::vector<Asked> asked;
        QString answer;
        bool quits;
    };
    const Case cases[] = {
        {"the close button twice", {button, button}, cancel, false},
        {"Ctrl+W, then the close button", {ctrlW, button}, cancel, false},
        {"the close button, then Ctrl+W", {button, ctrlW}, cancel, false},
        {"the close button, then Ctrl+Q: Don't Save", {button, ctrlQ}, discard, true},
        {"Ctrl+W, then Ctrl+Q: Don't Save", {ctrlW, ctrlQ}, discard, true},
        {"the close button, then Ctrl+Q: Cancel", {button, ctrlQ}, cancel, false},
        {"Ctrl+W, then Ctrl+Q: Cancel", {ctrlW, ctrlQ}, cancel, false},
        {"Ctrl+Q, then the close button: Don't Save", {ctrlQ, button}, discard, true},
        {"Ctrl+Q, then Ctrl+W: Cancel", {ctrlQ, ctrlW}, cancel, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (&c != cases) {
            ASSERT_NO_FATAL_FAILURE(restart());
        }
        ASSERT_NE(window(), nullptr);
        std::optional<OnScreen> atQuestion;
        answer_ = [&](QDialog& question, bool sheet) {
            QTimer::singleShot(0, &question, [&] {
                // What else was kept comes while the question is up.
                test::settleEvents();
                atQuestion = window() ? onScreen(*window()) : OnScreen{};
                for (QAbstractButton* button : qobject_cast<QMessageBox*>(&question)->buttons())
                    if (button->text() == c.answer)
                        button->click();
            });
            if (!sheet)
                return runDialogModally(question);
            showAsSheet(question);
            return 0;
        };
        HeldLongWork held;
        bool closedMeanwhile = false;
        QTimer::singleShot(0, [&] {
            EXPECT_TRUE(test::runMainLoopUntil([&] { return held.started() > 0; })) << "the work did not start";
            for (const Asked asked : c.asked)
                if (asked == button)
                    closedMeanwhile |= window()->widget()->close();
                else
                    QTest::keyClick(&window()->hostingView(), asked == ctrlW ? Qt::Key_W : Qt::Key_Q,
                                    Qt::ControlModifier);
            held.release();
        });
        model().openStretchDialog();
        model().stretchTimePercent.set(90);
        QTest::keyClick(&window()->hostingView(), Qt::Key_Return);
        ASSERT_TRUE(test::runMainLoopUntil([&] { return atQuestion.has_value(); })) << "no question came";
        if (c.quits) {
            EXPECT_TRUE(test::runMainLoopUntil([&] { return terminations_ > 0; })) << "the editor did not quit";
        }
        test::settleEvents();
        answer_ = nullptr;

        EXPECT_FALSE(closedMeanwhile) << "the window closed while its work ran";
        EXPECT_TRUE(atQuestion->shown) << "the window was gone while its question was up";
        EXPECT_TRUE(atQuestion->listed) << "the window was not in its Window menu while its question was up";
        EXPECT_EQ(alerts_, 1) << "not one question for what was asked";
        EXPECT_EQ(terminations_, c.quits ? 1 : 0);
        if (c.quits) {
            EXPECT_EQ(window(), nullptr) << "Don't Save kept the document";
            continue;
        }
        ASSERT_NE(window(), nullptr) << "Cancel closed the document";
        const OnScreen afterCancel = onScreen(*window());
        EXPECT_TRUE(afterCancel.shown) << "Cancel left the document in no window";
        EXPECT_TRUE(afterCancel.listed) << "Cancel left the window out of its Window menu";
        EXPECT_TRUE(document().isDocumentEdited());
    }
}

} // namespace
} // namespace zorv
