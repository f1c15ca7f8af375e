/*
 * Lays the members of one JSON object over a default-constructed EqSettings. Each reader leaves
 * its target untouched when its member is absent, so the defaults survive without a separate merge
 * step. Unknown names and values of the wrong kind end in std::invalid_argument, while numbers
 * outside their range are accepted by the readers and clamped once at the end.
 */
#include "EqSettingsJson.h"

#include "platform/defaults/DefaultsJson.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace zorv::tool {

namespace {

using platform::DefaultsValue;
using Dictionary = DefaultsValue::Dictionary;

[[noreturn]] void fault(const std::string& what)
{
    throw std::invalid_argument("EQ settings: " + what);
}

// Refuses members other than `known`, so that a misspelt name is not quietly
// ignored.
void onlyKnown(const Dictionary& object, std::initializer_list<std::string_view> known, const std::string& where)
{
    for (const auto& [name, value] : object) {
        if (std::find(known.begin(), known.end(), name) == known.end())
            fault("unknown member \"" + name + "\" in " + where);
    }
}

// Gives a reference instead of a copy, so the decoded object has to outlive every use of the
// result.
const Dictionary& objectOf(const DefaultsValue& value, const std::string& where)
{
    const Dictionary* object = value.get<Dictionary>();
    if (!object)
        fault(where + " must be an object");
    return *object;
}

// `out` must hold its default on entry, because an absent member returns before anything is
// stored. A present number is stored unchecked: a freqHz of 50000 gets through here and is only
// limited by clamped().
void readNumber(const Dictionary& object, std::string_view name, double& out, const std::string& where)
{
    const auto found = object.find(name);
    if (found == object.end())
        return;
    if (!found->second.isNumber())
        fault(where + "." + std::string(name) + " must be a number");
    out = found->second.doubleValue();
}

void readBool(const Dictionary& object, std::string_view name, bool& out, const std::string& where)
{
    const auto found = object.find(name);
    if (found == object.end())
        return;
    // A null pointer means the value is of another kind, which keeps that case apart from a proper
    // false.
    const bool* value = found->second.get<bool>();
    if (!value)
        fault(where + "." + std::string(name) + " must be true or false");
    out = *value;
}

// `name` serves both as the key and as the place in messages, so text in place of a number gives
// "lowCut.freqHz must be a number".
void readCut(const Dictionary& settings, std::string_view name, EqCut& cut)
{
    const auto found = settings.find(name);
    if (found == settings.end())
        return;
    const std::string where(name);
    const Dictionary& object = objectOf(found->second, where);
    onlyKnown(object, {"on", "freqHz"}, where);
    readBool(object, "on", cut.on, where);
    readNumber(object, "freqHz", cut.freqHz, where);
}

void readBands(const Dictionary& settings, std::vector<EqBand>& bands)
{
    const auto found = settings.find("bands");
    if (found == settings.end())
        return;
    const DefaultsValue::Array* array = found->second.get<DefaultsValue::Array>();
    if (!array)
        fault("bands must be an array");
    // The default settings fix how many bands exist, and this check is what keeps bands[i] below
    // in range. A shorter array is fine and leaves the remaining bands at their defaults.
    if (array->size() > bands.size())
        fault("bands holds at most " + std::to_string(bands.size()) + " bands");
    for (std::size_t i = 0; i < array->size(); ++i) {
        const std::string where = "bands[" + std::to_string(i) + "]";
        const Dictionary& object = objectOf((*array)[i], where);
        onlyKnown(object, {"on", "freqHz", "gainDb", "q"}, where);
        // Objects match bands by position, so to set only band 3 the array needs three objects
        // before it, which may be empty: [{}, {}, {}, {"on": true}].
        readBool(object, "on", bands[i].on, where);
        readNumber(object, "freqHz", bands[i].freqHz, where);
        readNumber(object, "gainDb", bands[i].gainDb, where);
        readNumber(object, "q", bands[i].q, where);
    }
}

} // namespace

EqSettings eqSettingsFromJson(std::string_view text)
{
    std::string error;
    const std::optional<Dictionary> object = platform::DefaultsJson::decode(text, &error);
    if (!object)
        fault("not a JSON object (" + error + ")");
    onlyKnown(*object, {"gainDb", "lowCut", "highCut", "bands"}, "settings");

    EqSettings settings;
    readNumber(*object, "gainDb", settings.gainDb, "settings");
    readCut(*object, "lowCut", settings.lowCut);
    readCut(*object, "highCut", settings.highCut);
    readBands(*object, settings.bands);
    // Clamping the whole result in one place covers the given values and the defaults alike.
    return settings.clamped();
}

std::string eqSettingsJsonUsage()
{
    return "SETTINGS-JSON of eq is one JSON object; every member may be left out (neutral values):\n"
           "  {\"gainDb\": -1.5,\n"
           "   \"lowCut\": {\"on\": true, \"freqHz\": 40}, \"highCut\": {\"on\": false, \"freqHz\": 16000},\n"
           "   \"bands\": [{\"on\": true, \"freqHz\": 120, \"gainDb\": 3, \"q\": 0.707}, ...]}\n"
           "  bands: up to 4 (low shelf 100 Hz, peak 200 Hz, peak 1000 Hz, high shelf 5000 Hz by default);\n"
           "  held to output gain -12...12 dB, 20...20000 Hz, band gain -20...20 dB, Q 0.1...10.\n";
}

} // namespace zorv::tool
