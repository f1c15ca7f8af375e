/*
 * Turns a dictionary into indented JSON text, one character string built from front to back.
 * encode hands the root to Writer, whose value method picks the form for each kind and recurses
 * through arrays and dictionaries, while the free functions append the leaves. The depth passed
 * down sets only the indentation; nesting is not limited here, so the recursion goes as deep as
 * the value does.
 */
#include "platform/defaults/DefaultsJson.h"

#include "platform/text/Utf8.h"

#include <QByteArray>

#include <cmath>
#include <cstdio>

namespace zorv::platform::DefaultsJson {

namespace {

void writeString(std::string& out, std::string_view text)
{
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        // Unsigned, as a plain char may be negative for bytes from 0x80 up and would then pass the
        // test for control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            const std::size_t length = utf8SequenceLength(text, i);
            if (length == 0) {
                out += "\xEF\xBF\xBD"; // U+FFFD for a byte that starts no valid sequence
                ++i;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (u < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", u);
                out += escape;
            } else {
                out += c;
            }
        }
        ++i;
    }
    out += '"';
}

void writeDouble(std::string& out, double value)
{
    // Tested first, as the ".0" rule below is for finite numbers only. The reader takes exactly
    // "nan", "inf" and "-inf" back from this tag.
    if (!std::isfinite(value)) {
        out += "{\"$double\": ";
        writeString(out, shortestDoubleText(value));
        out += '}';
        return;
    }
    const std::string text = shortestDoubleText(value);
    out += text;
    // A whole double ("5") would read back as an integer.
    if (text.find_first_of(".eE") == std::string::npos)
        out += ".0";
}

void writeBytes(std::string& out, const DefaultsValue::Bytes& bytes)
{
    const QByteArray raw(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    // Base64 text holds no quote, backslash or control character, so it needs no pass through
    // writeString.
    out += "{\"$bytes\": \"";
    out += raw.toBase64().toStdString();
    out += "\"}";
}

// Only such a dictionary is wrapped: wrapping every one-member "$" object
// would take two levels of the file for each of the value's, past what the
// reader follows.
bool looksLikeATag(const DefaultsValue::Dictionary& dictionary)
{
    // The size is tested first, since an empty dictionary has no first member to look at.
    return dictionary.size() == 1 && isTagName(dictionary.begin()->first);
}

class Writer {
public:
    std::string out;

    void value(const DefaultsValue& v, int depth)
    {
        using Kind = DefaultsValue::Kind;
        switch (v.kind()) {
        case Kind::Integer: out += std::to_string(*v.get<std::int64_t>()); break;
        case Kind::Double: writeDouble(out, *v.get<double>()); break;
        case Kind::Boolean: out += *v.get<bool>() ? "true" : "false"; break;
        case Kind::String: writeString(out, *v.get<std::string>()); break;
        case Kind::Bytes: writeBytes(out, *v.get<DefaultsValue::Bytes>()); break;
        case Kind::Array: array(*v.get<DefaultsValue::Array>(), depth); break;
        case Kind::Dictionary: taggedDictionary(*v.get<DefaultsValue::Dictionary>(), depth); break;
        }
    }

    void taggedDictionary(const DefaultsValue::Dictionary& dictionary, int depth)
    {
        if (!looksLikeATag(dictionary)) {
            object(dictionary, depth);
            return;
        }
        out += "{\"$dict\": ";
        // Calls object rather than value, which would find the same tag name again and wrap
        // without end. The depth stays the same because the wrapper adds no line of its own.
        object(dictionary, depth);
        out += '}';
    }

    void object(const DefaultsValue::Dictionary& dictionary, int depth)
    {
        if (dictionary.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        // The comma goes before each member but the first, so none trails the last one, which the
        // reader would refuse.
        const char* separator = "\n";
        for (const auto& [key, member] : dictionary) {
            out += separator;
            indent(depth + 1);
            writeString(out, key);
            out += ": ";
            value(member, depth + 1);
            separator = ",\n";
        }
        out += '\n';
        indent(depth);
        out += '}';
    }

    void array(const DefaultsValue::Array& items, int depth)
    {
        if (items.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        const char* separator = "\n";
        for (const auto& item : items) {
            out += separator;
            indent(depth + 1);
            value(item, depth + 1);
            separator = ",\n";
        }
        out += '\n';
        indent(depth);
        out += ']';
    }

private:
    void indent(int depth) { out.append(static_cast<std::size_t>(depth) * 2, ' '); }
};

} // namespace

std::string encode(const DefaultsValue::Dictionary& dictionary)
{
    Writer writer;
    // The root is never wrapped, even when its one member is named "$dict": decode resolves tags
    // only in the members' values, not in the top-level object.
    writer.object(dictionary, 0);
    writer.out += '\n';
    // A member of a local is not moved on return by itself; without the move the whole text would
    // be copied.
    return std::move(writer.out);
}

} // namespace zorv::platform::DefaultsJson
