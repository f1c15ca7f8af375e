/*
 * Applies rectangles and brush strokes described in JSON to a gain mask and returns the range of
 * columns they touched. Rectangles multiply cells of the caller's mask directly. Strokes then
 * paint on a shared working copy, taken after the rectangles so that it includes them and passed
 * from one stroke to the next, and its values are copied back at the end. Faults throw
 * std::invalid_argument with the place in the message, such as strokes[0].dabs[2].
 */
#include "SpectralMaskJson.h"

#include "dsp/spectral/AudioEditorSpectralStroke.h"
#include "platform/defaults/DefaultsJson.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <stdexcept>

namespace zorv::tool {

namespace {

using namespace AudioEditorSpectral;
using platform::DefaultsValue;
using Dictionary = DefaultsValue::Dictionary;
using Array = DefaultsValue::Array;

[[noreturn]] void fault(const std::string& what)
{
    throw std::invalid_argument("mask: " + what);
}

const Dictionary& objectOf(const DefaultsValue& value, const std::string& where)
{
    const Dictionary* object = value.get<Dictionary>();
    if (!object)
        fault(where + " must be an object");
    return *object;
}

// Refuses a misspelt member rather than quietly ignoring it.
void onlyKnown(const Dictionary& object, std::initializer_list<std::string_view> known, const std::string& where)
{
    for (const auto& [name, value] : object) {
        if (std::find(known.begin(), known.end(), name) == known.end())
            fault("unknown member \"" + name + "\" in " + where);
    }
}

const Array& arrayMember(const Dictionary& object, std::string_view name, const std::string& where)
{
    // Static so that the reference returned for an absent member stays valid after the call.
    // Absent and [] therefore look the same to callers: no rects or strokes to paint, but a fault
    // in span, which needs two elements.
    static const Array none;
    const auto found = object.find(name);
    if (found == object.end())
        return none;
    const Array* array = found->second.get<Array>();
    if (!array)
        fault(where + "." + std::string(name) + " must be an array");
    return *array;
}

double number(const DefaultsValue& value, const std::string& where)
{
    // Infinity and NaN are refused along with other kinds, because later steps round these values
    // and convert them to integers, which has no defined result for them.
    if (!value.isNumber() || !std::isfinite(value.doubleValue()))
        fault(where + " must be a number");
    return value.doubleValue();
}

// For members without a default: unlike an absent array, an absent number is a fault.
double numberMember(const Dictionary& object, std::string_view name, const std::string& where)
{
    const auto found = object.find(name);
    if (found == object.end())
        fault(where + "." + std::string(name) + " is missing");
    return number(found->second, where + "." + std::string(name));
}

// [first, last] of whole numbers, held to 0 ... limit.
std::optional<ColumnRange> span(const Dictionary& object, std::string_view name, int64_t limit,
                                const std::string& where)
{
    const Array& pair = arrayMember(object, name, where);
    if (pair.size() != 2)
        fault(where + "." + std::string(name) + " must be [first, last]");
    // Clamps each end on its own side only. With a limit of 255, [-5, 400] becomes 0 ... 255,
    // while [300, 400] becomes 300 and 255, a reversed pair that the next test takes as nothing to
    // paint instead of a fault.
    const double a = std::max(0.0, number(pair[0], where)), b = std::min(static_cast<double>(limit), number(pair[1], where));
    if (b < a)
        return std::nullopt;
    // Rounds inwards, so only whole cells inside the range count: [1.5, 3.7] gives 2 ... 3. A
    // range between two cells, such as [1.2, 1.8], gives 2 ... 1, so callers must still check for
    // lower above upper.
    return ColumnRange{static_cast<int64_t>(std::ceil(a)), static_cast<int64_t>(std::floor(b))};
}

std::optional<ColumnRange> paintRect(const Dictionary& rect, Mask& mask, const std::string& where)
{
    onlyKnown(rect, {"columns", "bands", "gain"}, where);
    const double gain = numberMember(rect, "gain", where);
    // Checked before the spans, so a bad gain is a fault even when the rectangle lies outside the
    // mask.
    if (gain < 0.0 || gain > maxGain)
        fault(where + ".gain must be 0 ... 3.98 (+12 dB)");
    const auto cols = span(rect, "columns", mask.columns() - 1, where);
    const auto bands = span(rect, "bands", bandCount - 1, where);
    if (!cols || !bands || cols->upper < cols->lower || bands->upper < bands->lower)
        return std::nullopt;
    for (int64_t c = cols->lower; c <= cols->upper; ++c) {
        for (int64_t b = bands->lower; b <= bands->upper; ++b) {
            // Cells are stored column by column, each with bandCount bands, so with 256 bands
            // column 2, band 10 is cell 522.
            float& v = mask.values[static_cast<std::size_t>(c * bandCount + b)];
            // Overlapping rectangles build up: 0.5 twice leaves 0.25. The cap holds for the
            // product too, so 3 times 3 ends at maxGain and not at 9.
            v = std::min(maxGain, v * static_cast<float>(gain));
        }
    }
    return cols;
}

std::optional<ColumnRange> paintStroke(const Dictionary& object, std::shared_ptr<Mask>& mask, const std::string& where)
{
    onlyKnown(object, {"brush", "intensity", "dabs"}, where);
    const auto found = object.find("brush");
    // `raw` is null for a missing brush and for one that is not a string; together with a name
    // brushFromRaw does not know, all three cases end in the same message.
    const std::string* raw = found == object.end() ? nullptr : found->second.get<std::string>();
    const std::optional<Brush> brush = raw ? brushFromRaw(*raw) : std::nullopt;
    if (!brush)
        fault(where + ".brush must be \"attenuate\" or \"accentuate\"");
    // Out-of-range intensity is clamped, not refused as a rectangle's gain is, and then rounded to
    // a whole number: 140 counts as 100 and 49.6 as 50.
    const double intensity = std::clamp(numberMember(object, "intensity", where), 0.0, 100.0);
    Stroke stroke(mask, *brush, passGain(*brush, static_cast<int>(std::lround(intensity))));
    const Array& dabs = arrayMember(object, "dabs", where);
    for (std::size_t i = 0; i < dabs.size(); ++i) {
        const std::string at = where + ".dabs[" + std::to_string(i) + "]";
        const Array* d = dabs[i].get<Array>();
        if (!d || d->size() != 4)
            fault(at + " must be [column, band, radiusColumns, radiusBands]");
        stroke.dab(number((*d)[0], at), number((*d)[1], at), number((*d)[2], at), number((*d)[3], at));
    }
    // Takes the stroke's mask back into the caller's pointer, so that the next stroke continues
    // from this result.
    mask = stroke.mask;
    return stroke.dirty;
}

// An empty `more` leaves the total alone, and the first real range becomes the total. If nothing
// was painted the total stays empty, which tells paintSpectrum to skip rendering.
void unite(std::optional<ColumnRange>& total, const std::optional<ColumnRange>& more)
{
    if (more)
        total = total ? total->united(*more) : *more;
}

} // namespace

std::optional<ColumnRange> paintMaskJson(std::string_view json, Mask& mask)
{
    std::string error;
    const std::optional<Dictionary> object = platform::DefaultsJson::decode(json, &error);
    if (!object)
        fault("not a JSON object (" + error + ")");
    onlyKnown(*object, {"rects", "strokes"}, "mask");

    std::optional<ColumnRange> changed;
    const Array& rects = arrayMember(*object, "rects", "mask");
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const std::string where = "rects[" + std::to_string(i) + "]";
        // Writes straight into `mask`, so if a later rectangle or stroke throws, the earlier
        // rectangles stay applied. Callers should drop the mask after an exception, as
        // paintSpectrum does by letting it end the command.
        unite(changed, paintRect(objectOf(rects[i], where), mask, where));
    }
    // Strokes work on their own copy, as the editor's brush does.
    auto working = std::make_shared<Mask>(mask.columns(), mask.values);
    const Array& strokes = arrayMember(*object, "strokes", "mask");
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        const std::string where = "strokes[" + std::to_string(i) + "]";
        unite(changed, paintStroke(objectOf(strokes[i], where), working, where));
    }
    mask.values = working->values;
    // Comes last because the cells were written directly, and it has to see the final values,
    // strokes included.
    mask.updateUniform();
    return changed;
}

std::string maskJsonUsage()
{
    return "MASK-JSON of paint is one JSON object (or a file holding it); the mask starts at gain 1:\n"
           "  {\"rects\": [{\"columns\": [0, 99], \"bands\": [120, 200], \"gain\": 0.5}, ...],\n"
           "   \"strokes\": [{\"brush\": \"attenuate\", \"intensity\": 50,\n"
           "                \"dabs\": [[column, band, radiusColumns, radiusBands], ...]}, ...]}\n"
           "  rects multiply their cells' gains (0 silent ... 3.98 = +12 dB), then each stroke paints its\n"
           "  dabs in order as one brush stroke; columns as `spectrogram` draws them, bands 0 (40 Hz) ...\n"
           "  255 (Nyquist). Only the samples the changed columns influence are rewritten.\n";
}

} // namespace zorv::tool
