#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace zorv::platform {

// One value of the user defaults. The kinds are kept apart (an integer 5 and
// a double 5.0 are different values), because several readers treat a
// stored number, a stored text and stored bytes differently.
class DefaultsValue {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Array = std::vector<DefaultsValue>;
    using Dictionary = std::map<std::string, DefaultsValue, std::less<>>;

    enum class Kind { Integer, Double, Boolean, String, Bytes, Array, Dictionary };

    // Every integral type but bool and unsigned 64-bit (which may not fit) is
    // an integer; bool and const char* get their own overloads so that
    // neither converts into the other.
    template <std::integral T>
        requires(!std::same_as<T, bool> && (std::is_signed_v<T> || sizeof(T) < sizeof(std::int64_t)))
    DefaultsValue(T value)
        : value_(static_cast<std::int64_t>(value))
    {
    }
    DefaultsValue(double value) : value_(value) {}
    DefaultsValue(bool value) : value_(value) {}
    DefaultsValue(std::string value) : value_(std::move(value)) {}
    DefaultsValue(std::string_view value) : value_(std::string(value)) {}
    DefaultsValue(const char* value) : value_(std::string(value)) {}
    DefaultsValue(Bytes value) : value_(std::move(value)) {}
    DefaultsValue(Array value) : value_(std::move(value)) {}
    DefaultsValue(Dictionary value) : value_(std::move(value)) {}

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    bool isNumber() const { return kind() == Kind::Integer || kind() == Kind::Double; }

    // The value when it is of kind T (std::int64_t, double, bool, std::string,
    // Bytes, Array, Dictionary), else nullptr.
    template <class T>
    const T* get() const
    {
        return std::get_if<T>(&value_);
    }

    // The conversions behind the user defaults' typed readers.
    // Text: a string as it is; an integer in decimal; a double in its shortest
    // round-trip form ("5", "0.1", "1e+20"); nothing for any other kind.
    std::optional<std::string> textValue() const;
    // Integer: a number truncated toward zero (saturating at the 64-bit
    // bounds, NaN as 0); a bool as 1 or 0; the leading decimal integer of a
    // text (after spaces; saturating); 0 for anything else.
    std::int64_t integerValue() const;
    // Double: a number; a bool as 1 or 0; the leading decimal number of a
    // text (after spaces); 0 for anything else.
    double doubleValue() const;
    // Boolean: a bool; a number that is neither 0 nor NaN; a text whose first
    // non-space character is Y, y, T or t, or that starts with a non-zero
    // integer ("1", "-2", "007"); false for anything else.
    bool boolValue() const;

    // Whether the value has no more than levels levels of arrays and
    // dictionaries inside it (a text has none, [1] has one).
    bool nestedWithin(int levels) const;
    // The deepest nesting the settings hold: a value nested deeper is not
    // stored, and left out when read from a file, so whatever is written can
    // be read back.
    static constexpr int kMaxNesting = 256;

    friend bool operator==(const DefaultsValue&, const DefaultsValue&) = default;

private:
    // The order matches Kind.
    std::variant<std::int64_t, double, bool, std::string, Bytes, Array, Dictionary> value_;
};

// The member called name of a dictionary, nullptr where it has none.
const DefaultsValue* memberOf(const DefaultsValue::Dictionary& members, std::string_view name);

// The shortest text that reads back as exactly this double ("5", "0.1",
// "1e+20", "-0", "nan", "inf"); locale-free.
std::string shortestDoubleText(double value);

// The decimal number a text starts with, after spaces: a sign, digits, an
// optional fraction and exponent ("inf" and "nan" are not numbers here).
// Too large a number gives an infinity, too small a zero; no number gives 0.
double leadingDecimal(std::string_view text);

} // namespace zorv::platform
