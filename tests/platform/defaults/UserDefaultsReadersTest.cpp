// What each typed reader of the user defaults answers for each kind of
// stored value (and for a missing key).
#include "platform/defaults/UserDefaults.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <limits>

using namespace zorv::platform;
using Kind = DefaultsValue::Kind;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One row of the table: a stored value and what the four scalar readers must answer for it. The
// expectations for object() and the container readers are not listed, because the test derives
// them from the kind of the stored value.
struct ReaderCase {
    const char* what;
    std::optional<DefaultsValue> stored; // nothing: the key is missing
    std::optional<std::string> text;
    std::int64_t integer;
    double real; // compared as bits for NaN
    bool flag;
};

// Each row needs its own name, since the name becomes the key in a store shared by all rows.
// Out-of-range numbers clamp for integer(): 1e20 gives INT64_MAX. Text is read from the front up
// to the first character that does not fit, so "2.5e3x" is 2 as an integer but 2500.0 as a double.
// Words such as "yes" make boolean() true while both numeric readers still answer 0.
const ReaderCase kCases[] = {
    // what                stored                 string()          integer()   doubleValue()  boolean()
    {"missing", std::nullopt, std::nullopt, 0, 0.0, false},
    {"integer", 42, "42", 42, 42.0, true},
    {"zero integer", 0, "0", 0, 0.0, false},
    {"negative integer", -7, "-7", -7, -7.0, true},
    {"largest integer", INT64_MAX, "9223372036854775807", INT64_MAX, 9223372036854775807.0, true},
    {"smallest integer", INT64_MIN, "-9223372036854775808", INT64_MIN, -9223372036854775808.0, true},
    {"fraction", 3.9, "3.9", 3, 3.9, true},
    {"negative fraction", -3.9, "-3.9", -3, -3.9, true},
    {"whole double", 5.0, "5", 5, 5.0, true},
    {"tiny double", 0.1, "0.1", 0, 0.1, true},
    {"negative zero", -0.0, "-0", 0, -0.0, false},
    {"huge double", 1e20, "1e+20", INT64_MAX, 1e20, true},
    {"huge negative double", -1e300, "-1e+300", INT64_MIN, -1e300, true},
    {"NaN", kNaN, "nan", 0, kNaN, false},
    {"infinity", kInf, "inf", INT64_MAX, kInf, true},
    {"true", true, std::nullopt, 1, 1.0, true},
    {"false", false, std::nullopt, 0, 0.0, false},
    {"number text", "17", "17", 17, 17.0, true},
    {"signed text with tail", "  -12abc", "  -12abc", -12, -12.0, true},
    {"decimal text", "3.75", "3.75", 3, 3.75, true},
    {"exponent text", "2.5e3x", "2.5e3x", 2, 2500.0, true},
    {"overflowing text", "99999999999999999999", "99999999999999999999", INT64_MAX, 1e20, true},
    {"zero-padded text", "007", "007", 7, 7.0, true},
    {"zero text", "0", "0", 0, 0.0, false},
    {"zeros text", "-000", "-000", 0, -0.0, false},
    {"yes text", "yes", "yes", 0, 0.0, true},
    {"YES text", "YES", "YES", 0, 0.0, true},
    {"true text", " true", " true", 0, 0.0, true},
    {"T text", "T", "T", 0, 0.0, true},
    {"no text", "no", "no", 0, 0.0, false},
    {"false text", "false", "false", 0, 0.0, false},
    {"inf text is no number", "inf", "inf", 0, 0.0, false},
    {"empty text", "", "", 0, 0.0, false},
    {"bytes", DefaultsValue::Bytes {1, 2, 3}, std::nullopt, 0, 0.0, false},
    {"array", DefaultsValue::Array {1, "a"}, std::nullopt, 0, 0.0, false},
    {"dictionary", DefaultsValue::Dictionary {{"a", 1}}, std::nullopt, 0, 0.0, false},
};

// Plain == is wrong here in two ways: NaN never equals itself, and 0.0 equals -0.0. Any two NaNs
// therefore match, and the sign bit must agree otherwise, so the "-000" row fails if doubleValue()
// answers 0.0 rather than -0.0.
bool sameDouble(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

} // namespace

TEST(UserDefaultsReaders, EachKindThroughEachReader)
{
    // Declared before the store, so it is destroyed after it and the folder exists for the store's
    // whole life.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    UserDefaults defaults(folder.filePath("defaults.json").toStdString());

    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string key = std::string("key ") + c.what;
        if (c.stored)
            defaults.set(key, *c.stored);

        // Both sides are optionals, so an empty string and no string differ: the "empty text" row
        // needs a present "", the "bytes" row needs nothing.
        EXPECT_EQ(defaults.string(key), c.text);
        EXPECT_EQ(defaults.integer(key), c.integer);
        EXPECT_PRED2(sameDouble, defaults.doubleValue(key), c.real);
        EXPECT_EQ(defaults.boolean(key), c.flag);

        // object() answers the value as stored, kind and all.
        const auto object = defaults.object(key);
        // Must come before the block below, which dereferences c.stored whenever object has a
        // value. A mismatch ends the whole test, leaving later rows unchecked.
        ASSERT_EQ(object.has_value(), c.stored.has_value());
        if (object) {
            EXPECT_EQ(object->kind(), c.stored->kind());
            // Doubles are compared by kind only, as a NaN row could not rely on equality; their
            // value was already checked through sameDouble.
            if (object->kind() != Kind::Double) {
                EXPECT_EQ(*object, *c.stored);
            }
        }

        // The container readers answer only their own kind.
        const Kind kind = c.stored ? c.stored->kind() : Kind::Integer;
        // For a missing key, kind is just a filler, and the c.stored test makes the expected
        // answer false in all three lines.
        EXPECT_EQ(defaults.data(key).has_value(), c.stored && kind == Kind::Bytes);
        EXPECT_EQ(defaults.array(key).has_value(), c.stored && kind == Kind::Array);
        EXPECT_EQ(defaults.dictionary(key).has_value(), c.stored && kind == Kind::Dictionary);
    }
}

TEST(UserDefaultsReaders, ContainerReadersGiveTheStoredContents)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    UserDefaults defaults(folder.filePath("defaults.json").toStdString());
    const DefaultsValue::Bytes bytes {0, 255, 10};
    // Mixes kinds and nests an array, so equality has to hold at depth; members below nests this
    // one level further.
    const DefaultsValue::Array items {1, 2.5, "x", DefaultsValue::Array {true}};
    const DefaultsValue::Dictionary members {{"k", items}, {"b", bytes}};
    defaults.set("bytes", bytes);
    defaults.set("items", items);
    defaults.set("members", members);
    // Comparing an optional with a plain value also fails when the optional is empty, so no
    // separate presence check is needed.
    EXPECT_EQ(defaults.data("bytes"), bytes);
    EXPECT_EQ(defaults.array("items"), items);
    EXPECT_EQ(defaults.dictionary("members"), members);
}

TEST(UserDefaultsReaders, KindsStayApart)
{
    // An integer and a double of the same value are different values, and
    // a bool is not a number.
    EXPECT_NE(DefaultsValue(5), DefaultsValue(5.0));
    // integer() answers 1 for both of these, so only the kind tells them apart.
    EXPECT_NE(DefaultsValue(1), DefaultsValue(true));
    EXPECT_NE(DefaultsValue("1"), DefaultsValue(1));
    EXPECT_TRUE(DefaultsValue(5).isNumber());
    EXPECT_TRUE(DefaultsValue(5.0).isNumber());
    EXPECT_FALSE(DefaultsValue(true).isNumber());
    // A text literal is a string, never a bool.
    EXPECT_EQ(DefaultsValue("yes").kind(), Kind::String);
    // 4000000000 is above the signed 32-bit maximum of 2147483647, so passing through a 32-bit int
    // would not preserve it. The null check guards the dereference on the next line.
    ASSERT_NE(DefaultsValue(std::uint32_t {4000000000u}).get<std::int64_t>(), nullptr);
    EXPECT_EQ(*DefaultsValue(std::uint32_t {4000000000u}).get<std::int64_t>(), 4000000000);
}

TEST(UserDefaultsReaders, SetReplacesAndRemoveForgets)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    UserDefaults defaults(folder.filePath("defaults.json").toStdString());
    defaults.set("k", "text");
    // The new value has another kind than the old one, so replacing must change the kind along
    // with the contents.
    defaults.set("k", 3);
    EXPECT_EQ(defaults.object("k"), DefaultsValue(3));
    defaults.remove("k");
    EXPECT_EQ(defaults.object("k"), std::nullopt);
    defaults.remove("never there"); // harmless
    // Removing an unknown key must not leave an entry behind.
    EXPECT_EQ(defaults.string("never there"), std::nullopt);
}
