#pragma once

#include "app/DocumentWindow.h"
#include "app/DialogRunner.h"
#include "app/shell/DocumentRootView.h"
#include "app/shell/KeyTarget.h"
#include "app/shell/WindowFrameAutosave.h"
#include "platform/NotificationCenter.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <vector>

namespace zorv {

namespace platform {
class UserDefaults;
} // namespace platform

class AudioDocument;
class DocumentHostingView;
class ShellActions;
class ThemeStore;

// The window of one open document: 1200 × 620 at first, at least 760 wide,
// its frame shared with every document window and the drop window under
// "ZorvDocumentWindow", cascaded off other document windows, coloured from
// the current theme, with the document's root view inside a hosting view
// that opens dropped audio files, and the menu bar whose items act on this
// document. The document owns it (AudioDocument::window()); the key router
// finds the document through it.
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
    };

    DocumentWindowController(AudioDocument& document, Services services);
    ~DocumentWindowController() override;

    AudioDocument& document() const { return document_; }
    DocumentHostingView& hostingView() const { return *hosting_; }
    void applyTheme();

    // DocumentWindow
    void showLoopWindow(bool shown) override;
    void showEqWindow(bool shown) override;
    bool hasAttachedSheet() const override;
    void endTextEditing() override;
    void performClose() override;
    bool isActive() const override;
    void bringToFront() override;
    void editedChanged(bool edited) override;
    void fileChanged() override;
    QWidget* widget() override { return this; }

    // KeyTarget (hasAttachedSheet and endTextEditing as above)
    bool handleDialogKey(const Shortcut& pressed, std::string_view characters, bool fieldFocused) override;
    bool hasOpenDialog() const override;
    void perform(EditorCommand command) override;

    // Moves the window off other visible document windows whose top-left
    // corner lies within 4 pixels of its own, 24 right and 24 down at a
    // time, at most 20 times.
    void cascade();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void placeWindow();

    AudioDocument& document_;
    Services services_;
    DocumentHostingView* hosting_ = nullptr;
    WindowFrameAutosave* frameAutosave_ = nullptr;
    std::vector<platform::NotificationCenter::Observation> observers_;
    bool closed_ = false;
};

} // namespace zorv
