#include "app/shell/EditorViewFactory.h"

#include "app/document/AudioDocument.h"
#include "app/shell/ThemeFollower.h"
#include "platform/observation/NotificationCenter.h"
#include "settings/ThemeStore.h"
#include "ui/kit/ObservedPaint.h"
#include "ui/view/AudioEditorView.h"

namespace zorv {
namespace {

// Keeps one editor view in step with its document and the theme store; a
// child of the view, so both followings end with it. The document outlives
// its window and so the view.
class EditorViewFollower final : public QObject {
public:
    EditorViewFollower(ui::AudioEditorView& view, const AudioDocument& document, ThemeStore& themes,
                       platform::NotificationCenter& notifications)
        : QObject(&view)
        // The status text reads the document's format and the model's buffer
        // through their observable properties, so any change of either
        // brings this back (once, from the event loop).
        , status_(&view,
                  [&view, &document] { view.setStatusText(QString::fromStdString(document.statusText())); })
    {
        status_.start();
        new ThemeFollower(view, notifications, [&view, &themes] { view.setTheme(themes.currentTheme()); });
    }

private:
    ui::ObservedRefresh status_;
};

} // namespace

DocumentRootView::EditorFactory editorViewFactory(ThemeStore& themes, platform::NotificationCenter& notifications)
{
    return [&themes, &notifications](AudioDocument& document, const AudioEditorLayout& layout,
                                     const DocumentRootView::Help& help) -> QWidget* {
        // No button factory: the view makes its own themed buttons and makes
        // them again with a new theme.
        auto* view = new ui::AudioEditorView(document.model(), themes.currentTheme(), layout,
                                             QString::fromStdString(document.statusText()), help,
                                             ui::AudioEditorView::standardBars(), {});
        new EditorViewFollower(*view, document, themes, notifications);
        return view;
    };
}

} // namespace zorv
