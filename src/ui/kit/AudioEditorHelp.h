#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <string_view>

class QWidget;

namespace zorv {
class ShortcutStore;
}

namespace zorv::ui {

// The document's tooltip rule: a control's text and the raw value of the
// editor command it runs become its tooltip.
using AudioEditorHelp = std::function<QString(const QString& text, std::string_view command)>;

// The text, then " (", the command's current shortcut in display form and
// ")" when `command` names a command that has a shortcut; else the text.
QString shortcutHelp(const QString& text, std::string_view command, const ShortcutStore& store);
// That rule over `store`, which must outlive the function.
AudioEditorHelp shortcutHelpOver(const ShortcutStore& store);
// The text alone (views made without a document).
AudioEditorHelp plainHelp();

// A tooltip computed each time it is about to be shown, so it follows
// changes (shortcuts, model values) without the widget being rebuilt.
class DeferredToolTip final : public QObject {
    Q_OBJECT

public:
    using Source = std::function<QString()>;

    // Installs (or replaces) the widget's deferred tooltip.
    static void install(QWidget* widget, Source source);
    // The tooltip the widget would show now; empty without one.
    static QString textOf(const QWidget* widget);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DeferredToolTip(QWidget* widget, Source source);

    Source source_;
};

} // namespace zorv::ui
