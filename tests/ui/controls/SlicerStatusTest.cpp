/*
 * Checks the slicer's status text, which shows the slice count or, for a while, a notice. Model
 * changes reach the status through the main loop, so the tests wait for the text or for a timer
 * instead of reading at once. Each posted notice schedules a clear six seconds later, and that
 * clear may remove only the notice it was made for. Rig replaces the timer with a list of
 * callbacks that the tests run by hand, and the opening of a folder with a list of paths.
 */
#include "ui/controls/AudioEditorSlicerStatus.h"

#include "editor/AudioEditorModel.h"
#include "editor/ModelTestSupport.h"
#include "support/MainLoop.h"
#include "ui/support/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace zorv::ui {
namespace {

// A status over a model, with a hand-run timer and a recorded reveal.
struct Rig {
    // One requested delay with its callback. Entries stay in the list after they have run, so
    // timers.size() counts every clear scheduled since the rig was built.
    struct Pending {
        double seconds;
        std::function<void()> fn;
    };
    test::ModelSandbox sandbox;
    std::unique_ptr<AudioEditorModel> model = sandbox.makeModel();
    std::vector<Pending> timers;
    std::vector<std::filesystem::path> revealed;
    // Declared last and so destroyed first, while the model and the lists that its callbacks write
    // to still exist.
    std::unique_ptr<AudioEditorSlicerStatus> status;

    Rig()
    {
        test::useBundledFont();
        status = std::make_unique<AudioEditorSlicerStatus>(*model, AudioEditorTheme::standard(),
                                                           AudioEditorLayout::documentWindow());
        // Both hooks are in place before show() and before any notice is posted, so no test waits
        // six real seconds or opens a folder.
        status->setSchedule([this](double s, std::function<void()> fn) { timers.push_back({s, std::move(fn)}); });
        status->setRevealFolder([this](const std::filesystem::path& p) { revealed.push_back(p); });
        status->show();
    }

    // Runs the main loop until the text matches, and returns false if it never does.
    bool shows(const QString& text)
    {
        return test::runMainLoopUntil([&] { return status->text() == text; });
    }
    // Sets a notice and waits until it shows. If the same text is already showing, the wait ends
    // at once and proves nothing. A failed ASSERT here leaves only this helper, not the calling
    // test.
    void post(const AudioEditorNotice& notice)
    {
        model->slicerNotice.set(notice);
        ASSERT_TRUE(shows(QString::fromStdString(notice.text)));
    }
    void click() { QTest::mouseClick(status.get(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2)); }
};

TEST(AudioEditorSlicerStatus, CountsTheSlices)
{
    Rig rig;
    const std::vector<std::pair<std::size_t, const char*>> cases = {{0, "0 slices"}, {1, "1 slice"}, {2, "2 slices"}, {16, "16 slices"}};
    for (const auto& [count, text] : cases) {
        // The ranges are all alike because only their number matters.
        rig.model->slices.set(std::vector<FrameRange>(count, FrameRange{0, 10}));
        EXPECT_TRUE(rig.shows(QString::fromLatin1(text))) << count;
    }
    EXPECT_FALSE(rig.status->showsNotice());
}

TEST(AudioEditorSlicerStatus, ANoticeClearsAfterSixSecondsOnlyIfItIsStillTheSameNotice)
{
    Rig rig;
    const auto first = AudioEditorNotice::make("Saved 4 slices", std::filesystem::path("/tmp/x.slices"));
    rig.post(first);
    ASSERT_EQ(rig.timers.size(), 1u);
    EXPECT_EQ(rig.timers[0].seconds, 6.0);

    // Saved again within the six seconds: same text, new identity.
    const auto second = AudioEditorNotice::make("Saved 4 slices", std::filesystem::path("/tmp/x.slices"));
    // Set directly instead of through post(): the text is already on screen, so only the second
    // timer shows that the new notice was noticed.
    rig.model->slicerNotice.set(second);
    ASSERT_TRUE(test::runMainLoopUntil([&] { return rig.timers.size() == 2; }));
    rig.timers[0].fn(); // the first notice's clear neither clears nor shortens the second
    EXPECT_EQ(rig.model->slicerNotice.get(), second);
    // The second notice's own clear does remove it, and the count returns.
    rig.timers[1].fn();
    EXPECT_FALSE(rig.model->slicerNotice.get().has_value());
    EXPECT_TRUE(rig.shows(QStringLiteral("0 slices")));
}

TEST(AudioEditorSlicerStatus, AClearThatFindsAnotherNoticeOrNoneChangesNothing)
{
    Rig rig;
    rig.post(AudioEditorNotice::make("Saved 2 slices"));
    // Taken out of the list so that it can run late, after its notice has gone and another has
    // taken its place.
    auto stale = std::move(rig.timers.back().fn);
    rig.model->slicerNotice.set(std::nullopt);
    ASSERT_TRUE(rig.shows(QStringLiteral("0 slices")));
    // Has the same text as the first, so only its identity tells the two apart.
    const auto other = AudioEditorNotice::make("Saved 2 slices");
    rig.model->slicerNotice.set(other);
    ASSERT_TRUE(test::runMainLoopUntil([&] { return rig.timers.size() == 2; }));
    stale();
    EXPECT_EQ(rig.model->slicerNotice.get(), other);
}

TEST(AudioEditorSlicerStatus, AHiddenStatusStillClearsItsNoticeSixSecondsAfterItWasPosted)
{
    // The bar drops its status when the window is narrow: widening it again
    // must show the count, not a notice older than six seconds.
    Rig rig;
    const auto notice = AudioEditorNotice::make("Saved 3 slices");
    rig.post(notice);
    rig.status->hide();
    ASSERT_EQ(rig.timers.size(), 1u);
    // The status is hidden at this point, yet its clear must still reach the model.
    rig.timers[0].fn();
    EXPECT_FALSE(rig.model->slicerNotice.get().has_value());
    rig.status->show();
    EXPECT_TRUE(rig.shows(QStringLiteral("0 slices")));
    // Showing the status again with no notice in the model schedules nothing.
    EXPECT_EQ(rig.timers.size(), 1u);

    // Shown again within the six seconds, it keeps its first clear.
    const auto second = AudioEditorNotice::make("Saved 3 slices");
    rig.post(second);
    rig.status->hide();
    rig.status->show();
    // Two in all, one for each notice: hiding and showing again added no third.
    ASSERT_EQ(rig.timers.size(), 2u);
    rig.timers[1].fn();
    EXPECT_FALSE(rig.model->slicerNotice.get().has_value());

    // Posted while hidden, a notice's six seconds start at once.
    rig.status->hide();
    rig.model->slicerNotice.set(AudioEditorNotice::make("Saved 5 slices"));
    // With the status hidden there is no text to wait for, so the new timer is the sign that the
    // notice was seen.
    ASSERT_TRUE(test::runMainLoopUntil([&] { return rig.timers.size() == 3; }));
    rig.timers[2].fn();
    EXPECT_FALSE(rig.model->slicerNotice.get().has_value());
}

TEST(AudioEditorSlicerStatus, OnlyANoticeWithAFolderRevealsItAndHasATooltip)
{
    Rig rig;
    rig.post(AudioEditorNotice::make("Saved 1 slice"));
    EXPECT_FALSE(rig.status->showsFolderArrow());
    EXPECT_TRUE(rig.status->toolTip().isEmpty());
    // Without a folder the click must be ignored.
    rig.click();
    EXPECT_TRUE(rig.revealed.empty());

    rig.post(AudioEditorNotice::make("Saved 2 slices", std::filesystem::path("/tmp/take.slices")));
    EXPECT_TRUE(rig.status->showsFolderArrow());
    EXPECT_EQ(rig.status->toolTip(), QStringLiteral("Show in File Manager"));
    rig.click();
    ASSERT_EQ(rig.revealed.size(), 1u);
    EXPECT_EQ(rig.revealed[0], std::filesystem::path("/tmp/take.slices"));
}

TEST(AudioEditorSlicerStatus, CountIsInfoTextAndANoticeIsAccentColoured)
{
    Rig rig;
    const AudioEditorTheme& theme = AudioEditorTheme::standard();
    // Draws the status in its current state and returns the colour of its strongest pixel.
    const auto inkOf = [&] {
        // Asked for on each call, because the text and so the width differ between a count and a
        // notice.
        const QSize size = rig.status->sizeHint();
        const QImage image = test::paintedImage(QSizeF(size), 1.0, [&](QPainter& p, QSizeF s) { rig.status->draw(p, s); });
        // The most opaque pixel is the body of a glyph stroke.
        QColor best(0, 0, 0, 0);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() > best.alpha())
                    best = image.pixelColor(x, y);
        return best;
    };
    const QColor info = AudioEditorTheme::color(theme.rgba(AudioEditorThemeColor::infoText));
    QColor ink = inkOf();
    // info_text is translucent: a full glyph pixel carries its colour and
    // (within premultiplied rounding) its alpha.
    EXPECT_NEAR(ink.red(), info.red(), 2);
    EXPECT_NEAR(ink.green(), info.green(), 2);
    EXPECT_NEAR(ink.blue(), info.blue(), 2);
    EXPECT_NEAR(ink.alpha(), info.alpha(), 6);

    // The same probe now has to find the accent colour instead of the info text's.
    rig.post(AudioEditorNotice::make("Saved 2 slices", std::filesystem::path("/tmp/a")));
    ink = inkOf();
    EXPECT_EQ(ink, AudioEditorTheme::color(theme.rgba(AudioEditorThemeColor::accentBg)));
}

} // namespace
} // namespace zorv::ui
