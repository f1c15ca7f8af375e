#pragma once

#include "platform/observation/NotificationCenter.h"

#include <QObject>

#include <functional>

namespace zorv {

// Calls `restyle` on every theme change the theme store announces, for as
// long as `owner` lives (a child of it). The center must outlive the owner.
class ThemeFollower final : public QObject {
public:
    ThemeFollower(QObject& owner, platform::NotificationCenter& notifications, std::function<void()> restyle);

private:
    platform::NotificationCenter::Observation observation_;
};

} // namespace zorv
