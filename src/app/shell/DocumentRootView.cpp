/*
 * Fills a document window with a single widget: the editor the factory makes, or a placeholder
 * when there is no factory or it returns null. The constructor passes the factory the result of
 * help(), then adopts the widget, so that it is deleted with the root view.
 */
#include "app/shell/DocumentRootView.h"

#include "app/document/AudioDocument.h"
#include "settings/ShortcutStore.h"

#include <QFile>
#include <QLabel>
#include <QVBoxLayout>

namespace zorv {
namespace {

// Stands in for the editor view until it is connected.
QWidget* placeholder(AudioDocument& document)
{
    // Made without a parent, which the constructor sets. The labels read the document once and do
    // not follow later changes.
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    layout->addStretch();
    const auto& file = document.fileURL();
    // Decoded from the name's own bytes, which need not be UTF-8.
    auto* name = new QLabel(file ? QFile::decodeName(file->filename().string().c_str())
                                 : QString::fromStdString(document.displayName()),
                            view);
    name->setAlignment(Qt::AlignCenter);
    QFont font = name->font();
    font.setPixelSize(20);
    name->setFont(font);
    auto* status = new QLabel(QString::fromStdString(document.statusText()), view);
    status->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);
    layout->addWidget(status);
    layout->addStretch();
    return view;
}

} // namespace

DocumentRootView::DocumentRootView(AudioDocument& document, const EditorFactory& editorFactory, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* editor = editorFactory ? editorFactory(document, AudioEditorLayout::documentWindow(), help()) : nullptr;
    if (!editor)
        editor = placeholder(document);
    editor->setParent(this);
    layout->addWidget(editor);
}

DocumentRootView::Help DocumentRootView::help()
{
    return ui::shortcutHelpOver(ShortcutStore::shared());
}

} // namespace zorv
