// The colour object of theme files: reading and writing AudioEditorTheme
// colours as JSON.
#include "settings/AudioEditorTheme.h"

#include "platform/text/NumberFormat.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace zorv {

namespace {

// Spaces (any Unicode space separator) and tabs; line breaks are kept, so a
// colour followed by a line break does not read.
bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QStringView trimmedBlanks(QStringView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

std::optional<unsigned> hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return std::nullopt;
}

// An unsigned 32-bit number in base 16: one optional "+", or a "-" before a
// value of zero, then one or more digits.
std::optional<std::uint32_t> parseHex32(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (const QChar c : text) {
        const auto digit = hexDigit(c);
        if (!digit)
            return std::nullopt;
        value = value * 16 + *digit;
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    if (negative && value != 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

} // namespace

std::optional<std::uint32_t> AudioEditorTheme::rgbaFrom(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    const QString whole = value.toString();
    const QStringView text = trimmedBlanks(whole);
    if (!text.startsWith(u'#'))
        return std::nullopt;
    const QStringView digits = text.sliced(1);
    const auto parsed = parseHex32(digits);
    if (!parsed)
        return std::nullopt;
    // A text that parses is ASCII, so its UTF-16 length is its character
    // count; a sign counts as a character.
    if (digits.size() == 8)
        return *parsed;
    if (digits.size() == 6)
        return (*parsed << 8) | 0xFFu;
    return std::nullopt;
}

AudioEditorTheme::ParsedColors AudioEditorTheme::parse(const QJsonValue& object, const AudioEditorThemeColors& fallback)
{
    const QJsonObject members = object.isObject() ? object.toObject() : QJsonObject();
    ParsedColors result;
    for (const AudioEditorThemeColor key : AudioEditorThemeColor::allCases()) {
        const QString name = QString::fromUtf8(key.rawValue().data(), static_cast<qsizetype>(key.rawValue().size()));
        if (const auto read = rgbaFrom(members.value(name))) {
            result.colors.set(key, *read);
            ++result.recognized;
            continue;
        }
        if (const auto fallen = fallback.find(key))
            result.colors.set(key, *fallen);
        else if (key == AudioEditorThemeColor::waveMarker)
            // accentBg comes earlier in key order, so it is always set by now.
            result.colors.set(key, *result.colors.find(AudioEditorThemeColor::accentBg));
        else
            result.colors.set(key, key.builtInDefault());
        result.skipped.push_back("audio_editor." + std::string(key.rawValue()));
    }
    return result;
}

std::string AudioEditorTheme::colorText(std::uint32_t rgba)
{
    if ((rgba & 0xFFu) == 0xFFu)
        return platform::formatC("#%06x", static_cast<unsigned>(rgba >> 8));
    return platform::formatC("#%08x", static_cast<unsigned>(rgba));
}

std::vector<std::string> AudioEditorTheme::exportLines(const AudioEditorThemeColors& colors, std::string_view indent)
{
    const std::string prefix(indent);
    std::vector<std::string> lines;
    lines.reserve(AudioEditorThemeColor::count + 2);
    lines.push_back(prefix + "\"audio_editor\": {");
    for (const AudioEditorThemeColor key : AudioEditorThemeColor::allCases()) {
        // A map that lacks a key writes the plain built-in default; only the
        // empty standard theme lacks any.
        const std::uint32_t rgba = colors.find(key).value_or(key.builtInDefault());
        const bool last = key == AudioEditorThemeColor::eqAnalyzerOut;
        lines.push_back(prefix + "  \"" + std::string(key.rawValue()) + "\": \"" + colorText(rgba) + (last ? "\"" : "\","));
    }
    lines.push_back(prefix + "},");
    return lines;
}

} // namespace zorv
