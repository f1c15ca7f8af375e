#pragma once

#include "ui/kit/AudioEditorHelp.h"
#include "ui/kit/AudioEditorLayout.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace zorv {

class AudioDocument;

// The content of a document window: the editor view of the document, built
// by the editor factory with the document, the document window's editor
// layout and the tooltip function. Without a factory it shows a plain
// placeholder with the file's name and the status text.
class DocumentRootView final : public QWidget {
public:
    // The tooltip of a control: its title, and for a control that stands for
    // an editor command (named by raw value) with a current shortcut, the
    // shortcut's display text in parentheses ("Play (Space)").
    using Help = ui::AudioEditorHelp;
    // Makes the editor view of a document.
    using EditorFactory =
        std::function<QWidget*(AudioDocument& document, const AudioEditorLayout& layout, const Help& help)>;

    DocumentRootView(AudioDocument& document, const EditorFactory& editorFactory, QWidget* parent = nullptr);

    // The tooltip rule over the process's shortcut store, looked up on every call.
    static Help help();
};

} // namespace zorv
