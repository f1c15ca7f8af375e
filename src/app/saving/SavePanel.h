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
// file that will not be written.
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

private:
    SavePanel(QWidget* parent, const QString& title, const PanelStart& start, DialogRunner run);

    // The file the panel would answer now.
    std::filesystem::path target() const;

    DialogRunner run_;
    // Destroyed before the panel's own parts.
    PanelModelRelease modelRelease_{*this};
};

} // namespace zorv
