/*
 * Keeps a save panel's file type filter, default suffix and typed name in step with the format
 * picked in a pop-up. The pop-up is filled from SaveAsFormat::all() in order, so an entry's index
 * is also its index in that array. The constructor and formatChosen() both store the format first
 * and then call apply(), which pushes it to the panel.
 */
#include "app/saving/SaveAsAccessory.h"

#include "app/saving/SavePanelFields.h"
#include "app/saving/SaveAsFormat.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

namespace zorv {

SaveAsAccessory::SaveAsAccessory(QFileDialog* panel, const AudioSaveFormat& format)
    : QWidget(panel)
    , format_(format)
    , panel_(panel)
    , popup_(new QComboBox(this))
{
    const auto& formats = SaveAsFormat::all();
    int selected = 0;
    for (int i = 0; i < int(formats.size()); ++i) {
        popup_->addItem(QString::fromStdString(SaveAsFormat::title(formats[size_t(i)])));
        if (formats[size_t(i)] == format)
            selected = i;
    }
    popup_->setCurrentIndex(selected);
    // Taken from the list, not from the argument: a format outside it leaves `selected` at 0, and
    // format_ must agree with the entry the pop-up shows.
    format_ = formats[size_t(selected)];
    // QComboBox sends `activated` for a person's choice, not for setCurrentIndex, which is why the
    // constructor calls apply() itself.
    connect(popup_, &QComboBox::activated, this, &SaveAsAccessory::formatChosen);

    auto* row = new QHBoxLayout(this);
    row->setSpacing(8);
    row->setContentsMargins(20, 10, 20, 10);
    row->addWidget(new QLabel(QStringLiteral("Format:"), this));
    row->addWidget(popup_);
    row->addStretch(1);

    // The widget-based dialog lays its controls out in a grid; the chooser
    // takes a row of its own below them.
    if (auto* grid = qobject_cast<QGridLayout*>(panel->layout()))
        grid->addWidget(this, grid->rowCount(), 0, 1, grid->columnCount());
    apply();
}

void SaveAsAccessory::formatChosen(int index)
{
    const auto& formats = SaveAsFormat::all();
    format_ = formats[size_t(std::clamp(index, 0, int(formats.size()) - 1))];
    apply();
}

void SaveAsAccessory::apply()
{
    if (!panel_)
        return;
    const QString extension = QString::fromUtf8(SaveAsFormat::fileExtension(format_));
    panel_->setNameFilter(SavePanelFields::nameFilter(format_));
    panel_->setDefaultSuffix(extension);
    SavePanelFields::setName(*panel_, SavePanelFields::withExtension(SavePanelFields::name(*panel_), extension));
}

} // namespace zorv
