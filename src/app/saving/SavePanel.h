#pragma once

#include "app/saving/PanelModelRelease.h"
#include "app/saving/PanelStart.h"
#include "ui/kit/DialogRunner.h"

#include <QFileDialog>

#include <filesystem>
#include <functional>
#include <optional>

namespace zorv {

// A save panel that checks the file it is about to accept before its own
// question about replacing an existing file: a file the person may not
// write, one reached through a link the system does not follow for them,
// or one `refuse` turns down, is refused with an alert over the panel,
// which stays open for another name. Nobody is asked whether to replace a
// file that will not be written. Where the disk of the file does not answer
// within its patience, it is answered as typed, asking nothing: Qt's own
// answer and checks ask that disk on the main thread, which would hold every
// window until it answers; the write checks the file as it writes, waiting
// for the disk and telling so.
//
// It starts in the folder of the document's file, as PanelStart::in gives
// it (the home folder where that folder's disk does not answer, saying so).
class SavePanel final : public QFileDialog {
public:
    SavePanel(QWidget* parent, const QString& title, const std::optional<std::filesystem::path>& documentFile,
        DialogRunner run);

    // Gives the typed name its final form before it is checked (Save As
    // gives it the chosen format's extension).
    std::function<QString(const QString& typed)> finalName;
    // Answers true, having told the person over the panel, when the file
    // may not be chosen.
    std::function<bool(QWidget& panel, const std::filesystem::path& file)> refuse;

    void accept() override;

    // The file the panel answered as it was accepted (through accept()),
    // else the one it would answer now: the one to write. Not
    // QFileDialog::selectedFiles, which asks the file's disk on the main
    // thread.
    std::filesystem::path target() const;

private:
    SavePanel(QWidget* parent, const QString& title, const PanelStart& start, DialogRunner run);

    // A name typed in the panel's folder (or as typed, when absolute),
    // with the panel's default extension where the name has none, as the
    // panel answers a new file's: asking no disk.
    std::filesystem::path typedTarget(QString name) const;

    // The file a typed name answers: as typed where its disk does not
    // answer (`answers`), else as the panel answers it.
    std::filesystem::path chosenFor(const std::filesystem::path& typed, bool answers) const;

    DialogRunner run_;
    // What accept() decided, once it ran.
    std::optional<std::filesystem::path> chosen_;
    // Destroyed before the panel's own parts.
    PanelModelRelease modelRelease_{*this};
};

} // namespace zorv
