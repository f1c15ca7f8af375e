/*
 * Lists the store's themes and keeps the highlighted row and the store's selected theme in step,
 * in both directions. refresh() carries changes of the store to the list, rebuilding the rows only
 * when the entries differ; selectionChanged() carries the user's choice to the store. Code that
 * changes the list on the store's behalf blocks the list's signals, so that its changes are not
 * taken for a choice. The buttons hand their work to the store or the workspace.
 */
#include "ui/prefs/ThemePane.h"

#include "ui/kit/ViewKit.h"
#include "ui/prefs/PaneStyle.h"
#include "ui/prefs/ThemeEntryText.h"
#include "ui/prefs/ThemeSwatch.h"

#include "platform/text/Utf8.h"
#include "settings/ThemeStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <utility>

namespace zorv::ui {
namespace {

// Each item keeps its theme's id under this role, so rows are matched by id and not by name or
// position.
constexpr int idRole = Qt::UserRole;

// A row: the swatch, then the name over where the theme comes from.
QWidget* rowWidget(const ThemeEntry& entry, QWidget* parent)
{
    auto* row = new QWidget(parent);
    // Clicks go to the list, which selects the row.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(10);
    layout->addWidget(new ThemeSwatch(entry.theme, row), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* name = new QLabel(QString::fromStdString(entry.name), row);
    // A name with markup in it is shown as written.
    name->setTextFormat(Qt::PlainText);
    name->setObjectName(QStringLiteral("name"));
    auto* subtitle = new QLabel(themeSubtitle(entry), row);
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    subtitle->setFont(ui::font(11));
    QPalette faded = subtitle->palette();
    faded.setColor(QPalette::WindowText, PaneStyle::secondaryColor(*row));
    subtitle->setPalette(faded);
    texts->addWidget(name);
    texts->addWidget(subtitle);
    layout->addLayout(texts, 1);
    layout->setAlignment(texts, Qt::AlignVCenter);
    return row;
}

// A file name need not be valid UTF-8. Invalid bytes are replaced, so the result is for display
// only and may no longer name the file.
QString shownName(const std::filesystem::path& path)
{
    return QString::fromStdString(platform::replacingInvalidUtf8(path.native()));
}

// Where a saved theme file is, for a desktop that could not show it: an
// information alert over the pane's window, which it does not hold up.
void tellWhereSaved(QWidget* window, const std::filesystem::path& file)
{
    auto* box = new QMessageBox(QMessageBox::Information, QString(),
                                QStringLiteral("The theme was saved as \u201C%1\u201D.").arg(shownName(file.filename())),
                                QMessageBox::Ok, window);
    box->setInformativeText(
        QStringLiteral("It is in the themes folder, %1.").arg(shownName(file.parent_path())));
    box->setWindowModality(Qt::WindowModal);
    // open() returns at once and no pointer to the box is kept, so it has to delete itself when
    // closed; otherwise it would stay until its parent window goes.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace

ThemePane::ThemePane(ThemeStore& themes, ThemeWorkspace workspace, QWidget* parent)
    : QWidget(parent)
    , themes_(themes)
    , workspace_(std::move(workspace))
    , observed_(this, [this] { refresh(); })
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    list_ = new QListWidget(this);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(list_, 1);
    layout->addWidget(PaneStyle::secondaryLabel(
        QStringLiteral("Put theme files in the themes folder, then Reload. \u201CSave as Theme File\u201D writes the "
                       "current theme there for you to edit."),
        this));

    auto* buttons = new QHBoxLayout;
    showFolder_ = new QPushButton(QStringLiteral("Show Themes Folder"), this);
    reload_ = new QPushButton(QStringLiteral("Reload"), this);
    save_ = new QPushButton(QStringLiteral("Save as Theme File"), this);
    buttons->addWidget(showFolder_);
    buttons->addWidget(reload_);
    buttons->addStretch(1);
    buttons->addWidget(save_);
    layout->addLayout(buttons);

    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
    connect(showFolder_, &QPushButton::clicked, this, [this] { workspace_.showThemesFolder(); });
    connect(reload_, &QPushButton::clicked, this, [this] { themes_.reload(); });
    connect(save_, &QPushButton::clicked, this, [this] {
        // The callback holds a QPointer, which becomes null when the pane is destroyed: a call
        // that comes after that shows no alert instead of using a dead pane.
        workspace_.saveAsThemeFile(themes_, [pane = QPointer<ThemePane>(this)](const std::filesystem::path& file) {
            if (pane)
                tellWhereSaved(pane->window(), file);
        });
    });
    // Started last, because refresh() fills the list made above.
    observed_.start();
}

// A row outside the list has no item and gives an empty id.
std::string ThemePane::idAt(int row) const
{
    const QListWidgetItem* item = list_->item(row);
    return item ? item->data(idRole).toString().toStdString() : std::string();
}

void ThemePane::refresh()
{
    std::vector<ThemeEntry> entries = themes_.entries();
    themes_.selectedID(); // observed: the selection follows the store
    // Comparing first keeps the row widgets when only the selection has changed.
    if (entries != shown_)
        rebuild(entries);
    // Moved only after rebuild() has read the entries; selectStoredRow() needs just the ids held
    // by the list's items. It runs after every refresh, since a rebuild loses the highlight.
    shown_ = std::move(entries);
    selectStoredRow();
}

void ThemePane::rebuild(const std::vector<ThemeEntry>& entries)
{
    // clear() drops the selection, and its signal would run selectionChanged() in the middle of
    // the rebuild. Only the list's own signals are held back: its model still tells the view about
    // the new items.
    const QSignalBlocker blocker(list_);
    list_->clear();
    for (const ThemeEntry& entry : entries) {
        auto* item = new QListWidgetItem(list_);
        item->setData(idRole, QString::fromStdString(entry.id));
        QWidget* row = rowWidget(entry, list_);
        // setItemWidget() does not size the item, so the widget's size hint is passed on by hand.
        // The list then owns the widget and deletes it together with the item.
        item->setSizeHint(row->sizeHint());
        list_->setItemWidget(item, row);
    }
    // An empty list has no row to measure, so the minimum height set before stays.
    if (list_->count() > 0)
        PaneStyle::keepMinimumRows(*list_, list_->sizeHintForRow(0));
}

void ThemePane::selectStoredRow()
{
    // Moving the highlight here must not reach selectionChanged(), which itself calls this method
    // when the selection is empty.
    const QSignalBlocker blocker(list_);
    const std::string& selected = themes_.selectedID();
    for (int row = 0; row < list_->count(); ++row)
        if (idAt(row) == selected) {
            list_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
            return;
        }
    // No entry carries the stored id: no row is highlighted, and the store's choice is left as it
    // is.
    list_->clearSelection();
}

void ThemePane::selectionChanged()
{
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) {
        // Clearing the selection is not a choice: the chosen row stays.
        selectStoredRow();
        return;
    }
    // The list allows a single selection, so the first item is the only one.
    const std::string id = selected.front()->data(idRole).toString().toStdString();
    // With A stored, selecting B writes B; selecting the row that is already stored writes
    // nothing.
    if (id != themes_.selectedID())
        themes_.setSelectedID(id);
}

} // namespace zorv::ui
