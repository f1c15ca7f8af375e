/*
 * Builds one command's row and keeps its widgets in line with a ShortcutRowState. Clicks go one
 * way, through ShortcutsPaneActions to the store and the recorder; the new look comes back the
 * other way, through refresh(), which derives a whole new state and hands it to display(). The
 * click handlers change no widget themselves.
 */
#include "ui/prefs/ShortcutRow.h"

#include "ui/buttons/EditorIcons.h"
#include "ui/kit/ViewKit.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

namespace zorv::ui {
namespace {

constexpr int iconSize = 14;
constexpr int recordMinimumWidth = 110;

// The editor's own glyph as a button icon, drawn sharp at twice the size.
QIcon symbolIcon(EditorIcons::Symbol symbol, const QColor& color)
{
    // With iconSize 14 the pixmap holds 28 by 28 pixels, and the ratio of 2 lets the painter treat
    // it as 14 by 14, so the drawing below is given plain iconSize.
    QPixmap pixmap(iconSize * 2, iconSize * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    prepareCanvas(painter);
    EditorIcons::paintSymbol(painter, symbol, QRectF(0, 0, iconSize, iconSize), iconSize, color);
    // Painting ends before the pixmap is copied into the icon, so the icon gets the finished
    // picture.
    painter.end();
    return QIcon(pixmap);
}

QToolButton* borderlessButton(EditorIcons::Symbol symbol, const QColor& color, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(symbolIcon(symbol, color));
    button->setIconSize(QSize(iconSize, iconSize));
    // A click here leaves the keyboard focus where it was, and Tab passes the button by.
    button->setFocusPolicy(Qt::NoFocus);
    // A hidden button keeps its place, so the record buttons stay aligned.
    QSizePolicy policy = button->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    button->setSizePolicy(policy);
    return button;
}

} // namespace

ShortcutRow::ShortcutRow(EditorCommand command, ShortcutStore& store, ShortcutRecorder& recorder, QWidget* parent)
    : QWidget(parent)
    , command_(command)
    , store_(store)
    , recorder_(recorder)
    , observed_(this, [this] { refresh(); })
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 2, 8, 2);
    title_ = new QLabel(this);
    title_->setTextFormat(Qt::PlainText);
    const QColor secondary = withOpacity(palette().color(QPalette::WindowText), 0.6);
    reset_ = borderlessButton(EditorIcons::Symbol::undo, palette().color(QPalette::WindowText), this);
    record_ = new QPushButton(this);
    record_->setMinimumWidth(recordMinimumWidth);
    record_->setFont(monospacedDigitsFont(13));
    clear_ = borderlessButton(EditorIcons::Symbol::clear, secondary, this);
    clear_->setToolTip(QStringLiteral("No shortcut"));

    layout->addWidget(title_);
    layout->addStretch(1);
    layout->addWidget(reset_);
    layout->addWidget(record_);
    layout->addWidget(clear_);

    connect(record_, &QPushButton::clicked, this, [this] { ShortcutsPaneActions::record(command_, recorder_); });
    connect(clear_, &QToolButton::clicked, this,
            [this] { ShortcutsPaneActions::clear(command_, store_, recorder_); });
    connect(reset_, &QToolButton::clicked, this,
            [this] { ShortcutsPaneActions::reset(command_, store_, recorder_); });
    // Started last: refresh() writes to the label and the three buttons, so they must exist before
    // it can run.
    observed_.start();
}

void ShortcutRow::refresh()
{
    ShortcutRowState state = ShortcutRowState::of(command_, store_, recorder_);
    display(state);
    // Moved only after display() has read it, as the move leaves the local strings unspecified.
    state_ = std::move(state);
}

void ShortcutRow::display(const ShortcutRowState& state)
{
    title_->setText(state.title);
    reset_->setVisible(state.custom);
    reset_->setToolTip(state.resetTooltip);
    record_->setText(state.recordLabel);
    record_->setToolTip(state.recordTooltip);
    // The recording row's button is tinted with the accent colour.
    QPalette tint = palette();
    // While the row is not recording, the unchanged copy of its palette goes to the button, which
    // takes off the tint of an earlier recording.
    if (state.recording) {
        tint.setColor(QPalette::Button, palette().color(QPalette::Highlight));
        tint.setColor(QPalette::ButtonText, palette().color(QPalette::HighlightedText));
    }
    record_->setPalette(tint);
    clear_->setEnabled(state.clearable);
    clear_->setVisible(state.clearable);
}

} // namespace zorv::ui
