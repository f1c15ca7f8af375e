#include "ui/prefs/PreferencesWindowController.h"

#include "ui/prefs/AudioPane.h"
#include "ui/prefs/GeneralPane.h"
#include "ui/prefs/ShortcutsPane.h"
#include "ui/prefs/ThemePane.h"

#include "ui/kit/ScreenFit.h"
#include "ui/kit/ScreenFitter.h"

#include "settings/ShortcutRecorder.h"

#include <QAction>
#include <QActionEvent>
#include <QActionGroup>
#include <QCloseEvent>
#include <QIcon>
#include <QScreen>
#include <QShortcut>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace zorv::ui {
namespace {

QString qText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QIcon tabIcon(const std::array<const char*, 2>& names)
{
    for (const char* name : names)
        if (QIcon icon = QIcon::fromTheme(QString::fromLatin1(name)); !icon.isNull())
            return icon;
    return {};
}

} // namespace

const std::array<PreferencesWindowController::PaneFrame, PreferencesTab::count>&
PreferencesWindowController::paneFrames()
{
    static const std::array<PaneFrame, PreferencesTab::count> frames{{
        {PreferencesTab::general, {560, 330}, 0, {"preferences-system", "preferences-other"}},
        {PreferencesTab::audio, {560, 260}, 0, {"audio-speakers", "audio-card"}},
        {PreferencesTab::shortcuts, {600, 600}, 20, {"preferences-desktop-keyboard-shortcuts", "input-keyboard"}},
        {PreferencesTab::theme, {560, 480}, 20, {"preferences-desktop-theme", "applications-graphics"}},
    }};
    return frames;
}

PreferencesWindowController::PreferencesWindowController(PreferencesModels models, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , models_(std::move(models))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window is always exactly as large as its tab bar and the selected
    // pane's frame: the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    tabBar_ = new QToolBar(this);
    tabBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tabBar_->setMovable(false);
    tabBar_->setFloatable(false);
    layout->addWidget(tabBar_);
    content_ = new QWidget(this);
    layout->addWidget(content_);

    screenFitter_ = new ScreenFitter(*this);
    screenFitter_->setSizing(
        [this](const QRect& available, const QMargins& decorations) { fitToArea(available, decorations); });

    // The tabs come first, so that Tab reaches them before the pane's controls.
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    for (const PaneFrame& frame : paneFrames()) {
        addTabButton(frame);
        group->addAction(actions_[frame.tab.index()]);
    }
    for (const PaneFrame& frame : paneFrames())
        addPane(frame);
    addPaneKeys();
    select(PreferencesTab::general);
}

PreferencesWindowController::~PreferencesWindowController() = default;

QWidget* PreferencesWindowController::makePane(PreferencesTab tab)
{
    switch (tab.value()) {
    case PreferencesTab::general:
        return new GeneralPane(models_.general);
    case PreferencesTab::audio:
        return new AudioPane(models_.devices);
    case PreferencesTab::shortcuts:
        return new ShortcutsPane(models_.shortcuts, models_.recorder);
    case PreferencesTab::theme:
        return new ThemePane(models_.themes, models_.workspace);
    }
    return new QWidget;
}

void PreferencesWindowController::addTabButton(const PaneFrame& frame)
{
    QAction* action = tabBar_->addAction(tabIcon(frame.iconNames), qText(frame.tab.rawValue()));
    action->setCheckable(true);
    action->setObjectName(qText(frame.tab.id()));
    const PreferencesTab tab = frame.tab;
    connect(action, &QAction::triggered, this, [this, tab] { select(tab); });
    // A tool bar's buttons take no focus of their own; these are the
    // window's tabs, reached with Tab and pressed with Space as tabs are.
    tabBar_->widgetForAction(action)->setFocusPolicy(Qt::TabFocus);
    actions_[frame.tab.index()] = action;
}

void PreferencesWindowController::addPane(const PaneFrame& frame)
{
    const std::size_t index = frame.tab.index();
    auto* holder = new QWidget(content_);
    auto* margins = new QVBoxLayout(holder);
    margins->setContentsMargins(frame.margin, frame.margin, frame.margin, frame.margin);
    QWidget* pane = makePane(frame.tab);
    pane->setParent(holder);
    margins->addWidget(pane);
    holder->setGeometry(QRect(QPoint(0, 0), frame.size));
    holder->hide();
    frames_[index] = holder;
    panes_[index] = pane;
}

void PreferencesWindowController::addPaneKeys()
{
    const auto add = [this](QKeyCombination keys, int step) {
        auto* shortcut = new QShortcut(QKeySequence(keys), this);
        connect(shortcut, &QShortcut::activated, this, [this, step] { selectNext(step); });
        paneKeys_.push_back(shortcut);
    };
    add(Qt::ControlModifier | Qt::Key_Tab, 1);
    add(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Tab, -1); // Backtab as X11 sends it too
    add(Qt::ControlModifier | Qt::Key_PageDown, 1);
    add(Qt::ControlModifier | Qt::Key_PageUp, -1);
}

void PreferencesWindowController::select(PreferencesTab tab)
{
    selected_ = tab;
    // The pane leaving the screen goes first: the Shortcuts pane ends
    // recording as it disappears.
    for (std::size_t i = 0; i < frames_.size(); ++i)
        if (i != tab.index())
            frames_[i]->hide();
    actions_[tab.index()]->setChecked(true);
    setWindowTitle(qText(tab.rawValue()));
    // On the screen, the fit gives the pane the height the screen leaves it
    // (fitToArea) and moves the window back inside.
    if (isVisible())
        screenFitter_->fit();
    else
        showFrame(paneFrames()[tab.index()].size.height());
}

void PreferencesWindowController::selectNext(int step)
{
    const int count = static_cast<int>(PreferencesTab::count);
    const int index = (static_cast<int>(selected_.index()) + step % count + count) % count;
    select(PreferencesTab::allCases()[static_cast<std::size_t>(index)]);
}

void PreferencesWindowController::fitToArea(const QRect& available, const QMargins& decorations)
{
    const int room = available.height() - decorations.top() - decorations.bottom() - tabBar_->sizeHint().height();
    showFrame(frameHeight(selected_, room));
}

int PreferencesWindowController::frameHeight(PreferencesTab tab, int room) const
{
    const int own = paneFrames()[tab.index()].size.height();
    if (room >= own)
        return own;
    // The pane's controls keep their height and its list keeps its fewest
    // rows; only the list's other rows, and any empty space, are given up.
    const QLayout& layout = *frames_[tab.index()]->layout();
    const int width = paneFrames()[tab.index()].size.width();
    const int shortest = layout.hasHeightForWidth() ? layout.totalMinimumHeightForWidth(width)
                                                     : layout.totalMinimumSize().height();
    return std::min(own, std::max(room, shortest));
}

void PreferencesWindowController::showFrame(int height)
{
    const QSize size(paneFrames()[selected_.index()].size.width(), height);
    QWidget& frame = *frames_[selected_.index()];
    content_->setFixedSize(size);
    frame.setGeometry(QRect(QPoint(0, 0), size));
    frame.show();
    layout()->activate();
}

void PreferencesWindowController::present(QScreen* screen)
{
    // Centred the first time, and again when asked for from a window on
    // another screen: it comes there.
    if (!placed_ || (screen && this->screen() != screen))
        placeOn(screen ? screen : ScreenFit::mainScreen(this));
    show();
    raise();
    activateWindow();
}

void PreferencesWindowController::actionEvent(QActionEvent* event)
{
    QWidget::actionEvent(event);
    // The window's commands (Open, Close…) have the shortcuts the person
    // gives them; one given a pane key takes it, as it would from a tab
    // widget, rather than leave both keys dead as equals.
    const QList<QAction*> commands = actions();
    for (QShortcut* key : paneKeys_)
        key->setEnabled(std::none_of(commands.begin(), commands.end(), [key](const QAction* command) {
            return command->shortcuts().contains(key->key());
        }));
}

void PreferencesWindowController::closeEvent(QCloseEvent* event)
{
    if (models_.recorder.recording.peek())
        models_.recorder.recording.set(std::nullopt);
    event->accept(); // hidden, not deleted: the next request shows it again
}

void PreferencesWindowController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!placed_)
        placeOn(ScreenFit::mainScreen(this));
    screenFitter_->fit();
}

void PreferencesWindowController::placeOn(QScreen* screen)
{
    placed_ = true;
    if (!screen)
        return;
    // The platform window is made on that screen, at its scale, and the
    // window centred there before the window manager first sees it: made on
    // another screen and moved as it maps, it may be placed before the move
    // arrives, or moved by the scale of the screen it was made on.
    winId();
    windowHandle()->setScreen(screen);
    const QRect available = screen->availableGeometry();
    fitToArea(available, ScreenFit::decorations(*this));
    QRect bounds = frameGeometry();
    bounds.moveCenter(available.center());
    move(bounds.topLeft());
}

} // namespace zorv::ui
