#pragma once

#include <QDialog>

namespace zorv {

// The About panel: the application's name, the version of this build
// followed by "d", and a credits line linking to the maker's site.
class AboutDialog final : public QDialog {
public:
    // The maker's site, as the credits line shows it and as it opens.
    static constexpr const char* makerDomain = "zorv.example";
    static constexpr const char* makerURL = "https://zorv.example/";

    explicit AboutDialog(QWidget* parent = nullptr);

    // Shows the panel. It runs modally until closed, unless another modal
    // run is in progress: then it is only shown, without a run of its own.
    void present();
};

} // namespace zorv
