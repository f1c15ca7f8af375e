// The order in which waiting settings changes land: by the time each was
// made, never a value over a newer one, and a removed key keeps its time.
// Pure: no file, no lock, any user.
#include "platform/defaults/DefaultsContents.h"
#include "platform/defaults/DefaultsJson.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace zorv::platform {

// Failure messages show values as the file would hold them.
static void PrintTo(const DefaultsValue::Dictionary& values, std::ostream* out)
{
    *out << DefaultsJson::encode(values);
}

} // namespace zorv::platform

using namespace zorv::platform;
using Array = DefaultsValue::Array;
using Changes = std::vector<DefaultsChange::Keyed>;
using Times = std::map<std::string, std::int64_t, std::less<>>;

namespace {

// Refuses one value, as the store refuses a value nested too deeply.
bool allowed(std::string_view, const std::optional<DefaultsValue>& value)
{
    return value != DefaultsValue("refused");
}

struct OrderCase {
    const char* what;
    DefaultsContents start;
    // Applied in one go, as one write does; the result is then written and
    // read back as a file, and `later` applied to it, as the next write does.
    Changes first;
    Changes later;
    DefaultsValue::Dictionary values;
    Times times;
};

const OrderCase kOrderCases[] = {
    {"by the time made, not as given", {}, {{"k", DefaultsChange::set("b"), 20}, {"k", DefaultsChange::set("a"), 10}},
        {}, {{"k", "b"}}, {{"k", 20}}},
    {"equal times as given", {}, {{"k", DefaultsChange::set("a"), 0}, {"k", DefaultsChange::set("b"), 0}}, {},
        {{"k", "b"}}, {}},
    {"a value never over a newer one", {{{"k", "new"}}, {{"k", 30}}}, {{"k", DefaultsChange::set("old"), 20}}, {},
        {{"k", "new"}}, {{"k", 30}}},
    {"a change without a time is older than any", {{{"k", "new"}}, {{"k", 1}}}, {{"k", DefaultsChange::set("old"), 0}},
        {}, {{"k", "new"}}, {{"k", 1}}},
    {"a value of an earlier version is older than any change", {{{"k", "old"}}, {}},
        {{"k", DefaultsChange::set("new"), 5}}, {}, {{"k", "new"}}, {{"k", 5}}},
    {"a removed key keeps its time, so an older value does not come back", {{{"k", "v"}}, {{"k", 10}}},
        {{"k", DefaultsChange::remove(), 30}}, {{"k", DefaultsChange::set("old"), 20}}, {}, {{"k", 30}}},
    {"a removed key takes a newer value", {{{"k", "v"}}, {{"k", 10}}}, {{"k", DefaultsChange::remove(), 30}},
        {{"k", DefaultsChange::set("new"), 40}}, {{"k", "new"}}, {{"k", 40}}},
    {"a change of contents applies whenever it was made, and keeps the newer time",
        {{{"list", Array {"a"}}}, {{"list", 30}}}, {{"list", DefaultsChange::putFirst("b", 10), 20}}, {},
        {{"list", Array {"b", "a"}}}, {{"list", 30}}},
    {"changes of contents in the order made", {{{"list", Array {"a"}}}, {}},
        {{"list", DefaultsChange::removeEach({"b"}), 20}, {"list", DefaultsChange::putFirst("b", 10), 10}}, {},
        {{"list", Array {"a"}}}, {{"list", 20}}},
    {"a refused result leaves the key and its time", {{{"k", "v"}}, {{"k", 10}}},
        {{"k", DefaultsChange::set("refused"), 20}}, {}, {{"k", "v"}}, {{"k", 10}}},
    {"keys apart", {{{"a", 1}, {"b", 2}}, {{"a", 50}}},
        {{"b", DefaultsChange::set(3), 10}, {"a", DefaultsChange::set(4), 40}}, {}, {{"a", 1}, {"b", 3}},
        {{"a", 50}, {"b", 10}}},
};

} // namespace

TEST(DefaultsContents, ChangesLandInTheOrderMadeAndNeverOverANewerValue)
{
    for (const OrderCase& c : kOrderCases) {
        SCOPED_TRACE(c.what);
        DefaultsContents contents = c.start;
        contents.applyInOrder(c.first, allowed);
        contents = DefaultsContents::fromFile(contents.toFile());
        contents.applyInOrder(c.later, allowed);
        EXPECT_EQ(contents.values, c.values);
        EXPECT_EQ(contents.times, c.times);
    }
}
