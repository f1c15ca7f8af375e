/*
 * Converts shortcut overrides to JSON bytes and back. Encoding checks the texts first and then
 * builds one object member per override; decoding parses the bytes and validates member by member.
 * Both directions give none at the first bad entry, so a caller never receives a partial result.
 */
#include "settings/ShortcutOverrides.h"

#include "platform/text/Utf8.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace zorv::StoredShortcuts {

namespace {

bool isValidUtf8(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = platform::utf8SequenceLength(text, at);
        // A length of 0 marks a malformed sequence; it must end the loop, as the position would no
        // longer advance.
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

QJsonObject storedEntry(const std::optional<Shortcut>& shortcut)
{
    QJsonObject entry;
    if (shortcut)
        entry.insert(QStringLiteral("key"), QString::fromStdString(shortcut->key));
    // Modifiers are masked when read and made of the four bits when recorded,
    // so they always fit a JSON integer exactly.
    entry.insert(QStringLiteral("modifiers"), qint64(shortcut ? shortcut->modifiers : 0));
    return entry;
}

// A JSON number that is a whole, non-negative 64-bit unsigned value.
std::optional<std::uint64_t> unsignedInteger(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // The fallback -1 merges fractions with negative numbers: 1.5 and -3 both fail the next test,
    // and the range check below then rejects them.
    const qint64 exact = value.toInteger(-1);
    if (exact >= 0)
        return std::uint64_t(exact);
    // Beyond qint64 Qt keeps only a double.
    const double number = value.toDouble();
    // The upper bound is exclusive because 2^64 does not fit the cast; 2^63 itself is accepted.
    if (number >= 0x1p63 && number < 0x1p64 && std::trunc(number) == number)
        return std::uint64_t(number);
    return std::nullopt;
}

// The outer optional says whether the entry is well formed, the inner one whether it has a
// shortcut. Modifiers are checked first, so an entry without a key still needs valid ones, though
// their value is then dropped.
std::optional<std::optional<Shortcut>> decodeEntry(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject entry = value.toObject();
    const auto modifiers = unsignedInteger(entry.value(QStringLiteral("modifiers")));
    if (!modifiers)
        return std::nullopt;
    const QJsonValue key = entry.value(QStringLiteral("key"));
    // Returns an engaged outer optional holding none; a plain nullopt here would reject the whole
    // document.
    if (key.isUndefined() || key.isNull())
        return std::optional<Shortcut>();
    if (!key.isString())
        return std::nullopt;
    // Ctrl with the keypad bit, 0x300000, is reduced to 0x100000.
    return std::optional<Shortcut>(Shortcut{key.toString().toStdString(), *modifiers & Shortcut::modifierMask});
}

} // namespace

std::optional<std::vector<std::uint8_t>> encode(const ShortcutOverrides& overrides)
{
    QJsonObject document;
    for (const auto& [rawValue, shortcut] : overrides) {
        // Checked before conversion, because QString replaces malformed bytes and would silently
        // change the text.
        if (!isValidUtf8(rawValue) || (shortcut && !isValidUtf8(shortcut->key)))
            return std::nullopt;
        document.insert(QString::fromStdString(rawValue), storedEntry(shortcut));
    }
    // An empty map becomes {}, which decode() reads back as an empty map.
    const QByteArray json = QJsonDocument(document).toJson(QJsonDocument::Compact);
    return std::vector<std::uint8_t>(json.begin(), json.end());
}

std::optional<ShortcutOverrides> decode(std::span<const std::uint8_t> bytes)
{
    const QByteArray json(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    ShortcutOverrides overrides;
    const QJsonObject members = document.object();
    for (auto member = members.begin(); member != members.end(); ++member) {
        auto entry = decodeEntry(member.value());
        if (!entry)
            return std::nullopt;
        overrides.insert_or_assign(member.key().toStdString(), std::move(*entry));
    }
    return overrides;
}

} // namespace zorv::StoredShortcuts
