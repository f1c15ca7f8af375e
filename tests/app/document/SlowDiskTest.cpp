// A document on a disk that answers every call, but slowly: a FAT stick
// through FUSE whose slices folder holds a thousand files, its file system
// looking through them all for each name it is asked about. A look through
// that folder takes seconds in all and each call a few milliseconds: the
// slice export waits for it to the end, the windows going on meanwhile,
// and only a disk that stops answering altogether is refused within the
// patience.
#include "support/document/StickDocument.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace zorv {
namespace {

using namespace test;
namespace fs = std::filesystem;

constexpr int kEarlierSlices = 1000;

class SlowDisk : public StickDocument {
protected:
    void SetUp() override
    {
        StickDocument::SetUp();
        if (IsSkipped())
            return;
        // As another computer left them: names of the old short form, which
        // fusefat looks up without long names.
        const fs::path earlier = folder.path("take.slices");
        fs::create_directory(earlier);
        for (int i = 1; i <= kEarlierSlices; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "TAKE%04d.WAV", i);
            std::ofstream(earlier / name).close();
        }
        ASSERT_TRUE(stick.copyIn(earlier)) << "mcopy (mtools) could not write the earlier slices into the stick's image";
        document_ = openTake();
        ASSERT_TRUE(document_) << "the document on the stick did not open";
        ASSERT_NO_FATAL_FAILURE(prepareSlices(*document_));
    }

    std::size_t entriesIn(const fs::path& path) const
    {
        return std::size_t(std::distance(fs::directory_iterator(path), fs::directory_iterator()));
    }

    std::shared_ptr<AudioDocument> document_;
};

TEST_F(SlowDisk, ASliceExportOverAThousandEarlierSlicesAsksToReplaceThemAndAStoppedDiskIsStillRefused)
{
    const SliceExport slow = exportSlices(*document_, QStringLiteral("Cancel"), "a slice export on a slow stick",
        std::chrono::seconds(300));
    ASSERT_EQ(slow.alerts.size(), 1u);
    EXPECT_EQ(slow.alerts[0].text.toStdString(), "Replace the slices in “take.slices”?");
    EXPECT_EQ(slow.alerts[0].detail.toStdString(),
        "The folder already holds 1000 audio files. They will be moved to the Trash.");
    EXPECT_TRUE(slow.tickedWhileHeld) << "no tick while the stick held the look, " << slow.took << " ms in all";
    stick.resume();
    EXPECT_EQ(entriesIn(stick.path() / "take.slices"), std::size_t(kEarlierSlices)) << "Cancel changed the folder";

    ASSERT_TRUE(stick.stopAnswering(onStick)) << "the stick still answers";
    const SliceExport stopped = exportSlices(*document_, QStringLiteral("Cancel"), "a slice export on a stopped stick");
    ASSERT_EQ(stopped.alerts.size(), 1u);
    EXPECT_EQ(stopped.alerts[0].text.toStdString(), "The disk of the folder “stick” does not answer.");
    // A second of patience, on a busy machine.
    EXPECT_LT(stopped.took, 5000);
    EXPECT_TRUE(stopped.tickedWhileHeld) << "no tick while the stopped stick held the export";
    EXPECT_FALSE(stick.answeredSinceStopped()) << "the stick answered meanwhile";
}

} // namespace
} // namespace zorv
