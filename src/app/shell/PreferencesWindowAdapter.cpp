/*
 * Passes the application's preferences calls on to a window controller that the adapter owns.
 */
#include "app/shell/PreferencesWindowAdapter.h"

#include "ui/prefs/PreferencesWindowController.h"

#include <utility>

namespace zorv {

PreferencesWindowAdapter::PreferencesWindowAdapter(ui::PreferencesModels models)
    : window_(std::make_unique<ui::PreferencesWindowController>(std::move(models)))
{
}

// Defined here, where the controller is a complete type: unique_ptr needs that to delete it.
PreferencesWindowAdapter::~PreferencesWindowAdapter() = default;

void PreferencesWindowAdapter::select(PreferencesTab tab)
{
    window_->select(tab);
}

void PreferencesWindowAdapter::present(QScreen* screen)
{
    window_->present(screen);
}

QWidget& PreferencesWindowAdapter::widget()
{
    return *window_;
}

std::function<std::unique_ptr<PreferencesWindow>()> preferencesWindowFactory()
{
    // Each call makes a new adapter with its own controller.
    return [] { return std::make_unique<PreferencesWindowAdapter>(ui::PreferencesModels::shared()); };
}

} // namespace zorv
