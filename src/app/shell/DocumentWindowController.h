#pragma once

#include "app/document/DocumentWindow.h"
#include "ui/kit/DialogRunner.h"
#include "app/shell/DocumentPanel.h"
#include "app/shell/DocumentRootView.h"
#include "app/shell/KeyTarget.h"
#include "app/shell/WindowFrameAutosave.h"
#include "platform/observation/NotificationCenter.h"

#include <QMainWindow>
#include <QMargins>
#include <QRect>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zorv {

namespace ui {
class ScreenFitter;
} // namespace ui

namespace platform {
class UserDefaults;
} // namespace platform

class AudioDocument;
class DocumentHostingView;
class EqWindow;
class LoopWindow;
class ShellActions;
class ThemeStore;

// The window of one open document: 1200 × 620 at first, at least 760 wide,
// its frame shared with every document window and the drop window under
// "ZorvDocumentWindow", fitted to its screen, cascaded off other document
// windows, coloured from the current theme, with the document's root view
// inside a hosting view that opens dropped audio files, and the menu bar
// whose items act on this document. It owns the document's loop and equaliser panels, made on their
// first show, styled with the window, moved along with it and closed with it.
// The document owns it (AudioDocument::window()); the key router finds the
// document through it.
class DocumentWindowController final : public QMainWindow, public DocumentWindow, public KeyTarget {
public:
    static constexpr const char* frameName = "ZorvDocumentWindow";
    static constexpr QSize initialSize{1200, 620};
    static constexpr QSize minimumSize{760, 380};
    static constexpr int cascadeOffset = 24;
    static constexpr int cascadeTolerance = 4;
    static constexpr int maxCascadeSteps = 20;

    struct Services {
        ShellActions& shell;
        platform::UserDefaults& defaults;
        ThemeStore& themes;
        platform::NotificationCenter& notifications;
        DocumentRootView::EditorFactory editorFactory;
        // Asked when the user closes the window; the answer is whether the
        // window may close (unsaved changes are settled by then). Without it
        // the window closes.
        std::function<bool(DocumentWindowController&)> shouldClose;
        // Told after the window closed; the document is to be closed then
        // (later, never inside this call's stack).
        std::function<void(AudioDocument&)> closed;
        // Make the contents of the loop panel and the equaliser panel (an
        // empty placeholder without them).
        DocumentPanel::ContentFactory loopPanelFactory;
        DocumentPanel::ContentFactory eqPanelFactory;
    };

    DocumentWindowController(AudioDocument& document, Services services);
    ~DocumentWindowController() override;

    AudioDocument& document() const { return document_; }
    DocumentHostingView& hostingView() const { return *hosting_; }
    // The window and its panels take the current theme.
    void applyTheme();
    // The panels, once first shown (until the window closes).
    LoopWindow* loopWindow() const { return loopWindow_.get(); }
    EqWindow* eqWindow() const { return eqWindow_.get(); }

    // Whether the window's close was accepted: its document is about to close.
    bool closeAccepted() const { return closed_; }
    // The dialog shown over the window (its question, alert or panel), if any.
    QDialog* shownDialog() const;

    // The document's name as a window title shows it: the file's name as the
    // system spells it, or the display name of a document without a file.
    static QString displayName(const AudioDocument& document);

    // DocumentWindow
    void showLoopWindow(bool shown) override;
    void showEqWindow(bool shown) override;
    bool hasAttachedSheet() const override;
    void endTextEditing() override;
    void performClose() override;
    void bringToFront() override;
    void editedChanged(bool edited) override;
    void fileChanged() override;
    QWidget* widget() override { return this; }

    // KeyTarget (hasAttachedSheet and endTextEditing as above)
    bool handleDialogKey(const Shortcut& pressed, std::string_view characters, bool fieldFocused) override;
    bool hasOpenDialog() const override;
    void perform(EditorCommand command) override;

    // Moves the window off other document windows whose top-left corner lies
    // within 4 pixels of its own, 24 right and 24 down at a time, at most 20
    // times. The others count where they will stay (SettledPlaces), shown or
    // still to be shown: windows opened together each take their place
    // after the one before.
    void cascade();
    // One step of the cascade for a content rectangle: 24 right and 24 down.
    // A window that fits the available area (with its decorations) stays on
    // it: where the step would take a side past the area's edge, that side
    // gives up 24 (never below `minimum`), so the window keeps its far edge
    // and lands on no earlier one; only a side that has no step left above
    // its minimum starts again at the area's edge. A window larger than the
    // area just steps on.
    static QRect cascadeStep(const QRect& frame, const QSize& minimum, const QMargins& decorations,
                             std::optional<QRect> available);
    // The desktop's decorations around a content rectangle, as the shown
    // document windows have them: those of the first one the window manager
    // has framed. A window not shown yet has none of its own, and neither
    // has one shown a moment ago: while many files open at once, windows
    // come up faster than the window manager frames them.
    static QMargins shownDecorations(const std::vector<QWidget*>& shown);

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void placeWindow();
    // Told when the window manager first frames the window.
    void placeAgainWithFrame();
    // Where the cascade takes a window at `frame` with `decorations`.
    QRect cascaded(QRect frame, const QMargins& decorations) const;
    // The window's own decorations, else those of a framed document window.
    QMargins knownDecorations() const;
    // The other document windows on the screen, and those made but not
    // shown yet.
    std::vector<QWidget*> otherPlacedWindows() const;
    // Shows the panel placed over this window, or hides it; nothing without a panel.
    void present(DocumentPanel* panel, bool shown);
    void closePanels();
    // The loop panel, then the equaliser panel; null where there is none.
    std::array<DocumentPanel*, 2> panels() const;

    AudioDocument& document_;
    Services services_;
    DocumentHostingView* hosting_ = nullptr;
    WindowFrameAutosave* frameAutosave_ = nullptr;
    ui::ScreenFitter* screenFitter_ = nullptr;
    std::vector<platform::NotificationCenter::Observation> observers_;
    // Children of this window as well; owned here so that closing drops them.
    std::unique_ptr<LoopWindow> loopWindow_;
    std::unique_ptr<EqWindow> eqWindow_;
    bool closed_ = false;
    // Where the window was placed while no frame's size was known: fitted
    // to its screen, then cascaded.
    struct UnframedPlace {
        QRect fitted;
        QRect cascaded;
    };
    std::optional<UnframedPlace> placedWithoutFrame_;
};

} // namespace zorv
