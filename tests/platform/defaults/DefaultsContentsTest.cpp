// The times a settings file keeps of the changes of a value's entries.
#include "platform/defaults/DefaultsContents.h"
#include "platform/defaults/DefaultsJson.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace zorv::platform {

// Failure messages show a value as the file would hold it.
static void PrintTo(const DefaultsValue& value, std::ostream* out)
{
    *out << DefaultsJson::encode({{"value", value}});
}

} // namespace zorv::platform

using namespace zorv::platform;

namespace {

using Array = DefaultsValue::Array;

bool anyValue(std::string_view, const std::optional<DefaultsValue>&)
{
    return true;
}

// The contents as the next reader of their file has them.
DefaultsContents rereadFromFile(const DefaultsContents& contents)
{
    const auto file = DefaultsJson::decode(DefaultsJson::encode(contents.toFile()));
    EXPECT_TRUE(file.has_value());
    return DefaultsContents::fromFile(file.value_or(DefaultsValue::Dictionary {}));
}

} // namespace

// A list whose files come and go for years keeps only the latest entries'
// times, and a file removed long ago still does not come back through a
// change made before its removal.
TEST(DefaultsContents, EntryTimesStayFewAndAnEntryWhoseTimeWentStillKeepsItsNewestChange)
{
    DefaultsContents contents;
    contents.apply("recent", DefaultsChange::putFirst("/gone.wav", 10), 1000, anyValue);
    contents.apply("recent", DefaultsChange::removeEach({"/gone.wav"}), 2000, anyValue);
    for (int n = 0; n < 1000; ++n) {
        const std::string file = "/music/song" + std::to_string(n) + ".wav";
        contents.apply("recent", DefaultsChange::putFirst(file, 10), 3000 + 2 * n, anyValue);
        contents.apply("recent", DefaultsChange::removeEach({file}), 3001 + 2 * n, anyValue);
    }
    contents = rereadFromFile(contents);
    // Made before the removal, written only now.
    contents.apply("recent", DefaultsChange::putFirst("/gone.wav", 10), 1500, anyValue);
    EXPECT_EQ(contents.values.at("recent"), DefaultsValue(Array {}));

    // A thousand files' times would take some 40 bytes each.
    EXPECT_LT(DefaultsJson::encode(contents.toFile()).size(), 10'000u);
}
