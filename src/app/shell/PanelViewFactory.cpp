/*
 * Builds functions that make a panel's content widget for a document when called, not before. Each
 * view is created with the theme of that moment, and its ThemeFollower callback reads the store
 * again to hand the view the new one. Both the returned function and that callback hold the store
 * by reference, so it must outlive them.
 */
#include "app/shell/PanelViewFactory.h"

#include "app/document/AudioDocument.h"
#include "app/shell/DocumentRootView.h"
#include "app/shell/EqApplyTitle.h"
#include "app/shell/ThemeFollower.h"
#include "platform/observation/NotificationCenter.h"
#include "settings/ThemeStore.h"
#include "ui/eq/EqView.h"
#include "ui/kit/AudioEditorLayout.h"
#include "ui/loop/AudioEditorLoopPanel.h"

namespace zorv {

DocumentPanel::ContentFactory loopPanelViewFactory(ThemeStore& themes, platform::NotificationCenter& notifications)
{
    return [&themes, &notifications](AudioDocument& document, QWidget* parent) -> QWidget* {
        auto* panel = new ui::AudioEditorLoopPanel(document.model(), themes.currentTheme(),
                                                   AudioEditorLayout::documentWindow(), DocumentRootView::help(),
                                                   parent);
        new ThemeFollower(*panel, notifications, [panel, &themes] { panel->setTheme(themes.currentTheme()); });
        return panel;
    };
}

DocumentPanel::ContentFactory eqPanelViewFactory(ThemeStore& themes, platform::NotificationCenter& notifications)
{
    return [&themes, &notifications](AudioDocument& document, QWidget* parent) -> QWidget* {
        auto* view = new EqView(document.eq(), EqTheme(themes.currentTheme()), EqApplyTitle::of(document.model()),
                                EqLayout{}, parent);
        // The constructor got the title for the model as it is now; this callback sets later ones
        // through a bare pointer, valid only while the view lives.
        EqApplyTitle::follow(*view, document.model(), [view](const QString& title) { view->setApplyTitle(title); });
        new ThemeFollower(*view, notifications, [view, &themes] { view->setTheme(EqTheme(themes.currentTheme())); });
        return view;
    };
}

} // namespace zorv
