#pragma once

#include <QWidget>

#include <filesystem>
#include <functional>
#include <vector>

class QDropEvent;
class QMimeData;

namespace zorv {

// The view that fills a document window or the drop window and hosts its
// root view. Audio files dragged onto it from outside the application open
// as documents: the accepted files are those whose extension, lower-cased,
// is one the editor reads; a drag that starts inside the application is
// refused whatever it carries. It can take keyboard focus, so that a window
// whose text field gave up focus still gets keys.
class DocumentHostingView final : public QWidget {
public:
    using Opener = std::function<void(const std::vector<std::filesystem::path>& files)>;

    // Hosts `rootView` (taking ownership); `open` opens the files of a drop.
    DocumentHostingView(QWidget* rootView, Opener open, QWidget* parent = nullptr);

    QWidget* rootView() const { return rootView_; }

    // Told true when a drag with audio files enters, false when a drag
    // without them enters, leaves or ends. Unset at first.
    std::function<void(bool targeted)> onTargeted;

    // The audio files of a drag, in its order; empty for a drag from inside
    // the application (`fromInside`).
    static std::vector<std::filesystem::path> audioFiles(const QMimeData* data, bool fromInside);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void target(bool targeted);

    QWidget* rootView_;
    Opener open_;
};

} // namespace zorv
