/*
 * Supplies the fixed wording and dB limits of the value dialogs as plain lookups that keep no
 * state. Titles and row labels accept an absent dialog and answer with nothing, while the range
 * lookup needs a dialog and the tooltip is composed from the range it is given.
 */
#include "ui/view/AudioEditorDialogContent.h"

#include "platform/text/NumberFormat.h"

#include <cmath>

namespace zorv::ui {

namespace {

using Dialog = AudioEditorModel::Dialog;

// Rounding comes before the zero test, so -0.004 becomes negative zero, compares equal to 0.0 and
// reads "0" rather than "-0". Other bounds keep their sign: 24 gives "+24".
QString boundText(double bound)
{
    const double rounded = std::round(bound * 100.0) / 100.0;
    if (rounded == 0.0)
        return QStringLiteral("0");
    return QString::fromStdString(platform::formatC("%+g", rounded));
}

} // namespace

QString dialogTitle(std::optional<Dialog> dialog)
{
    if (!dialog)
        return {};
    switch (*dialog) {
    case Dialog::gain: return QStringLiteral("Gain");
    case Dialog::normalize: return QStringLiteral("Normalize");
    case Dialog::mono: return QStringLiteral("Convert to Mono");
    case Dialog::timeStretch: return QStringLiteral("Pitch / Time");
    }
    return {};
}

QStringList dialogRowLabels(std::optional<Dialog> dialog)
{
    if (!dialog)
        return {};
    switch (*dialog) {
    case Dialog::gain: return {QStringLiteral("GAIN")};
    case Dialog::normalize: return {QStringLiteral("MAX LEVEL")};
    case Dialog::mono: return {QStringLiteral("SOURCE")};
    case Dialog::timeStretch:
        return {QStringLiteral("MODE"), QStringLiteral("TIME"), QStringLiteral("PITCH"), QStringLiteral("CYCLE")};
    }
    return {};
}

std::optional<AudioEditorDbRange> dbRangeOf(Dialog dialog)
{
    switch (dialog) {
    case Dialog::gain: return AudioEditorDbRange{-24.0, 24.0};
    case Dialog::normalize: return AudioEditorDbRange{-24.0, 0.0};
    // Mono and time stretch have no dB field, so a caller must test the result before
    // dereferencing it unless the dialog is known to be gain or normalize.
    default: return std::nullopt;
    }
}

QString dbFieldToolTip(AudioEditorDbRange range)
{
    return boundText(range.lower) + QStringLiteral(" to ") + boundText(range.upper) +
           QString::fromUtf8(" dB \u00B7 \u2191 \u2193 \u00B11, Shift \u00B110");
}

} // namespace zorv::ui
