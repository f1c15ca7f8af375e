/*
 * Checks how an edit that changes the length of the audio carries a frame position from the old
 * file to the new one. Each factory function builds a value describing one kind of edit, and map()
 * applies it to an old position, given the frame count after the edit. Every expected result lies
 * between 0 and that count, or is 0 when the count is negative. A second test covers equality,
 * which separates kinds of edit even where their payloads agree.
 */
#include "audio/buffer/AudioEditorLengthChange.h"

#include <gtest/gtest.h>

using namespace zorv;

namespace {

// One row of the mapping table. The frame is a position before the edit and the expected value is
// where it lands afterwards.
struct MapCase {
    const char* name;
    AudioEditorLengthChange change;
    // Length of the file after the edit. It is handed to map() as the upper limit of the result
    // and is not derived from the change, so a row has to state it consistently.
    int64_t newFrameCount;
    int64_t frame;
    int64_t expected;
};

} // namespace

// Ranges are half-open, so a position equal to the upper bound already counts as after the edit
// and shifts by the new length minus the old. With [10, 20) replaced by 5 frames, 15 falls back to
// the start at 10, while 20 becomes 20 + (5 - 10) = 15. An insertion has no inside: a position
// exactly at the insertion point moves along with what follows it, so 10 becomes 14 for 4 frames.
TEST(AudioEditorLengthChange, MapsPositionsAcrossEveryKindOfEdit)
{
    using LC = AudioEditorLengthChange;
    // A stretch scales the offset inside the range instead of collapsing it: squeezing [10, 20) to
    // 5 frames takes 15 to 10 + 5 * 5 / 10 = 12.5, rounded to 13. The extreme rows at the end need
    // care in the arithmetic, because a range from -1 to INT64_MAX is 2^63 frames wide, one more
    // than int64_t can hold. Their intermediate results must saturate, and the final clamp then
    // yields 0 or 1000.
    const MapCase cases[] = {
        // 100 frames, [10, 20) removed: 90 left.
        {"removed, before", LC::removed({10, 20}), 90, 5, 5},
        {"removed, at start", LC::removed({10, 20}), 90, 10, 10},
        {"removed, inside", LC::removed({10, 20}), 90, 15, 10},
        {"removed, last inside", LC::removed({10, 20}), 90, 19, 10},
        {"removed, at end", LC::removed({10, 20}), 90, 20, 10},
        {"removed, after", LC::removed({10, 20}), 90, 25, 15},
        {"removed, old end", LC::removed({10, 20}), 90, 100, 90},
        {"removed, empty range", LC::removed({10, 10}), 100, 10, 10},
        // [10, 20) replaced by 5 frames: 95 left.
        {"replaced, before", LC::replaced({10, 20}, 5), 95, 9, 9},
        {"replaced, at start", LC::replaced({10, 20}, 5), 95, 10, 10},
        {"replaced, inside", LC::replaced({10, 20}, 5), 95, 15, 10},
        {"replaced, at end", LC::replaced({10, 20}, 5), 95, 20, 15},
        {"replaced, after", LC::replaced({10, 20}, 5), 95, 30, 25},
        {"replaced, grown", LC::replaced({10, 20}, 30), 120, 20, 40},
        // [10, 20) squeezed into 5 frames: 95 left. Inside, 10 + (f - 10) / 2
        // rounded, halves away from zero.
        {"squeezed, before", LC::stretched({10, 20}, 5), 95, 9, 9},
        {"squeezed, at start", LC::stretched({10, 20}, 5), 95, 10, 10},
        {"squeezed, first inside", LC::stretched({10, 20}, 5), 95, 11, 11},
        {"squeezed, whole frame", LC::stretched({10, 20}, 5), 95, 12, 11},
        {"squeezed, half frame", LC::stretched({10, 20}, 5), 95, 15, 13},
        {"squeezed, last inside", LC::stretched({10, 20}, 5), 95, 19, 15},
        {"squeezed, at end", LC::stretched({10, 20}, 5), 95, 20, 15},
        {"squeezed, after", LC::stretched({10, 20}, 5), 95, 30, 25},
        // [10, 20) stretched to 30 frames: 120 frames, inside 10 + 3 (f - 10).
        {"stretched, at start", LC::stretched({10, 20}, 30), 120, 10, 10},
        {"stretched, inside", LC::stretched({10, 20}, 30), 120, 11, 13},
        {"stretched, middle", LC::stretched({10, 20}, 30), 120, 15, 25},
        {"stretched, at end", LC::stretched({10, 20}, 30), 120, 20, 40},
        {"stretched, after", LC::stretched({10, 20}, 30), 120, 50, 70},
        // [10, 20) at its own length: nothing moves.
        {"same length, inside", LC::stretched({10, 20}, 10), 100, 17, 17},
        // A whole file of 100 frames to 90: f * 0.9 rounded.
        {"whole file, start", LC::stretched({0, 100}, 90), 90, 0, 0},
        {"whole file, rounds down", LC::stretched({0, 100}, 90), 90, 7, 6},
        {"whole file, rounds up", LC::stretched({0, 100}, 90), 90, 33, 30},
        {"whole file, middle", LC::stretched({0, 100}, 90), 90, 50, 45},
        {"whole file, end", LC::stretched({0, 100}, 90), 90, 100, 90},
        // 30 s at 44.1 kHz to 90 %: 5 s, 12 s and 20 s become 4.5 s, 10.8 s and 18 s.
        {"30 s file, 5 s", LC::stretched({0, 1'323'000}, 1'190'700), 1'190'700, 220'500, 198'450},
        {"30 s file, 12 s", LC::stretched({0, 1'323'000}, 1'190'700), 1'190'700, 529'200, 476'280},
        {"30 s file, 20 s", LC::stretched({0, 1'323'000}, 1'190'700), 1'190'700, 882'000, 793'800},
        // Squeezed to nothing, the inside lands on the start like a removal.
        {"squeezed to nothing, inside", LC::stretched({10, 20}, 0), 90, 15, 10},
        {"empty range", LC::stretched({10, 10}, 4), 104, 10, 10},
        // 4 frames inserted before frame 10: 104 frames.
        {"inserted, before", LC::inserted(10, 4), 104, 9, 9},
        {"inserted, at", LC::inserted(10, 4), 104, 10, 14},
        {"inserted, after", LC::inserted(10, 4), 104, 50, 54},
        {"inserted, old end", LC::inserted(100, 4), 104, 100, 104},
        // Only [10, 20) kept: 10 frames.
        {"kept, before", LC::kept({10, 20}), 10, 5, 0},
        {"kept, at start", LC::kept({10, 20}), 10, 10, 0},
        {"kept, inside", LC::kept({10, 20}), 10, 15, 5},
        {"kept, at end", LC::kept({10, 20}), 10, 20, 10},
        {"kept, after", LC::kept({10, 20}), 10, 25, 10},
        // Nothing changed, but the result still lies in 0 ... newFrameCount.
        {"none, inside", LC::none(), 100, 42, 42},
        {"none, past the end", LC::none(), 100, 150, 100},
        {"none, negative", LC::none(), 100, -3, 0},
        {"none, negative count", LC::none(), -5, 3, 0},
        // Absurd positions saturate instead of overflowing.
        {"inserted, huge", LC::inserted(0, INT64_MAX), 1000, INT64_MAX, 1000},
        {"removed, huge", LC::removed({INT64_MIN, INT64_MAX}), 1000, INT64_MAX, 0},
        {"replaced, lowest", LC::replaced({-1, INT64_MAX}, INT64_MAX), 1000, INT64_MIN, 0},
        {"stretched, huge", LC::stretched({-1, INT64_MAX}, INT64_MAX), 1000, INT64_MAX - 1, 1000},
        {"stretched, widest", LC::stretched({INT64_MIN, INT64_MAX}, INT64_MAX), 1000, 0, 0},
    };
    // The row name is printed on failure, since the numbers alone would not tell which kind of
    // edit went wrong.
    for (const auto& c : cases)
        EXPECT_EQ(c.change.map(c.frame, c.newFrameCount), c.expected) << c.name;
}

TEST(AudioEditorLengthChange, EqualWhenSameCaseWithEqualPayload)
{
    using LC = AudioEditorLengthChange;
    EXPECT_EQ(LC::removed({1, 2}), LC::removed({1, 2}));
    EXPECT_EQ(LC::inserted(3, 4), LC::inserted(3, 4));
    EXPECT_EQ(LC::replaced({1, 2}, 3), LC::replaced({1, 2}, 3));
    EXPECT_EQ(LC::stretched({1, 2}, 3), LC::stretched({1, 2}, 3));
    EXPECT_EQ(LC::kept({1, 2}), LC::kept({1, 2}));
    // A default-constructed change is the one that changes nothing.
    EXPECT_EQ(LC::none(), LC());

    EXPECT_NE(LC::removed({1, 2}), LC::removed({1, 3}));
    EXPECT_NE(LC::removed({1, 2}), LC::removed({0, 2}));
    // The payload is identical here, so only the kind of edit can tell the two apart.
    EXPECT_NE(LC::removed({1, 2}), LC::kept({1, 2}));
    EXPECT_NE(LC::replaced({1, 2}, 3), LC::replaced({1, 2}, 4));
    // Replacing a range with 0 frames shortens the file just as a removal does, but equality goes
    // by the kind of edit and not by its effect.
    EXPECT_NE(LC::replaced({1, 2}, 0), LC::removed({1, 2}));
    EXPECT_NE(LC::stretched({1, 2}, 3), LC::stretched({1, 2}, 4));
    EXPECT_NE(LC::stretched({1, 2}, 3), LC::replaced({1, 2}, 3));
    EXPECT_NE(LC::inserted(3, 4), LC::inserted(4, 4));
    // Inserting 0 frames moves nothing and is still not equal to no change, so a caller cannot use
    // comparison with none() to detect an edit without effect.
    EXPECT_NE(LC::inserted(0, 0), LC::none());
}
