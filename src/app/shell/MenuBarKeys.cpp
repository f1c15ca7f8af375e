#include "app/shell/MenuBarKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>

namespace zorv::MenuBarKeys {
namespace {

// The application's style but for the Alt key navigation of menu bars.
class NoAltNavigationStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// One for every menu bar, made on first use over a copy of the
// application's style and kept as long as the application.
QStyle& noAltNavigationStyle()
{
    static QPointer<NoAltNavigationStyle> style;
    if (!style) {
        style = new NoAltNavigationStyle(QStyleFactory::create(QApplication::style()->name()));
        style->setParent(qApp);
    }
    return *style;
}

} // namespace

bool isMenuKey(const QKeyEvent& event)
{
    constexpr Qt::KeyboardModifiers held = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    return event.key() == Qt::Key_F10 && !(event.modifiers() & held);
}

bool openFirstMenu(QWidget& window)
{
    auto* bar = window.findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    if (!bar || !bar->isVisible())
        return false;
    for (QAction* item : bar->actions()) {
        if (!item->menu() || !item->isVisible() || !item->isEnabled())
            continue;
        bar->setActiveAction(item);
        return true;
    }
    return false;
}

void withoutAltNavigation(QMenuBar& bar)
{
    bar.setStyle(&noAltNavigationStyle());
}

} // namespace zorv::MenuBarKeys
