#pragma once

#include "app/shell/PanelFrame.h"
#include "settings/EditorCommand.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <memory>
#include <string>

namespace zorv {

namespace ui {
class ScreenFitter;
} // namespace ui

namespace platform {
class UserDefaults;
} // namespace platform

class AudioDocument;

// A side panel of a document window (the loop panel, the equaliser panel): a
// tool window over the document window that never takes the keyboard from
// it, remembers its place relative to it in the user defaults, and answers
// its close button by running an editor command on the document, which hides
// it through the document's callbacks; the panel never closes itself.
//
// Qt: a Qt::Tool window parented to the document window (so the window
// manager keeps it above that window and it goes with it), flagged
// Qt::WindowDoesNotAcceptFocus and shown without activating. Should a window
// system activate it anyway, it hands activation straight back to the
// document window.
class DocumentPanel : public QWidget {
public:
    // Makes the panel's content for the document, as a child of `parent`.
    using ContentFactory = std::function<QWidget*(AudioDocument& document, QWidget* parent)>;

    struct Config {
        QString title;
        // The user-defaults key of the saved frame (PanelFrame's text).
        std::string defaultsKey;
        // The size of a new panel and of one without a usable saved frame.
        QSize defaultSize;
        QSize minimumSize;
        // Run on the document by the close button.
        EditorCommand closeCommand;
    };

    // The panel over `window`, hidden; its content made by `content` (an
    // empty placeholder when there is none, or it makes nothing).
    DocumentPanel(AudioDocument& document, Config config, const ContentFactory& content,
                  platform::UserDefaults& defaults, QWidget& window);
    ~DocumentPanel() override;

    const Config& config() const { return config_; }
    QWidget& content() const { return *content_; }

    // Gives the panel its frame over `parent` from the saved frame, moved
    // inside the available geometry of the parent's screen and fitted to it.
    void place(const QWidget& parent);
    // Moves the panel by `delta` along with its window: no move of the user's.
    void follow(const QPoint& delta);

    void setVisible(bool visible) override;

protected:
    // "<name> — <the document's name>".
    static QString titled(const char* name, const AudioDocument& document);

    // The close button: the document's close command, never a close.
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void frameChanged();
    // Writes the saved frame, when the panel is shown over its window.
    void saveFrame();

    std::weak_ptr<AudioDocument> document_;
    const Config config_;
    platform::UserDefaults& defaults_;
    QWidget* content_ = nullptr;
    // A drag moves the panel many times; the frame is written once it rests.
    QTimer rest_;
    // The frame place() gave, until the panel leaves it: showing a panel
    // reports its geometry again, which is no move of the user's, and nor is
    // fitting it to its screen.
    std::optional<QRect> placed_;
    ui::ScreenFitter* screenFitter_ = nullptr;
};

// A side panel whose title, saved frame, sizes and close command are the
// constants of Panel (name, defaultsKey, defaultSize, minimumPanelSize,
// closeCommand).
template <typename Panel>
class NamedDocumentPanel : public DocumentPanel {
public:
    NamedDocumentPanel(AudioDocument& document, const ContentFactory& content, platform::UserDefaults& defaults,
                       QWidget& window)
        : DocumentPanel(document,
                        {titled(Panel::name, document), Panel::defaultsKey, Panel::defaultSize,
                         Panel::minimumPanelSize, Panel::closeCommand},
                        content, defaults, window)
    {
    }
};

} // namespace zorv
