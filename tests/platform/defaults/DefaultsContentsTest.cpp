// The order in which waiting settings changes land: by the time each was
// made, never a value over a newer one, never an entry's change over a newer
// change of that entry, and a removed key keeps its time; and the times a
// file keeps of the changes of a value's entries. Pure: no file, no lock,
// any user.
#include "platform/defaults/DefaultsContents.h"
#include "platform/defaults/DefaultsJson.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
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

// Contents as a file holds them: values, and the latest change time of each
// key named.
DefaultsContents fromFile(DefaultsValue::Dictionary values, const Times& times)
{
    DefaultsValue::Dictionary held;
    for (const auto& [key, time] : times)
        held.insert_or_assign(key, DefaultsValue(time));
    values.insert_or_assign(std::string(DefaultsContents::kTimesMember), DefaultsValue(held));
    return DefaultsContents::fromFile(values);
}

// The latest change time of each key.
Times latestTimes(const DefaultsContents& contents)
{
    Times latest;
    for (const auto& [key, times] : contents.times)
        latest[key] = times.latest;
    return latest;
}

struct OrderCase {
    const char* what;
    // As a file holds it: values, and each key's time.
    struct {
        DefaultsValue::Dictionary values;
        Times times;
    } start;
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
    {"equal times as given", {}, {{"k", DefaultsChange::set("a"), 7}, {"k", DefaultsChange::set("b"), 7}}, {},
        {{"k", "b"}}, {{"k", 7}}},
    {"a value never over a newer one", {{{"k", "new"}}, {{"k", 30}}}, {{"k", DefaultsChange::set("old"), 20}}, {},
        {{"k", "new"}}, {{"k", 30}}},
    {"a value without a time is older than any change", {{{"k", "old"}}, {}},
        {{"k", DefaultsChange::set("new"), 5}}, {}, {{"k", "new"}}, {{"k", 5}}},
    {"a removed key keeps its time, so an older value does not come back", {{{"k", "v"}}, {{"k", 10}}},
        {{"k", DefaultsChange::remove(), 30}}, {{"k", DefaultsChange::set("old"), 20}}, {}, {{"k", 30}}},
    {"a removed key takes a newer value", {{{"k", "v"}}, {{"k", 10}}}, {{"k", DefaultsChange::remove(), 30}},
        {{"k", DefaultsChange::set("new"), 40}}, {{"k", "new"}}, {{"k", 40}}},
    {"an entry's change never lands over a newer value of the whole",
        {{{"list", Array {"a"}}}, {{"list", 30}}}, {{"list", DefaultsChange::putFirst("b", 10), 20}}, {},
        {{"list", Array {"a"}}}, {{"list", 30}}},
    {"an entry's change lands over an older value of the whole",
        {{{"list", Array {"a"}}}, {{"list", 10}}}, {{"list", DefaultsChange::putFirst("b", 10), 20}}, {},
        {{"list", Array {"b", "a"}}}, {{"list", 20}}},
    {"changes of different entries both land, the newest first",
        {{{"list", Array {"a"}}}, {{"list", 10}}},
        {{"list", DefaultsChange::putFirst("c", 10), 30}}, {{"list", DefaultsChange::putFirst("b", 10), 20}},
        {{"list", Array {"c", "b", "a"}}}, {{"list", 30}}},
    {"an entry's older change written last loses to its newer one",
        {{{"list", Array {"a", "b"}}}, {{"list", 10}}},
        {{"list", DefaultsChange::removeEach({"b"}), 30}}, {{"list", DefaultsChange::putFirst("b", 10), 20}},
        {{"list", Array {"a"}}}, {{"list", 30}}},
    {"an entry's older removal written last leaves it put back after it",
        {{{"list", Array {"a"}}}, {{"list", 10}}},
        {{"list", DefaultsChange::putFirst("b", 10), 30}}, {{"list", DefaultsChange::removeEach({"b"}), 20}},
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
        DefaultsContents contents = fromFile(c.start.values, c.start.times);
        contents.applyInOrder(c.first, allowed);
        contents = rereadFromFile(contents);
        contents.applyInOrder(c.later, allowed);
        EXPECT_EQ(contents.values, c.values);
        EXPECT_EQ(latestTimes(contents), c.times);
    }
}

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

namespace {

// A list's history, one write at a time: each write's changes are applied
// and the result read back from the file before the next, as writes that
// waited for the lock land.
struct EntryHistoryCase {
    const char* what;
    Array start;
    std::vector<Changes> writes;
    Array expected;
};

DefaultsChange::Keyed put(const std::string& file, std::int64_t time)
{
    return {"recent", DefaultsChange::putFirst(file, 1000), time};
}

std::string song(int n)
{
    return "/music/song" + std::to_string(n) + ".wav";
}

// Open Recent over months: 150 files opened one at a time, song n at
// 1000 + 10 n, each in a write of its own; song 50 opened again; then two
// files opened long before land, each having waited for the lock: one
// opened between songs 90 and 91, one between songs 91 and 92.
EntryHistoryCase monthsOfOpenRecent()
{
    EntryHistoryCase c {"more than a hundred entries' changes: the newest times stay", {}, {}, {}};
    for (int n = 0; n < 150; ++n)
        c.writes.push_back({put(song(n), 1000 + 10 * n)});
    c.writes.push_back({put(song(50), 3000)});
    c.writes.push_back({put("/waited.wav", 1905)});
    c.writes.push_back({put("/waited longer.wav", 1915)});

    c.expected = {song(50)};
    for (int n = 149; n >= 0; --n) {
        if (n != 50)
            c.expected.emplace_back(song(n));
        if (n == 92)
            c.expected.emplace_back("/waited longer.wav");
        if (n == 91)
            c.expected.emplace_back("/waited.wav");
    }
    return c;
}

} // namespace

TEST(DefaultsContents, AnEntrysChangeLandsBesideItsNewestChangeWhateverWaited)
{
    const EntryHistoryCase cases[] = {
        monthsOfOpenRecent(),
        {"an older change never lowers an entry's time", {"/a.wav", "/e.wav"},
            {{{"recent", DefaultsChange::removeEach({"/e.wav"}), 30}}, {put("/e.wav", 20)}, {put("/e.wav", 25)}},
            {"/a.wav"}},
    };
    for (const EntryHistoryCase& c : cases) {
        SCOPED_TRACE(c.what);
        DefaultsContents contents = fromFile({{"recent", c.start}}, {{"recent", 10}});
        for (const Changes& write : c.writes) {
            contents.applyInOrder(write, anyValue);
            contents = rereadFromFile(contents);
        }
        EXPECT_EQ(contents.values, (DefaultsValue::Dictionary {{"recent", c.expected}}));
    }
}
