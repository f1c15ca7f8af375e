#include "audio/buffer/AudioEditorMarkers.h"

#include <gtest/gtest.h>

using namespace zorv;

namespace {

using Frames = std::vector<int64_t>;

TEST(AudioEditorMarkers, KeepsTheFileOrderBesideTheAscendingOrder)
{
    const struct {
        const char* name;
        Frames inFileOrder;
        Frames ascending;
    } cases[] = {
        {"none", {}, {}},
        {"in order, with duplicates", {10, 10, 40}, {10, 10, 40}},
        {"out of order", {300, 20, 150, 20}, {20, 20, 150, 300}},
    };
    for (const auto& c : cases) {
        const AudioEditorMarkers markers(c.inFileOrder);
        EXPECT_EQ(markers.inFileOrder(), c.inFileOrder) << c.name;
        EXPECT_EQ(markers.ascending(), c.ascending) << c.name;
        EXPECT_EQ(markers.size(), c.inFileOrder.size()) << c.name;
    }
}

TEST(AudioEditorMarkers, CarriedThroughAnEditBothOrdersMoveAlike)
{
    // 1,000 frames with 100 ..< 200 removed: 50 stays, 150 lands on 100, 300 moves to 200.
    const AudioEditorMarkers markers({300, 50, 150, 50});
    const AudioEditorMarkers moved = markers.carried(AudioEditorLengthChange::removed({100, 200}), 900);
    EXPECT_EQ(moved.inFileOrder(), (Frames{200, 50, 100, 50}));
    EXPECT_EQ(moved.ascending(), (Frames{50, 50, 100, 200}));
    // The original is a value of its own and stays as it was.
    EXPECT_EQ(markers.inFileOrder(), (Frames{300, 50, 150, 50}));
    EXPECT_EQ(markers.ascending(), (Frames{50, 50, 150, 300}));
    // Clamped into the shorter file, as every position is.
    EXPECT_EQ(markers.carried(AudioEditorLengthChange::kept({0, 100}), 100).ascending(), (Frames{50, 50, 100, 100}));
}

TEST(AudioEditorMarkers, CopiesShareTheFramesAndEqualityIsByFileOrder)
{
    const AudioEditorMarkers markers({30, 10, 20});
    const AudioEditorMarkers copy = markers;
    EXPECT_TRUE(copy.sharesStorageWith(markers));
    EXPECT_EQ(copy.inFileOrder().data(), markers.inFileOrder().data());
    EXPECT_EQ(copy.ascending().data(), markers.ascending().data());

    const AudioEditorMarkers same({30, 10, 20});
    EXPECT_FALSE(same.sharesStorageWith(markers));
    EXPECT_EQ(same, markers);
    // The same frames in another order are other markers: the file keeps its order.
    EXPECT_FALSE(AudioEditorMarkers({10, 20, 30}) == markers);
    EXPECT_EQ(AudioEditorMarkers(), AudioEditorMarkers(Frames{}));
}

} // namespace
