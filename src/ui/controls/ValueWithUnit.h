#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace zorv::ui {

// The text of the bars' number fields: the value in decimal (a minus sign when
// negative, no grouping, no padding) followed directly by a suffix that begins
// with a space, as " dB", " ms", " %", " smp" or " pt".
QString valueWithUnit(int64_t value, const QString& suffix);
std::function<QString(int64_t)> valueWithUnitFormat(QString suffix);

// The grid offset's text: the value with an explicit sign and " smp", "0 smp" for zero.
QString offsetText(int64_t value);

} // namespace zorv::ui
