#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace zorv {

class AudioDocument;
class ShortcutStore;

// The editor metrics of the document window (and the loop panel), in
// device-independent pixels, in the editor layout's field order.
struct DocumentEditorLayout {
    double topBarHeight = 42;
    double buttonHeight = 24;
    double slicerBarHeight = 36;
    double overviewHeight = 56;
    double statusBarHeight = 22;
    double dialogButtonWidth = 72;
    double buttonGap = 7;
    double topBarGap = 5;
    double buttonFontSize = 11;
    double buttonPadding = 10;
    double sideMargin = 10;
    double timeRulerHeight = 20;
    double levelRulerWidth = 24;
};

// The content of a document window: the editor view of the document, built
// by the editor factory with the document, the layout above and the tooltip
// function. Without a factory it shows a plain placeholder with the file's
// name and the status text, so the shell runs before the editor view is
// connected.
class DocumentRootView final : public QWidget {
public:
    // The tooltip of a control: its title, and for a control that stands for
    // an editor command (named by raw value) with a current shortcut, the
    // shortcut's display text in parentheses ("Play (Space)").
    using Help = std::function<QString(const QString& title, const QString& identifier)>;
    // Makes the editor view of a document.
    using EditorFactory =
        std::function<QWidget*(AudioDocument& document, const DocumentEditorLayout& layout, const Help& help)>;

    DocumentRootView(AudioDocument& document, const EditorFactory& editorFactory, QWidget* parent = nullptr);

    QWidget* editorView() const { return editor_; }

    // The tooltip rule above, looked up in the store on every call.
    static QString tooltip(const QString& title, const QString& identifier, const ShortcutStore& store);
    // The tooltip rule over the process's shortcut store.
    static Help help();

private:
    QWidget* editor_ = nullptr;
};

} // namespace zorv
