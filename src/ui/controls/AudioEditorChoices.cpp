/*
 * Builds the option lists, each a value with its title and tooltip function, that
 * makeChoiceGroup() turns into segments. Slice tips are fixed strings, while brush tips are
 * composed through the help function each time they are asked for.
 */
#include "ui/controls/AudioEditorChoices.h"

#include "dsp/slicer/AudioEditorSlicer.h"

#include <utility>

namespace zorv::ui {

namespace {

// Wraps a constant text as the function an option expects; the closure owns its string, so it can
// outlive the caller.
std::function<QString()> fixedTip(QString tip)
{
    return [tip = std::move(tip)] { return tip; };
}

} // namespace

std::vector<ChoiceOption<AudioEditorSlicer::Mode>> sliceModeOptions()
{
    using Mode = AudioEditorSlicer::Mode;
    return {
        {Mode::transients, QStringLiteral("Transients"),
         fixedTip(QStringLiteral("Slices = the hits (drums, plucks…): from each attack to its tail. Resets the slices."))},
        {Mode::stripSilence, QStringLiteral("Silence"),
         fixedTip(QStringLiteral("Slices = the parts above the threshold. Resets the slices."))},
        {Mode::grid, QStringLiteral("Grid"), fixedTip(QStringLiteral("Slices = equal parts of the file. Resets the slices."))},
    };
}

std::vector<ChoiceOption<int64_t>> sliceDivisionOptions()
{
    std::vector<ChoiceOption<int64_t>> options;
    for (int64_t count : AudioEditorSlicer::divisionChoices) {
        // The number serves as both title and part of the tip: a count of 8 gives "8" and "Divide
        // the file into 8 equal slices."
        const QString n = QString::number(count);
        options.push_back({count, n, fixedTip(QStringLiteral("Divide the file into ") + n +
                                              QStringLiteral(" equal slices. Resets the slices."))});
    }
    return options;
}

std::vector<ChoiceOption<AudioEditorSpectral::Brush>> brushOptions(AudioEditorHelp help)
{
    using Brush = AudioEditorSpectral::Brush;
    // Each tip keeps its own copy of help, as this lambda is called twice. Without a help function
    // the plain text is shown.
    auto tip = [help = std::move(help)](QString text) -> std::function<QString()> {
        return [help, text = std::move(text)] { return help ? help(text, "spectralSwapBrush") : text; };
    };
    return {
        {Brush::attenuate, QStringLiteral("Attenuate"),
         tip(QStringLiteral("Brush that lowers what it paints, by the level shown on each pass (100 % = silence). "
                            "Swap the brushes"))},
        {Brush::accentuate, QStringLiteral("Accentuate"),
         tip(QStringLiteral("Brush that raises what it paints, by the level shown on each pass (up to +12 dB); "
                            "silent parts come back to their original level. Swap the brushes"))},
    };
}

double divisionSegmentWidth(const AudioEditorLayout& layout)
{
    // A height of 22 gives 28, the same for one-digit and two-digit counts.
    return layout.buttonHeight + 6;
}

} // namespace zorv::ui
