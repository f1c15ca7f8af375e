/*
 * Formats integers as text with a unit, directly or through a reusable formatter.
 */
#include "ui/controls/ValueWithUnit.h"

#include <utility>

namespace zorv::ui {

QString valueWithUnit(int64_t value, const QString& suffix)
{
    return QString::number(value) + suffix;
}

std::function<QString(int64_t)> valueWithUnitFormat(QString suffix)
{
    // The closure owns its suffix, so it can outlive the caller's string.
    return [suffix = std::move(suffix)](int64_t value) { return valueWithUnit(value, suffix); };
}

QString offsetText(int64_t value)
{
    if (value == 0)
        return QStringLiteral("0 smp");
    // QString::number writes only the minus sign itself.
    return (value > 0 ? QStringLiteral("+") : QString()) + QString::number(value) + QStringLiteral(" smp");
}

} // namespace zorv::ui
