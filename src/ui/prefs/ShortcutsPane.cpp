/*
 * Lays out a hint, a scrolling list of command rows under group headers, and a bottom line with
 * the notice and the restore button. Each row observes the store and the recorder for itself, so
 * the pane's own refresh() deals only with the notice. The list is built once, in the constructor,
 * and rows_ then finds a row by its command's index.
 */
#include "ui/prefs/ShortcutsPane.h"

#include "ui/kit/ViewKit.h"
#include "ui/prefs/NoticeLabel.h"
#include "ui/prefs/PaneStyle.h"
#include "ui/prefs/ShortcutRow.h"
#include "ui/prefs/ShortcutRowState.h"

#include "settings/ShortcutRecorder.h"
#include "settings/ShortcutStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zorv::ui {
namespace {

QLabel* groupHeader(EditorCommand::Group group, QWidget* parent)
{
    const std::string_view name = EditorCommand::rawValue(group);
    auto* header = new QLabel(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())), parent);
    header->setFont(ui::font(12, FontWeight::bold));
    header->setContentsMargins(8, 8, 8, 2);
    return header;
}

} // namespace

ShortcutsPane::ShortcutsPane(ShortcutStore& store, ShortcutRecorder& recorder, QWidget* parent)
    : QWidget(parent)
    , store_(store)
    , recorder_(recorder)
    , observed_(this, [this] { refresh(); })
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(PaneStyle::secondaryLabel(
        QStringLiteral("Click a shortcut, then press the new keys. Any key works, with or without modifiers."), this));

    list_ = new QScrollArea(this);
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setWidget(makeList());
    // makeList() must have run by now, as it fills rows_. The first row's height stands for all
    // rows here, so there has to be at least one command.
    PaneStyle::keepMinimumRows(*list_, rows_.front()->sizeHint().height());
    layout->addWidget(list_, 1);

    auto* bottom = new QHBoxLayout;
    notice_ = new NoticeLabel(2, this);
    notice_->setFont(PaneStyle::calloutFont());
    QPalette orange = notice_->palette();
    orange.setColor(QPalette::WindowText, PaneStyle::warningColor());
    notice_->setPalette(orange);
    restore_ = new QPushButton(QStringLiteral("Restore Defaults"), this);
    bottom->addWidget(notice_, 1, Qt::AlignVCenter);
    bottom->addStretch(0); // keeps the button at the right edge while no notice shows
    bottom->addWidget(restore_, 0, Qt::AlignVCenter);
    layout->addLayout(bottom);

    connect(restore_, &QPushButton::clicked, this,
            [this] { ShortcutsPaneActions::restoreDefaults(store_, recorder_); });
    // Started last, because refresh() writes to the notice label made above.
    observed_.start();
}

QWidget* ShortcutsPane::makeList()
{
    // Made without a parent: the scroll area takes ownership in setWidget().
    auto* content = new QWidget;
    content->setBackgroundRole(QPalette::Base);
    content->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    // Rows are stored by command index, not in the order shown, so the vector gets its full size
    // first. Every command has to belong to a group, or its slot stays null and row() has nothing
    // to return.
    rows_.resize(EditorCommand::count, nullptr);
    for (const EditorCommand::Group group : EditorCommand::allGroups()) {
        column->addWidget(groupHeader(group, content));
        // The stripes start afresh under each header: a group of three rows gets Base,
        // AlternateBase, Base.
        bool alternate = false;
        for (const EditorCommand command : EditorCommand::commands(group)) {
            auto* row = new ShortcutRow(command, store_, recorder_, content);
            row->setBackgroundRole(alternate ? QPalette::AlternateBase : QPalette::Base);
            row->setAutoFillBackground(true);
            alternate = !alternate;
            rows_[command.index()] = row;
            column->addWidget(row);
        }
    }
    // Takes up the spare height when the viewport is taller than the rows, which would otherwise
    // be spread apart.
    column->addStretch(1);
    return content;
}

void ShortcutsPane::refresh()
{
    const std::optional<std::string>& notice = recorder_.notice.get();
    notice_->setNotice(notice ? QString::fromStdString(*notice) : QString());
    notice_->setVisible(notice.has_value());
}

// Qt also sends this when a parent is hidden, so hiding the frame around the pane is enough to end
// a recording.
void ShortcutsPane::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    ShortcutsPaneActions::disappeared(recorder_);
}

} // namespace zorv::ui
