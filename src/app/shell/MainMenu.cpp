#include "app/shell/MainMenu.h"

#include "app/document/AudioDocument.h"
#include "app/document/CommandMenuItem.h"
#include "app/shell/DocumentWindowController.h"
#include "app/shell/KeyRouter.h"
#include "app/shell/MenuBarKeys.h"
#include "app/shell/RecentDocuments.h"
#include "app/shell/RecentMenuTitles.h"
#include "app/shell/ShellActions.h"
#include "settings/EditorCommand.h"
#include "settings/ShortcutStore.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <limits>
#include <utility>
#include <vector>

namespace zorv::MainMenu {
namespace {

constexpr const char* windowListItem = "zorvWindowListItem";
// Set on each window as its menu bar is built: the order windows opened in.
constexpr const char* openingOrder = "zorvOpeningOrder";

// The application's own keys, whatever the shortcut store holds.
const QKeySequence settingsKeys(Qt::ControlModifier | Qt::Key_Comma);

using Menu = EditorCommand::Menu;

// What the items of one window's menu bar act on.
struct ItemTargets {
    QWidget& window;
    ShellActions& shell;
    DocumentLookup document;
};

// An item that performs its editor command on the window's document.
QAction* commandItem(QMenu& menu, EditorCommand command, const DocumentLookup& document)
{
    QAction* action = menu.addAction(QString::fromUtf8(command.title()));
    CommandMenuItem::mark(*action, command);
    QObject::connect(action, &QAction::triggered, action, [action, document] {
        if (AudioDocument* target = document())
            CommandMenuItem::perform(*target, *action);
    });
    return action;
}

// An item with an action of its own that still takes its command's shortcut.
template <class Fn>
QAction* ownItem(QMenu& menu, EditorCommand command, Fn&& triggered)
{
    QAction* action = menu.addAction(QString::fromUtf8(command.title()));
    action->setData(QString::fromUtf8(command.rawValue()));
    QObject::connect(action, &QAction::triggered, action, std::forward<Fn>(triggered));
    return action;
}

template <class Fn>
QAction* fixedItem(QMenu& menu, const QString& title, const QKeySequence& keys, Fn&& triggered)
{
    QAction* action = menu.addAction(title);
    action->setShortcut(keys);
    QObject::connect(action, &QAction::triggered, action, std::forward<Fn>(triggered));
    return action;
}

// Open and Close are the application's: they act in any window, with a
// document or without (the drop window). Every other command goes to the
// window's document.
void addItem(QMenu& menu, EditorCommand command, const ItemTargets& targets)
{
    if (command == EditorCommand::open) {
        ownItem(menu, command, [&shell = targets.shell] { shell.runOpenPanel(); });
    } else if (command == EditorCommand::close) {
        ownItem(menu, command, [target = QPointer<QWidget>(&targets.window)] {
            if (target)
                target->close();
        });
    } else {
        commandItem(menu, command, targets.document);
    }
}

QMenu* addMenu(QMenuBar& bar, const QString& title, const DocumentLookup& document)
{
    QMenu* menu = bar.addMenu(title);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, document] { validate(*menu, document()); });
    return menu;
}

void buildApplicationMenu(QMenuBar& bar, ShellActions& shell, const DocumentLookup& document)
{
    QMenu* menu = addMenu(bar, QStringLiteral("Zorv Audio Editor"), document);
    fixedItem(*menu, QStringLiteral("About Zorv Audio Editor"), {}, [&shell] { shell.showAbout(); });
    menu->addSeparator();
    fixedItem(*menu, QStringLiteral("Settings…"), settingsKeys, [&shell] { shell.showPreferences(std::nullopt); });
    menu->addSeparator();
    fixedItem(*menu, QStringLiteral("Quit Zorv Audio Editor"), quitKeys(), [&shell] { shell.quit(); });
}

// The widest an Open Recent item's text may be on the window's screen: half
// its width, so that the submenu opens beside the File menu and both stay on
// the screen.
int recentTitleWidth(const QWidget& window)
{
    const QScreen* screen = window.screen();
    return screen ? screen->availableGeometry().width() / 2 : std::numeric_limits<int>::max();
}

void fillRecentMenu(QMenu& recent, const QWidget& window, ShellActions& shell)
{
    recent.clear();
    const std::vector<std::filesystem::path> files = shell.recentDocuments().files();
    const std::vector<RecentMenuTitles::Title> titles = RecentMenuTitles::parts(files);
    const int width = recentTitleWidth(window);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::filesystem::path& file = files[i];
        QAction* item = recent.addAction(RecentMenuTitles::elided(titles[i], recent.fontMetrics(), width));
        item->setToolTip(QFile::decodeName(file.string().c_str()));
        QObject::connect(item, &QAction::triggered, item, [&shell, file] { shell.openFiles({file}); });
    }
    if (!recent.isEmpty())
        recent.addSeparator();
    QAction* clear = recent.addAction(QStringLiteral("Clear Menu"));
    clear->setEnabled(!files.empty());
    QObject::connect(clear, &QAction::triggered, clear, [&shell] { shell.recentDocuments().clear(); });
}

void addOpenRecent(QMenu& menu, QWidget& window, ShellActions& shell)
{
    QMenu* recent = menu.addMenu(QStringLiteral("Open Recent"));
    recent->setToolTipsVisible(true); // each item's full path
    QObject::connect(recent, &QMenu::aboutToShow, recent,
                     [recent, &window, &shell] { fillRecentMenu(*recent, window, shell); });
    fillRecentMenu(*recent, window, shell);
}

void addFullScreen(QMenu& menu, QWidget& window)
{
    menu.addSeparator();
    QPointer<QWidget> target(&window);
    QAction* fullScreen = fixedItem(menu, QStringLiteral("Enter Full Screen"),
                                    QKeySequence(Qt::MetaModifier | Qt::ControlModifier | Qt::Key_F), [target] {
                                        if (target)
                                            target->setWindowState(target->windowState() ^ Qt::WindowFullScreen);
                                    });
    QObject::connect(&menu, &QMenu::aboutToShow, fullScreen, [fullScreen, target] {
        const bool full = target && target->isFullScreen();
        fullScreen->setText(full ? QStringLiteral("Exit Full Screen") : QStringLiteral("Enter Full Screen"));
    });
}

// A menu of commands: the items of `which` run by run, a separator between
// runs, and the menu's own items: Open Recent after File's first run (Open),
// full screen at the end of View.
void buildCommandMenu(QMenuBar& bar, Menu which, const ItemTargets& targets)
{
    QMenu* menu = addMenu(bar, QString::fromUtf8(EditorCommand::title(which)), targets.document);
    const auto runs = EditorCommand::menuSections(which);
    for (std::size_t run = 0; run < runs.size(); ++run) {
        if (run > 0)
            menu->addSeparator();
        for (EditorCommand command : runs[run])
            addItem(*menu, command, targets);
        if (which == Menu::file && run == 0)
            addOpenRecent(*menu, targets.window, targets.shell);
    }
    if (which == Menu::view)
        addFullScreen(*menu, targets.window);
}

// The shown windows with menu bars, in the order they were opened.
std::vector<QWidget*> windowsInOpeningOrder()
{
    std::vector<QWidget*> windows;
    for (QWidget* topLevel : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(topLevel) && topLevel->isVisible())
            windows.push_back(topLevel);
    // The platform lists its windows in no stable order; the menu bar of
    // each was built as it opened.
    std::stable_sort(windows.begin(), windows.end(), [](const QWidget* a, const QWidget* b) {
        return a->property(openingOrder).toULongLong() < b->property(openingOrder).toULongLong();
    });
    return windows;
}

// The Window menu's names of `windows`: a document's file named as Open
// Recent names it, so that files of one name show their folders; any other
// window by its title.
std::vector<QString> windowListTitles(const std::vector<QWidget*>& windows)
{
    std::vector<QString> titles;
    std::vector<std::filesystem::path> files;
    std::vector<std::size_t> fileItems;
    for (const QWidget* window : windows) {
        const auto* documentWindow = dynamic_cast<const DocumentWindowController*>(window);
        if (documentWindow && documentWindow->document().fileURL()) {
            fileItems.push_back(titles.size());
            files.push_back(*documentWindow->document().fileURL());
        }
        titles.push_back(window->windowTitle().remove(QStringLiteral("[*]")));
    }
    const std::vector<QString> fileTitles = RecentMenuTitles::titles(files);
    for (std::size_t i = 0; i < fileItems.size(); ++i)
        titles[fileItems[i]] = fileTitles[i];
    return titles;
}

// The windows of the application after the menu's fixed items, the menu's
// own window checked.
void fillWindowList(QMenu& menu, QWidget& window)
{
    for (QAction* action : menu.actions())
        if (action->property(windowListItem).toBool())
            delete action;
    QAction* separator = menu.addSeparator();
    separator->setProperty(windowListItem, true);
    const std::vector<QWidget*> windows = windowsInOpeningOrder();
    const std::vector<QString> titles = windowListTitles(windows);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        QAction* item = menu.addAction(titles[i]);
        item->setProperty(windowListItem, true);
        item->setCheckable(true);
        item->setChecked(windows[i] == &window);
        QPointer<QWidget> target(windows[i]);
        QObject::connect(item, &QAction::triggered, item, [target] {
            if (target) {
                target->showNormal();
                target->raise();
                target->activateWindow();
            }
        });
    }
}

void buildWindowMenu(QMenuBar& bar, QWidget& window, const DocumentLookup& document)
{
    QMenu* menu = addMenu(bar, QStringLiteral("Window"), document);
    QPointer<QWidget> target(&window);
    fixedItem(*menu, QStringLiteral("Minimize"), QKeySequence(Qt::ControlModifier | Qt::Key_M), [target] {
        if (target)
            target->showMinimized();
    });
    fixedItem(*menu, QStringLiteral("Zoom"), {}, [target] {
        if (target)
            target->setWindowState(target->windowState() ^ Qt::WindowMaximized);
    });
    menu->addSeparator();
    fixedItem(*menu, QStringLiteral("Bring All to Front"), {}, [target] {
        for (QWidget* topLevel : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow*>(topLevel) && topLevel->isVisible())
                topLevel->raise();
        if (target) {
            target->raise();
            target->activateWindow();
        }
    });
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, target] {
        if (target)
            fillWindowList(*menu, *target);
    });
}

std::vector<QAction*> actionsUnder(QWidget& menu)
{
    std::vector<QAction*> all;
    for (QAction* action : menu.actions()) {
        all.push_back(action);
        if (QMenu* submenu = action->menu()) {
            const auto below = actionsUnder(*submenu);
            all.insert(all.end(), below.begin(), below.end());
        }
    }
    return all;
}

// Only the items of commands that run again while their key is held repeat
// on their shortcuts; the key router keeps the others to one run per press.
void setRepeats(QWidget& menu)
{
    for (QAction* action : actionsUnder(menu)) {
        const auto command = CommandMenuItem::commandOf(*action);
        action->setAutoRepeat(command && KeyRouter::repeatsWhileHeld(*command));
    }
}

} // namespace

const QKeySequence& quitKeys()
{
    static const QKeySequence keys(Qt::ControlModifier | Qt::Key_Q);
    return keys;
}

void build(QMenuBar& bar, QWidget& window, ShellActions& shell, DocumentLookup document)
{
    static qulonglong opened = 0;
    window.setProperty(openingOrder, ++opened);
    MenuBarKeys::withoutAltNavigation(bar);
    buildApplicationMenu(bar, shell, document);
    const ItemTargets targets{window, shell, document};
    for (Menu which : EditorCommand::allMenus())
        buildCommandMenu(bar, which, targets);
    buildWindowMenu(bar, window, document);
    QMenu* help = addMenu(bar, QStringLiteral("Help"), document);
    fixedItem(*help, QStringLiteral("Keyboard Shortcuts…"), {},
              [&shell] { shell.showPreferences(PreferencesTab::shortcuts); });
    setRepeats(bar);
    applyShortcuts(bar, ShortcutStore::shared());
    validate(bar, document());
}

void addApplicationShortcuts(QWidget& window, ShellActions& shell)
{
    auto add = [&window](const QString& title, auto triggered) {
        auto* action = new QAction(title, &window);
        action->setAutoRepeat(false); // none of them runs again while its key is held
        window.addAction(action);
        QObject::connect(action, &QAction::triggered, action, std::move(triggered));
        return action;
    };
    add(QStringLiteral("Quit Zorv Audio Editor"), [&shell] { shell.quit(); })->setShortcut(quitKeys());
    add(QStringLiteral("Settings…"), [&shell] { shell.showPreferences(std::nullopt); })->setShortcut(settingsKeys);
    add(QStringLiteral("Open…"), [&shell] { shell.runOpenPanel(); })->setData(QStringLiteral("open"));
    QPointer<QWidget> target(&window);
    add(QStringLiteral("Close"), [target] {
        if (target)
            target->close();
    })->setData(QStringLiteral("close"));
    applyShortcuts(window, ShortcutStore::shared());
}

void applyShortcuts(QWidget& menu, const ShortcutStore& store)
{
    for (QAction* action : actionsUnder(menu)) {
        const auto command = CommandMenuItem::commandOf(*action);
        if (!command)
            continue;
        const auto shortcut = store.shortcut(*command);
        action->setShortcut(shortcut ? shortcut->keySequence() : QKeySequence());
    }
}

void applyShortcutsEverywhere(const ShortcutStore& store)
{
    for (QWidget* topLevel : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<QMainWindow*>(topLevel); window && window->menuWidget())
            applyShortcuts(*window->menuWidget(), store);
        else
            applyShortcuts(*topLevel, store); // the application's shortcuts of a window without menus
    }
}

void validate(QWidget& menu, AudioDocument* document)
{
    for (QAction* action : actionsUnder(menu)) {
        const auto command = CommandMenuItem::commandOf(*action);
        if (!command || action->menu())
            continue;
        if (!document) {
            // Without a document only the application's own items work.
            const auto value = command->value();
            action->setEnabled(value == EditorCommand::open || value == EditorCommand::close);
            continue;
        }
        // Open and Close, which are no command items, work in every window.
        action->setEnabled(CommandMenuItem::validate(*document, *action).value_or(true));
    }
}

} // namespace zorv::MainMenu
