#pragma once

#include "app/shell/AppDelegate.h"
#include "ui/prefs/PreferencesModels.h"

#include <functional>
#include <memory>

namespace zorv {

namespace ui {
class PreferencesWindowController;
} // namespace ui

// The preferences window as the application delegate drives it.
class PreferencesWindowAdapter final : public PreferencesWindow {
public:
    explicit PreferencesWindowAdapter(ui::PreferencesModels models);
    ~PreferencesWindowAdapter() override;

    void select(PreferencesTab tab) override;
    void present(QScreen* screen) override;
    QWidget& widget() override;

    ui::PreferencesWindowController& window() const { return *window_; }

private:
    std::unique_ptr<ui::PreferencesWindowController> window_;
};

// The delegate's factory of the preferences window over the process's shared
// models (AppDelegate::Options::preferencesFactory).
std::function<std::unique_ptr<PreferencesWindow>()> preferencesWindowFactory();

} // namespace zorv
