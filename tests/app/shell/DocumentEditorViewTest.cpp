// The document window with the real editor view: the file's audio in the
// view, the status line after an edit, a theme change, and keys reaching an
// open value dialog through the document.

#include "app/shell/AppWithDocumentTest.h"

#include "app/shell/EditorViewFactory.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/DocumentHostingView.h"
#include "app/shell/DocumentRootView.h"
#include "app/shell/DocumentWindowController.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/observation/NotificationCenter.h"
#include "settings/Preferences.h"
#include "settings/ThemeStore.h"
#include "support/MainLoop.h"
#include "ui/view/AudioEditorDialogOverlay.h"
#include "ui/view/AudioEditorStatusBar.h"
#include "ui/view/AudioEditorView.h"
#include "ui/controls/AudioEditorSlicesNameField.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace zorv {
namespace {

// Each test launches the application on a two-second stereo WAV and drives it through the
// document, its model or Qt events, then compares what the view shows with what the document
// holds. Model changes are checked at once, while effects that reach the widgets later are awaited
// by running the main loop. The dialog tests build on the same fixture: they activate the window
// and open the gain dialog before the keys are sent. The theme store and user defaults are shared
// by the whole process, so tests clear or restore what they touch there.
constexpr int64_t rate = 44100;

class DocumentEditorViewTest : public test::AppWithDocumentTest {
protected:
    void SetUp() override
    {
        // Has to come before launch: a window frame left by an earlier test would otherwise still
        // be stored when this window is made.
        platform::UserDefaults::standard().remove(DocumentWindowController::frameName);
        AppDelegate::Options options;
        options.editorFactory = editorViewFactory(ThemeStore::shared(), platform::NotificationCenter::shared());
        // Two seconds of stereo.
        launch(std::move(options), files_.writeWav("tone.wav", test::rampBuffer(2 * rate, 2, rate)));
        // A failed ASSERT returns only from the function it stands in, so launch can fail and
        // still come back here; window() must not be used then.
        if (HasFatalFailure())
            return;
        view_ = window()->findChild<ui::AudioEditorView*>();
        ASSERT_NE(view_, nullptr);
    }

    QString shownStatus() const { return view_->statusBar()->statusText(); }
    QString documentStatus() const { return QString::fromStdString(document().statusText()); }

    ui::AudioEditorView* view_ = nullptr;
};

TEST_F(DocumentEditorViewTest, TheWindowShowsTheEditorViewOverTheFilesAudio)
{
    // Compares addresses: the view has to work on the document's own model, not on a copy with
    // equal contents.
    EXPECT_EQ(&view_->model(), &document().model());
    const AudioEditorBuffer& buffer = view_->model().buffer.peek();
    EXPECT_EQ(buffer.frameCount(), 2 * rate);
    EXPECT_EQ(buffer.channels, 2);
    EXPECT_EQ(buffer.sampleRate, rate);
    EXPECT_EQ(view_->layout(), AudioEditorLayout::documentWindow());
    EXPECT_EQ(view_->theme(), ThemeStore::shared().currentTheme());
    EXPECT_TRUE(shownStatus().contains(QStringLiteral("Stereo"))) << shownStatus().toStdString();
    EXPECT_EQ(shownStatus(), documentStatus());
}

TEST_F(DocumentEditorViewTest, ACutThroughTheDocumentUpdatesTheStatusLine)
{
    // Serves twice: to prove that the cut changed the text, and as the text that undo has to bring
    // back.
    const QString before = shownStatus();
    // Half a second is selected, 22050 of 88200 frames, so the cut leaves 66150 frames, which is
    // the 1.500 seconds looked for below.
    document().model().selection.set(FrameRange{0, rate / 2});
    document().perform(EditorCommand::cut);
    ASSERT_EQ(document().model().buffer.peek().frameCount(), 2 * rate - rate / 2);
    // Without this, the wait below could succeed at once on a text that never changed.
    ASSERT_NE(documentStatus(), before);
    EXPECT_TRUE(test::runMainLoopUntil([&] { return shownStatus() == documentStatus(); }))
        << shownStatus().toStdString() << " vs " << documentStatus().toStdString();
    EXPECT_TRUE(shownStatus().contains(QStringLiteral("1.500"))) << shownStatus().toStdString();

    // And back with undo.
    document().perform(EditorCommand::undo);
    EXPECT_TRUE(test::runMainLoopUntil([&] { return shownStatus() == before; })) << shownStatus().toStdString();
}

TEST_F(DocumentEditorViewTest, AThemeChangeRestylesTheOpenView)
{
    ThemeStore& themes = ThemeStore::shared();
    const std::string chosen = themes.selectedID();
    // Picks whichever bundled theme is not current, so that the switch is a real change; with no
    // current theme it picks the light one.
    const std::string other(themes.current() && themes.current()->id == ThemeStore::lightID ? ThemeStore::darkID
                                                                                            : ThemeStore::lightID);
    ASSERT_TRUE(themes.file(other)) << "the bundled themes are there";
    themes.setSelectedID(other);
    // Read without running the main loop, so the view has to be restyled before setSelectedID
    // returns.
    EXPECT_EQ(view_->theme(), themes.currentTheme());
    EXPECT_EQ(view_->theme(), themes.file(other)->theme);
    EXPECT_EQ(shownStatus(), documentStatus()) << "the rebuilt status line keeps its text";
    // The store is shared, so the first choice is put back for the tests that follow.
    themes.setSelectedID(chosen);
    EXPECT_EQ(view_->theme(), themes.currentTheme());
}

// A file dropped on a text field of the document window (the slices name,
// a value dialog's field) opens like a drop anywhere else on the window, and
// puts nothing into the field. Delivered through the window, as the desktop
// delivers a drop to the widget under the pointer.
TEST_F(DocumentEditorViewTest, AFileDroppedOnATextFieldOpensAndLeavesTheFieldAlone)
{
    struct Case {
        const char* what;
        std::function<void()> open;
        // Looked up anew on each poll, since the field may not exist until `open` has taken
        // effect.
        std::function<QLineEdit*()> field;
    };
    const Case cases[] = {
        {"slices name", [&] { document().model().toggleSlicer(); },
         [&]() -> QLineEdit* { return window()->findChild<ui::AudioEditorSlicesNameField*>(); }},
        {"gain dialog", [&] { document().model().openGainDialog(); },
         [&] { return view_->dialogOverlay()->findChild<QLineEdit*>(); }},
    };
    // Counts the documents expected to be open: tone.wav is the first, and the two drops make it 2
    // and then 3. It also gives each dropped file its own name.
    std::size_t opened = 1;
    for (const Case& c : cases) {
        c.open();
        QLineEdit* field = nullptr;
        ASSERT_TRUE(test::runMainLoopUntil([&] {
            field = c.field();
            return field && field->isVisible();
        })) << c.what;
        const auto dropped = files_.writeWav("dropped-" + std::to_string(opened) + ".wav",
                                             test::rampBuffer(rate / 10, 1, rate));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped.string()))});
        // The path is offered as text too, which a line edit would normally insert on a drop; that
        // makes the check for an unchanged field meaningful.
        data.setText(QString::fromStdString(dropped.string()));
        const QString before = field->text();
        const QPointF at = field->mapTo(window(), QPointF(field->rect().center()));
        // If another widget covered the field's centre, the drop would go to that one and the case
        // would prove nothing about the field.
        ASSERT_EQ(window()->childAt(at.toPoint()), field) << c.what;
        // Qt chooses the widget that gets the drop while it handles the drag entering, so this
        // event has to be sent first.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window()->windowHandle(), &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window()->windowHandle(), &drop);
        ++opened;
        EXPECT_TRUE(test::runMainLoopUntil([&] { return delegate_->documents().documents().size() == opened; }))
            << c.what;
        EXPECT_EQ(field->text(), before) << c.what;
    }
}

// The key router hands keys to the open value dialog through the document,
// with the real dialog layer (and its focused number field) on screen.
class DocumentEditorDialogKeysTest : public DocumentEditorViewTest {
protected:
    void SetUp() override
    {
        DocumentEditorViewTest::SetUp();
        if (HasFatalFailure())
            return;
        // A widget gets the keyboard focus only in the active window, and field() relies on that
        // focus.
        QApplication::setActiveWindow(window());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window(), test::mustHappenWithinMs));
        // The focus starts outside the dialog, so the wait below ends only once the dialog has
        // taken it for its own field.
        window()->hostingView().setFocus();
        document().model().openGainDialog();
        // The tests use field() without a null check; when this wait fails, GoogleTest skips the
        // test body.
        ASSERT_TRUE(test::runMainLoopUntil([&] { return field() != nullptr; }));
    }

    // The dialog's number field when it has the keyboard focus.
    QLineEdit* field() const
    {
        // qobject_cast passes null through, so having no focused widget gives null, as does a line
        // edit outside the overlay.
        auto* focused = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return focused && view_->dialogOverlay()->isAncestorOf(focused) ? focused : nullptr;
    }

    // The largest absolute sample value in the buffer, or 0 when there are no samples.
    float peak() const
    {
        float peak = 0;
        for (const float sample : document().model().buffer.peek().samples())
            peak = std::max(peak, std::abs(sample));
        return peak;
    }
};

TEST_F(DocumentEditorDialogKeysTest, DigitsGoToTheFieldAndReturnAppliesTheGain)
{
    const float before = peak();
    QLineEdit* gain = field();
    // The typed 6 replaces the selected text instead of being added to it.
    gain->selectAll();
    QTest::keyClicks(gain, QStringLiteral("6"));
    EXPECT_EQ(gain->text(), QStringLiteral("6"));
    EXPECT_EQ(document().model().dialog.peek(), AudioEditorModel::Dialog::gain);
    QTest::keyClick(gain, Qt::Key_Return);
    // The model drops the dialog while the key is handled; the overlay may hide later, hence the
    // wait at the end.
    EXPECT_FALSE(document().model().dialog.peek().has_value());
    // 6 dB is a factor of 10^(6/20), about 1.995, so the peak should nearly double.
    EXPECT_NEAR(peak(), before * std::pow(10.0f, 6.0f / 20), 1e-3);
    EXPECT_TRUE(test::runMainLoopUntil([&] { return view_->dialogOverlay()->isHidden(); }));
}

TEST_F(DocumentEditorDialogKeysTest, EscapeClosesTheDialogAndLeavesTheAudio)
{
    // An equal version afterwards shows that Escape made no edit, without comparing the samples.
    const auto version = document().model().contentVersion.peek();
    QTest::keyClick(field(), Qt::Key_Escape);
    EXPECT_FALSE(document().model().dialog.peek().has_value());
    EXPECT_EQ(document().model().contentVersion.peek(), version);
    EXPECT_TRUE(test::runMainLoopUntil([&] { return view_->dialogOverlay()->isHidden(); }));
}

} // namespace
} // namespace zorv
