#include "ui/prefs/PreferencesWindowController.h"

#include "ui/prefs/AudioPane.h"
#include "ui/prefs/GeneralPane.h"
#include "ui/prefs/ShortcutsPane.h"
#include "ui/prefs/ThemePane.h"

#include "ui/kit/ScreenFitter.h"

#include "settings/ShortcutRecorder.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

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

    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    for (const PaneFrame& frame : paneFrames()) {
        addTab(frame);
        group->addAction(actions_[frame.tab.index()]);
    }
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

void PreferencesWindowController::addTab(const PaneFrame& frame)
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

    QAction* action = tabBar_->addAction(tabIcon(frame.iconNames), qText(frame.tab.rawValue()));
    action->setCheckable(true);
    action->setObjectName(qText(frame.tab.id()));
    const PreferencesTab tab = frame.tab;
    connect(action, &QAction::triggered, this, [this, tab] { select(tab); });
    actions_[index] = action;
}

void PreferencesWindowController::select(PreferencesTab tab)
{
    const PaneFrame& chosen = paneFrames()[tab.index()];
    selected_ = tab;
    // The pane leaving the screen goes first: the Shortcuts pane ends
    // recording as it disappears.
    for (std::size_t i = 0; i < frames_.size(); ++i)
        if (i != tab.index())
            frames_[i]->hide();
    content_->setFixedSize(chosen.size);
    frames_[tab.index()]->setGeometry(QRect(QPoint(0, 0), chosen.size));
    frames_[tab.index()]->show();
    actions_[tab.index()]->setChecked(true);
    setWindowTitle(qText(tab.rawValue()));
    // A taller pane may reach past the screen's edge: the window takes its
    // new size now and moves back inside.
    if (isVisible()) {
        layout()->activate();
        screenFitter_->fit();
    }
}

void PreferencesWindowController::present()
{
    show();
    raise();
    activateWindow();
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
    if (!placed_) {
        placed_ = true;
        centreOnScreen();
    }
    screenFitter_->fit();
}

void PreferencesWindowController::centreOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect bounds = frameGeometry();
    bounds.moveCenter(screen->availableGeometry().center());
    move(bounds.topLeft());
}

} // namespace zorv::ui
