/*
 * Reads and sets the file name and an extra message line in a widget-based file dialog, and builds
 * its name filters. The name field and the message label are looked up by object name on each
 * call, so no state is kept here and the panel owns both. When the name field is not found, name()
 * and setName() go through the dialog's own file selection instead.
 */
#include "app/saving/SavePanelFields.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include <memory>
#include <vector>

namespace zorv::SavePanelFields {

namespace {

// The widget-based dialog's name field carries this object name.
QLineEdit* nameField(const QFileDialog& panel)
{
    return panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

const QString messageName = QStringLiteral("savePanelMessage");

} // namespace

QString name(const QFileDialog& panel)
{
    if (const QLineEdit* field = nameField(panel))
        return field->text();
    const QStringList selected = panel.selectedFiles();
    return selected.isEmpty() ? QString() : QFileInfo(selected.first()).fileName();
}

void setName(QFileDialog& panel, const QString& name, Notify notify)
{
    QLineEdit* field = nameField(panel);
    if (!field) {
        panel.selectFile(name);
        return;
    }
    // Holds the blockers until the function returns, so the signals are still off when setText
    // runs; one local to its `if` would be released before the change it should silence.
    std::vector<std::unique_ptr<QSignalBlocker>> quiet;
    // A file picked in the panel's list (the old name, say) would otherwise
    // stay selected and be the panel's answer: the dialog only drops it for
    // text typed into the focused field.
    for (QAbstractItemView* view : panel.findChildren<QAbstractItemView*>())
        if (QItemSelectionModel* selection = view->selectionModel()) {
            // The blocker has to exist before clearSelection(), which would otherwise announce the
            // change to whatever listens to the selection.
            if (notify == Notify::no)
                quiet.push_back(std::make_unique<QSignalBlocker>(selection));
            selection->clearSelection();
        }
    if (notify == Notify::no)
        quiet.push_back(std::make_unique<QSignalBlocker>(field));
    field->setText(name);
}

QString withExtension(const QString& name, const QString& extension)
{
    // Whatever follows the last dot is replaced, audio extension or not: with "wav", "take.aif"
    // gives "take.wav". A dot at position 0 starts a hidden name and is kept, so ".take" gives
    // ".take.wav".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    return stem + QLatin1Char('.') + extension;
}

QString nameFilter(const AudioSaveFormat& format)
{
    switch (format.container) {
    case AudioSaveFormat::Container::wav:
        return QStringLiteral("WAV audio (*.wav *.wave)");
    case AudioSaveFormat::Container::aiff:
        return QStringLiteral("AIFF audio (*.aif *.aiff)");
    case AudioSaveFormat::Container::flac:
        return QStringLiteral("FLAC audio (*.flac)");
    }
    return {};
}

QString nameFilter(const QString& extension)
{
    return QStringLiteral("Audio files (*.%1)").arg(extension);
}

void setMessage(QFileDialog& panel, const QString& text)
{
    QLabel* label = panel.findChild<QLabel*>(messageName);
    if (!label) {
        label = new QLabel(&panel);
        // This name lets later calls and message() find the label, so a second setMessage()
        // changes the text instead of adding another row.
        label->setObjectName(messageName);
        label->setWordWrap(true);
        // rowCount() is one past the last row, so the label lands below everything laid out so far
        // and spans the full width.
        if (auto* grid = qobject_cast<QGridLayout*>(panel.layout()))
            grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    }
    label->setText(text);
}

void addMessage(QFileDialog& panel, const QString& line)
{
    // Lines pile up in call order: adding "A" and then "B" shows "A" above "B", with no blank line
    // before the first.
    const QString shown = message(panel);
    setMessage(panel, shown.isEmpty() ? line : shown + QLatin1Char('\n') + line);
}

QString message(const QFileDialog& panel)
{
    const QLabel* label = panel.findChild<QLabel*>(messageName);
    return label ? label->text() : QString();
}

} // namespace zorv::SavePanelFields
