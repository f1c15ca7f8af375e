/*
 * Hosts the root view in a layout without margins and turns drags of audio files into calls of the
 * opener. Enter, move and drop each run audioFiles() on the event's data, a non-null event source
 * marking a drag from inside the application. Enter, leave and drop also report through target();
 * move does not.
 */
#include "app/shell/DocumentHostingView.h"

#include "audio/file/ReadableAudioExtensions.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QByteArray>
#include <QMimeData>
#include <QUrl>
#include <QVBoxLayout>

namespace zorv {

DocumentHostingView::DocumentHostingView(QWidget* rootView, Opener open, QWidget* parent)
    : QWidget(parent)
    , rootView_(rootView)
    , open_(std::move(open))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(rootView_);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
}

std::vector<std::filesystem::path> DocumentHostingView::audioFiles(const QMimeData* data, bool fromInside)
{
    std::vector<std::filesystem::path> files;
    if (fromInside || !data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        // Remote addresses are skipped one by one, so the local files of a mixed drag still open.
        if (!url.isLocalFile())
            continue;
        // The path's own bytes, percent-decoded: a name that is not UTF-8
        // would not survive a detour through text.
        const std::filesystem::path file =
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
        const std::string extension = file.extension().string();
        // The extension keeps its dot: ".wav" is looked up as "wav". The size test drops names
        // without an extension, for which substr(1) would throw, and names ending in a bare dot.
        if (extension.size() > 1 && ReadableAudioExtensions::contains(std::string_view(extension).substr(1)))
            files.push_back(file);
    }
    return files;
}

void DocumentHostingView::target(bool targeted)
{
    if (onTargeted)
        onTargeted(targeted);
}

void DocumentHostingView::dragEnterEvent(QDragEnterEvent* event)
{
    const bool audio = !audioFiles(event->mimeData(), event->source() != nullptr).empty();
    target(audio);
    if (audio) {
        // Forced to a copy, so that a source offering a move is not told to remove its originals.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DocumentHostingView::dragMoveEvent(QDragMoveEvent* event)
{
    // The answer of the enter event holds for the whole drag.
    if (audioFiles(event->mimeData(), event->source() != nullptr).empty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void DocumentHostingView::dragLeaveEvent(QDragLeaveEvent* event)
{
    target(false);
    event->accept();
}

void DocumentHostingView::dropEvent(QDropEvent* event)
{
    const auto files = audioFiles(event->mimeData(), event->source() != nullptr);
    // Qt sends no leave event after a drop, so the targeted state has to end here, whether or not
    // files are accepted.
    target(false);
    if (files.empty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (open_)
        open_(files);
}

} // namespace zorv
