/*
 * Turns the model's level, cursor and selection into display strings, read afresh on each call.
 * Positions and the selection's length share one formatter, which applies the model's time unit
 * and the buffer's sample rate. The level takes its own path through decibels.
 */
#include "ui/view/AudioEditorReadout.h"

#include "editor/AudioEditorModel.h"
#include "platform/text/NumberFormat.h"

#include <cmath>

namespace zorv::ui {

namespace {

QString positionText(const AudioEditorModel& model, int64_t frame)
{
    const AudioEditorTimeUnit unit = model.timeUnit.get();
    return QString::fromStdString(unit.format(static_cast<double>(frame), model.buffer.get().sampleRate));
}

} // namespace

QString noValueText()
{
    return QString(QChar(0x2013));
}

AudioEditorLevelText levelText(std::optional<float> maxLevel)
{
    if (!maxLevel)
        return {noValueText(), false};
    // In float, as the level is held, then widened.
    const double db = static_cast<double>(20.0f * std::log10(*maxLevel));
    const double tenths = std::round(db * 10.0) / 10.0;
    // Text and badge both follow the rounded value. A level of 0.995 is about -0.04 dB, which
    // rounds to negative zero; that compares equal to 0.0, so it shows "0 dB" with the badge
    // instead of "-0.0 dB". A level of 0.99 rounds to -0.1 and gets no badge.
    if (tenths == 0.0)
        return {QStringLiteral("0 dB"), true};
    const char* format = tenths > 0 ? "+%.1f dB" : "%.1f dB";
    return {QString::fromStdString(platform::formatC(format, tenths)), tenths >= 0};
}

AudioEditorReadoutTexts readoutTexts(const AudioEditorModel& model)
{
    AudioEditorReadoutTexts texts;
    texts.level = levelText(model.maxLevel.get());
    texts.cursor = positionText(model, model.cursorFrame.get());
    if (const auto& selection = model.selection.get()) {
        texts.start = positionText(model, selection->lower);
        texts.end = positionText(model, selection->upper);
        texts.length = positionText(model, selection->count());
    } else {
        texts.start = texts.end = texts.length = noValueText();
    }
    return texts;
}

} // namespace zorv::ui
