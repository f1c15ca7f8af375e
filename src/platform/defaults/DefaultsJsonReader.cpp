#include "platform/defaults/DefaultsJson.h"

#include "platform/text/Utf8.h"

#include <QByteArray>

#include <charconv>
#include <limits>
#include <utility>
#include <vector>

namespace zorv::platform::DefaultsJson {

namespace {

// JSON nesting followed; deeper text is refused (or, in a settings file,
// passed over) rather than followed into a stack overflow. A stored value
// takes at most two levels for each of its own (a dictionary wrapped as
// {"$dict": …}) and one for a tag at its end, and a journal holds it three
// levels down: every value the store holds is followed.
constexpr int kMaxJsonDepth = 1024;
static_assert(kMaxJsonDepth >= 2 * DefaultsValue::kMaxNesting + 1 + 4);

struct ParseError {
    std::string reason;
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A strict RFC 8259 parser into DefaultsValue. Objects come out as plain
// dictionaries; the tags are resolved afterwards (decodeTags).
class Parser {
public:
    // Leaving out what is too deep, a member of the top-level object nested
    // deeper than the parser follows is passed over and named in leftOut();
    // otherwise such text is refused.
    Parser(std::string_view text, bool leaveOutTooDeep)
        : text_(text)
        , leaveOutTooDeep_(leaveOutTooDeep)
    {
    }

    const std::vector<std::string>& leftOut() const { return leftOut_; }

    DefaultsValue::Dictionary document()
    {
        if (text_.starts_with("\xEF\xBB\xBF"))
            pos_ = 3; // a byte order mark some editors add
        skipSpace();
        if (peek() != '{')
            fail("the top level is not an object");
        DefaultsValue::Dictionary result = object(1);
        skipSpace();
        if (pos_ != text_.size())
            fail("text after the top-level object");
        return result;
    }

private:
    [[noreturn]] void fail(const std::string& what) const
    {
        throw ParseError {what + " at byte " + std::to_string(pos_)};
    }

    char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    bool atEnd() const { return pos_ >= text_.size(); }

    void skipSpace()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++pos_;
    }

    void expect(char c)
    {
        if (atEnd() || peek() != c)
            fail(std::string("expected '") + c + "'");
        ++pos_;
    }

    void literal(std::string_view word)
    {
        if (text_.substr(pos_, word.size()) != word)
            fail("invalid literal");
        pos_ += word.size();
    }

    // Nothing for null: the store has no null kind, so a null member or
    // element (from a hand edit) is left out rather than refusing the file.
    std::optional<DefaultsValue> value(int depth)
    {
        skipSpace();
        if (depth > kMaxJsonDepth && (peek() == '{' || peek() == '[')) {
            if (!leaveOutTooDeep_)
                fail("nesting too deep");
            passOver();
            tooDeep_ = true;
            return std::nullopt;
        }
        switch (peek()) {
        case '{': return object(depth);
        case '[': return array(depth);
        case '"': return string();
        case 't': literal("true"); return true;
        case 'f': literal("false"); return false;
        case 'n': literal("null"); return std::nullopt;
        default: return number();
        }
    }

    DefaultsValue::Dictionary object(int depth)
    {
        expect('{');
        DefaultsValue::Dictionary result;
        skipSpace();
        if (peek() == '}') {
            ++pos_;
            return result;
        }
        for (;;) {
            skipSpace();
            std::string key = string();
            skipSpace();
            expect(':');
            auto member = value(depth + 1);
            if (depth == 1 && std::exchange(tooDeep_, false)) {
                leftOut_.push_back(key);
                member.reset();
            }
            // A repeated name keeps its last value, as most readers do.
            if (member)
                result.insert_or_assign(std::move(key), std::move(*member));
            else
                result.erase(key);
            skipSpace();
            if (peek() == '}') {
                ++pos_;
                return result;
            }
            expect(',');
        }
    }

    DefaultsValue::Array array(int depth)
    {
        expect('[');
        DefaultsValue::Array result;
        skipSpace();
        if (peek() == ']') {
            ++pos_;
            return result;
        }
        for (;;) {
            if (auto item = value(depth + 1))
                result.push_back(std::move(*item));
            skipSpace();
            if (peek() == ']') {
                ++pos_;
                return result;
            }
            expect(',');
        }
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    DefaultsValue number()
    {
        const std::size_t start = pos_;
        if (peek() == '-')
            ++pos_;
        if (peek() == '0')
            ++pos_;
        else if (isDigit(peek()))
            digits();
        else
            fail("invalid value");
        bool whole = true;
        if (peek() == '.') {
            ++pos_;
            whole = false;
            if (!isDigit(peek()))
                fail("invalid number");
            digits();
        }
        if (peek() == 'e' || peek() == 'E') {
            ++pos_;
            whole = false;
            if (peek() == '+' || peek() == '-')
                ++pos_;
            if (!isDigit(peek()))
                fail("invalid number");
            digits();
        }
        const std::string_view token = text_.substr(start, pos_ - start);
        if (whole) {
            std::int64_t integer = 0;
            const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), integer);
            if (error == std::errc() && end == token.data() + token.size())
                return integer;
            // Beyond 64 bits: keep it as the nearest double rather than refuse the file.
        }
        return leadingDecimal(token);
    }

    // Passes over an array or object without recursion, however deep: the
    // brackets must match and the strings be well formed.
    void passOver()
    {
        std::string closing;
        do {
            skipSpace();
            const char c = peek();
            if (atEnd())
                fail("unterminated value");
            if (c == '"') {
                string();
            } else if (c == '{' || c == '[') {
                closing += c == '{' ? '}' : ']';
                ++pos_;
            } else if (c == '}' || c == ']') {
                if (closing.empty() || closing.back() != c)
                    fail(std::string("unexpected '") + c + "'");
                closing.pop_back();
                ++pos_;
            } else {
                ++pos_;
            }
        } while (!closing.empty());
    }

    void digits()
    {
        while (isDigit(peek()))
            ++pos_;
    }

    std::string string()
    {
        expect('"');
        std::string out;
        for (;;) {
            if (atEnd())
                fail("unterminated string");
            const char c = text_[pos_];
            const auto u = static_cast<unsigned char>(c);
            if (c == '"') {
                ++pos_;
                return out;
            }
            if (c == '\\') {
                escape(out);
            } else if (u < 0x20) {
                fail("control character in a string");
            } else if (u < 0x80) {
                out += c;
                ++pos_;
            } else {
                utf8(out);
            }
        }
    }

    void escape(std::string& out)
    {
        ++pos_; // the backslash
        const char c = peek();
        ++pos_;
        switch (c) {
        case '"': out += '"'; return;
        case '\\': out += '\\'; return;
        case '/': out += '/'; return;
        case 'b': out += '\b'; return;
        case 'f': out += '\f'; return;
        case 'n': out += '\n'; return;
        case 'r': out += '\r'; return;
        case 't': out += '\t'; return;
        case 'u': break;
        default: --pos_; fail("invalid escape");
        }
        char32_t code = hex4();
        if (code >= 0xDC00 && code <= 0xDFFF)
            fail("lone low surrogate");
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (text_.substr(pos_, 2) != "\\u")
                fail("lone high surrogate");
            pos_ += 2;
            const char32_t low = hex4();
            if (low < 0xDC00 || low > 0xDFFF)
                fail("lone high surrogate");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(out, code);
    }

    char32_t hex4()
    {
        char32_t code = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexDigit(peek());
            if (digit < 0)
                fail("invalid \\u escape");
            code = code * 16 + static_cast<char32_t>(digit);
            ++pos_;
        }
        return code;
    }

    // Copies one well-formed multi-byte UTF-8 sequence.
    void utf8(std::string& out)
    {
        const std::size_t length = utf8SequenceLength(text_, pos_);
        if (length == 0)
            fail("invalid UTF-8");
        out.append(text_.substr(pos_, length));
        pos_ += length;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    const bool leaveOutTooDeep_;
    // The value being read held something too deep, passed over.
    bool tooDeep_ = false;
    std::vector<std::string> leftOut_;
};

// The tag pass builds a new tree, so each value is copied once, however deep.
DefaultsValue decodeTags(const DefaultsValue& value);

DefaultsValue::Dictionary decodeMembers(const DefaultsValue::Dictionary& dictionary)
{
    DefaultsValue::Dictionary decoded;
    for (const auto& [key, member] : dictionary)
        decoded.emplace_hint(decoded.end(), key, decodeTags(member));
    return decoded;
}

std::optional<DefaultsValue> decodeBytes(const DefaultsValue& payload)
{
    const auto* text = payload.get<std::string>();
    if (!text)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(*text),
        QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const auto* data = reinterpret_cast<const std::uint8_t*>(decoded.decoded.constData());
    return DefaultsValue::Bytes(data, data + decoded.decoded.size());
}

std::optional<DefaultsValue> decodeNonFinite(const DefaultsValue& payload)
{
    const auto* text = payload.get<std::string>();
    if (!text)
        return std::nullopt;
    if (*text == "nan")
        return std::numeric_limits<double>::quiet_NaN();
    if (*text == "inf")
        return std::numeric_limits<double>::infinity();
    if (*text == "-inf")
        return -std::numeric_limits<double>::infinity();
    return std::nullopt;
}

// The value a one-member "$" object stands for, or nothing when it is not
// a well-formed tag.
std::optional<DefaultsValue> decodeTag(const std::string& tag, const DefaultsValue& payload)
{
    if (tag == "$bytes")
        return decodeBytes(payload);
    if (tag == "$double")
        return decodeNonFinite(payload);
    if (tag == "$dict") {
        if (const auto* inner = payload.get<DefaultsValue::Dictionary>())
            return decodeMembers(*inner); // the inner object as it stands
    }
    return std::nullopt;
}

DefaultsValue decodeTags(const DefaultsValue& value)
{
    if (const auto* items = value.get<DefaultsValue::Array>()) {
        DefaultsValue::Array decoded;
        decoded.reserve(items->size());
        for (const auto& item : *items)
            decoded.push_back(decodeTags(item));
        return decoded;
    }
    const auto* dictionary = value.get<DefaultsValue::Dictionary>();
    if (!dictionary)
        return value;
    if (dictionary->size() == 1 && dictionary->begin()->first.starts_with('$')) {
        const auto& [tag, payload] = *dictionary->begin();
        if (auto tagged = decodeTag(tag, payload))
            return std::move(*tagged);
    }
    return decodeMembers(*dictionary);
}

} // namespace

bool isTagName(std::string_view name)
{
    return name == "$bytes" || name == "$double" || name == "$dict";
}

std::optional<DefaultsValue::Dictionary> decode(std::string_view text, std::string* error, std::vector<std::string>* leftOut)
{
    try {
        Parser parser(text, leftOut != nullptr);
        DefaultsValue::Dictionary decoded = decodeMembers(parser.document());
        if (leftOut) {
            *leftOut = parser.leftOut();
            std::erase_if(decoded, [&](const auto& member) {
                if (member.second.nestedWithin(DefaultsValue::kMaxNesting))
                    return false;
                leftOut->push_back(member.first);
                return true;
            });
        }
        return decoded;
    } catch (const ParseError& e) {
        if (error)
            *error = e.reason;
        return std::nullopt;
    }
}

} // namespace zorv::platform::DefaultsJson
