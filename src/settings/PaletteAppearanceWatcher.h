#pragma once

#include <QObject>

#include <functional>

namespace zorv {

// Watches the application palette and reports whether it looks dark after
// every change. The report comes from the event loop, after the change has
// been handled, with the palette read at that moment; destroying the watcher
// drops any report still waiting. Needs the application object; without one
// it never reports.
class PaletteAppearanceWatcher final : public QObject {
public:
    explicit PaletteAppearanceWatcher(std::function<void(bool isDark)> report);
    ~PaletteAppearanceWatcher() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(bool isDark)> report_;
};

} // namespace zorv
