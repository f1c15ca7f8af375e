/*
 * Checks the choice of source for a mono signal as a small enum-like value with a string form. The
 * order of the cases, the exact strings and the hash are all fixed here, so renaming or reordering
 * a case fails a test.
 */
#include "audio/buffer/AudioEditorMonoSource.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

using namespace zorv;

TEST(AudioEditorMonoSource, RawValuesRoundTripInShownOrder)
{
    const auto all = AudioEditorMonoSource::allCases();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], AudioEditorMonoSource::left);
    EXPECT_EQ(all[1], AudioEditorMonoSource::right);
    EXPECT_EQ(all[2], AudioEditorMonoSource::mix);

    EXPECT_EQ(AudioEditorMonoSource(AudioEditorMonoSource::left).rawValue(), "left");
    EXPECT_EQ(AudioEditorMonoSource(AudioEditorMonoSource::right).rawValue(), "right");
    EXPECT_EQ(AudioEditorMonoSource(AudioEditorMonoSource::mix).rawValue(), "mix");
    for (const auto source : all)
        EXPECT_EQ(AudioEditorMonoSource::fromRaw(source.rawValue()), source);
}

TEST(AudioEditorMonoSource, OnlyExactRawValuesMatch)
{
    // Parsing neither trims, folds case nor accepts a prefix; whatever is not an exact match
    // answers nullopt instead of a default.
    for (const char* raw : {"Left", "LEFT", "left ", " mix", "", "mono", "lef"})
        EXPECT_EQ(AudioEditorMonoSource::fromRaw(raw), std::nullopt) << '"' << raw << '"';
}

TEST(AudioEditorMonoSource, HashesLikeItsRawValue)
{
    const AudioEditorMonoSource mix = AudioEditorMonoSource::mix;
    EXPECT_EQ(std::hash<AudioEditorMonoSource>{}(mix), std::hash<std::string>{}("mix"));
    const auto all = AudioEditorMonoSource::allCases();
    std::unordered_set<AudioEditorMonoSource> set(all.begin(), all.end());
    // Left is already in the set, so hash and equality together must reject it and the size stays
    // 3.
    set.insert(AudioEditorMonoSource::left);
    EXPECT_EQ(set.size(), 3u);
}
