/*
 * Drives the real top bar widget with clicks, resizes and model changes, and checks its buttons,
 * tooltips, placement and pixels. A click reaches the model at once, but the bar takes up model
 * changes in a queued refresh. The tests therefore read the model directly after a click and wait
 * through settles before relying on a button's changed state. The fixture supplies the theme, the
 * layout, a help function that makes command names visible, and a callback that counts requests to
 * clear the focus.
 */
#include "ui/view/AudioEditorTopBar.h"

#include "editor/ModelTestSupport.h"
#include "support/MainLoop.h"
#include "ui/controls/AudioEditorTopBarLayout.h"
#include "ui/kit/ViewKit.h"
#include "ui/support/ViewTestSupport.h"
#include "ui/view/AudioEditorTopBarControls.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

namespace zorv::ui {
namespace {

using Item = AudioEditorTopBarItem;

// Every item with a button of its own (the zoom items are segments, stereo
// shares the mono button), but undo and redo, whose history the loads and
// selections of these tests write.
const std::vector<Item> buttonItems = {
    Item::playStop, Item::loop,   Item::eq,        Item::cut,     Item::copy,
    Item::paste,    Item::slicer, Item::editLoop,  Item::spectral, Item::mono,   Item::trim,    Item::gain,
    Item::normalize, Item::reverse, Item::silence, Item::fadeIn,  Item::fadeOut, Item::pitchTime,
};

// The widget alone on a clear image.
QImage rendered(QWidget& widget)
{
    // DrawChildren without DrawWindowBackground leaves the widget's background out, so pixels it
    // does not paint itself keep alpha 0. At a ratio of 1.0, image pixels and widget coordinates
    // are the same.
    return test::paintedImage(QSizeF(widget.size()), 1.0, [&](QPainter& painter, QSizeF) {
        widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    });
}

class TopBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Button widths follow their text, so the bundled font keeps positions independent of the
        // fonts installed. A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(test::useBundledFont());
        AudioEditorModel::clipboard.clear();
    }
    void TearDown() override { AudioEditorModel::clipboard.clear(); }

    // Not part of SetUp: some tests load the model first, others change it under a living bar, and
    // the divider test needs no bar.
    void makeBar(int width = 1400)
    {
        bar = std::make_unique<AudioEditorTopBar>(
            *model, AudioEditorTopBar::Setup{theme, layout, help, {}, [this] { ++focusClears; }});
        bar->resize(width, 42);
        bar->show();
        // A failed ASSERT leaves makeBar only; the calling test goes on with a bar that may not be
        // exposed yet.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get(), test::mustHappenWithinMs));
    }

    // Lets the bar's queued refresh run.
    bool settles(const std::function<bool()>& done) { return test::runMainLoopUntil(done); }

    std::set<Item> enabledButtons() const
    {
        std::set<Item> enabled;
        for (Item item : buttonItems)
            if (bar->button(item)->isEnabled())
                enabled.insert(item);
        return enabled;
    }

    test::ModelSandbox sandbox;
    std::unique_ptr<AudioEditorModel> model = sandbox.makeModel();
    AudioEditorTheme theme = AudioEditorTheme::standard();
    AudioEditorLayout layout = AudioEditorLayout::documentWindow();
    AudioEditorHelp help = [](const QString& text, std::string_view command) {
        // Puts the command in brackets behind the text, so one string shows both: "Undo" with the
        // command undo becomes "Undo [undo]". Without a command the text stays as it is.
        return command.empty() ? text : text + QStringLiteral(" [") + QString::fromUtf8(command.data(), static_cast<int>(command.size())) + QStringLiteral("]");
    };
    // Declared after model and so destroyed before it: the bar does not outlive the model it
    // refers to.
    std::unique_ptr<AudioEditorTopBar> bar;
    int focusClears = 0;
};

TEST_F(TopBar, ButtonsFollowTheModelOverFourStates)
{
    makeBar();
    // The zoom items are missing here because they are segments, not buttons, and are checked
    // separately. The conversion button is added per case under Item::mono, whichever conversion
    // it shows.
    const std::set<Item> withSamples = {Item::playStop, Item::loop,     Item::eq,     Item::slicer,
                                        Item::editLoop, Item::spectral, Item::gain,   Item::normalize,
                                        Item::reverse,  Item::pitchTime};
    struct Case {
        const char* name;
        std::function<void()> setUp;
        QString conversion;
        std::set<Item> enabled;
        bool zoomOut, reset, zoomIn;
    };
    std::set<Item> stereoSelected = withSamples;
    // Cut is left out on purpose of the case: the selection covers all 1000 frames, and Cut is
    // disabled for a whole file.
    stereoSelected.insert({Item::mono, Item::copy, Item::trim, Item::silence, Item::fadeIn, Item::fadeOut});
    std::set<Item> monoWithSamples = withSamples;
    monoWithSamples.insert(Item::mono); // showing "Stereo"
    // The cases share one bar and one model and must run in this order. The two zoom cases only
    // set the zoom and rely on the stereo file and the selection left by the third.
    const std::vector<Case> cases = {
        {"empty", [] {}, QStringLiteral("Mono"), {Item::loop}, false, false, false},
        {"mono with samples", [&] { model->load(test::rampBuffer(1000), {}, std::nullopt, std::nullopt, 0); },
         QStringLiteral("Stereo"), monoWithSamples, true, false, true},
        {"stereo, whole file selected",
         [&] {
             model->load(test::rampBuffer(1000, 2), {}, std::nullopt, std::nullopt, 0);
             model->select({0, 1000});
         },
         QStringLiteral("Mono"), stereoSelected, true, false, true},
        {"vertical zoom at the top", [&] { model->verticalZoomDb.set(36); }, QStringLiteral("Mono"), stereoSelected,
         true, true, false},
        {"vertical zoom at the bottom", [&] { model->verticalZoomDb.set(-12); }, QStringLiteral("Mono"),
         stereoSelected, false, true, true},
    };
    for (const Case& c : cases) {
        c.setUp();
        auto segmentOn = [&](AudioEditorVerticalZoomGroup::Segment which) {
            return bar->zoomGroup()->segment(which)->isEnabled();
        };
        const std::vector<bool> wantedSegments = {c.zoomOut, c.reset, c.zoomIn};
        auto segments = [&] {
            return std::vector<bool>{segmentOn(AudioEditorVerticalZoomGroup::zoomOut),
                                     segmentOn(AudioEditorVerticalZoomGroup::reset),
                                     segmentOn(AudioEditorVerticalZoomGroup::zoomIn)};
        };
        // Buttons and segments are awaited together, since between two cases often only one of the
        // two changes: from the top to the bottom zoom the buttons stay the same. Once they match,
        // the refresh has run and the button's text can be read directly.
        EXPECT_TRUE(settles([&] { return enabledButtons() == c.enabled && segments() == wantedSegments; })) << c.name;
        EXPECT_EQ(bar->button(Item::mono)->text(), c.conversion) << c.name;
    }
}

TEST_F(TopBar, TooltipsAreComputedWhenShownAndFollowTheZoom)
{
    makeBar();
    QWidget* reset = bar->zoomGroup()->segment(AudioEditorVerticalZoomGroup::reset);
    EXPECT_EQ(DeferredToolTip::textOf(reset), QStringLiteral("Reset vertical zoom [verticalZoomReset]"));
    model->verticalZoomDb.set(6);
    // No main loop runs between the zoom change and this read, so a text stored at the last
    // refresh would still name the old zoom.
    EXPECT_EQ(DeferredToolTip::textOf(reset), QStringLiteral("Reset vertical zoom (now +6 dB) [verticalZoomReset]"));
    EXPECT_EQ(DeferredToolTip::textOf(bar->button(Item::undo)), QStringLiteral("Undo [undo]"));

    // The shared conversion button names whichever conversion it shows.
    model->load(test::rampBuffer(100), {}, std::nullopt, std::nullopt, 0);
    // The switch from Mono to Stereo comes with the refresh, so the tooltip is read only after the
    // bar reports the new conversion.
    ASSERT_TRUE(settles([&] { return bar->monoOrStereo() == Item::stereo; }));
    EXPECT_TRUE(DeferredToolTip::textOf(bar->button(Item::mono)).startsWith(QStringLiteral("Convert to Stereo")));
}

TEST_F(TopBar, ClicksRunTheModelAndModeButtonsFirstEndTheNameEditing)
{
    // Loaded before the bar is made, so the buttons are enabled from the start; a disabled button
    // ignores the clicks below.
    model->load(test::rampBuffer(1000), {}, std::nullopt, std::nullopt, 0);
    makeBar();
    std::vector<bool> asked;
    model->onPreviewChanged = [&](bool play) { asked.push_back(play); };

    QTest::mouseClick(bar->button(Item::slicer), Qt::LeftButton);
    EXPECT_TRUE(model->slicerEnabled.get());
    // Each click on a mode button calls the focus callback once: 1 after slicer, 2 after editLoop.
    EXPECT_EQ(focusClears, 1);
    ASSERT_TRUE(settles([&] { return bar->button(Item::slicer)->isChecked(); }));

    QTest::mouseClick(bar->button(Item::editLoop), Qt::LeftButton);
    EXPECT_FALSE(model->slicerEnabled.get());
    EXPECT_TRUE(model->editLoopEnabled.get());
    EXPECT_EQ(focusClears, 2);
    EXPECT_TRUE(settles([&] { return !bar->button(Item::slicer)->isChecked(); }));

    // The play button asks; it never switches itself on.
    QTest::mouseClick(bar->button(Item::playStop), Qt::LeftButton);
    EXPECT_FALSE(bar->button(Item::playStop)->isChecked());
    // onPreviewChanged only records here, so the test plays the document's part and reports the
    // preview as running. The button turns checked from that, and its next click asks for false.
    model->previewPlaying.set(true);
    ASSERT_TRUE(settles([&] { return bar->button(Item::playStop)->isChecked(); }));
    QTest::mouseClick(bar->button(Item::playStop), Qt::LeftButton);
    EXPECT_EQ(asked, (std::vector<bool>{true, false}));

    // The conversion button acts for what it shows: Stereo on a mono file.
    QTest::mouseClick(bar->button(Item::mono), Qt::LeftButton);
    EXPECT_EQ(model->buffer.get().channels, 2);

    QTest::mouseClick(bar->zoomGroup()->segment(AudioEditorVerticalZoomGroup::zoomIn), Qt::LeftButton);
    EXPECT_GT(model->verticalZoomDb.get(), 0);
    // The reset segment is disabled while the zoom is 0. Without waiting for the refresh, the
    // click on it could meet a disabled segment and be lost.
    ASSERT_TRUE(settles([&] { return bar->zoomGroup()->segment(AudioEditorVerticalZoomGroup::reset)->isEnabled(); }));
    QTest::mouseClick(bar->zoomGroup()->segment(AudioEditorVerticalZoomGroup::reset), Qt::LeftButton);
    EXPECT_EQ(model->verticalZoomDb.get(), 0);
}

// The clipboard is the process's: a copy in another document's window
// enables this window's Paste with nothing else changing here.
TEST_F(TopBar, PasteFollowsACopyMadeInAnotherDocument)
{
    model->load(test::rampBuffer(1000), {}, std::nullopt, std::nullopt, 0);
    makeBar();
    // The starting point: Paste is off although this document has samples, so the later change can
    // only come from the clipboard.
    ASSERT_TRUE(settles([&] { return bar->button(Item::copy) && !bar->button(Item::paste)->isEnabled(); }));
    const auto other = sandbox.makeModel();
    other->load(test::rampBuffer(500), {}, std::nullopt, std::nullopt, 0);
    other->select({100, 200});

    other->copy();
    EXPECT_TRUE(settles([&] { return bar->button(Item::paste)->isEnabled(); }));
    AudioEditorModel::clipboard.clear();
    EXPECT_TRUE(settles([&] { return !bar->button(Item::paste)->isEnabled(); }));
    // The clear above had to reach the bar too. Cut fills the clipboard just as copy does, using
    // the selection 100 to 200 that other still has.
    other->cut();
    EXPECT_TRUE(settles([&] { return bar->button(Item::paste)->isEnabled(); }));
}

TEST_F(TopBar, RowSitsCentredAndANarrowBarDropsTheRightGroupFromItsLeftEnd)
{
    model->load(test::rampBuffer(1000, 2), {}, std::nullopt, std::nullopt, 0);
    makeBar();
    // 1400 points hold everything: the last action ends at the right margin,
    // the first control starts at the left one, the row is centred.
    QWidget* play = bar->button(Item::playStop);
    QWidget* pitch = bar->button(Item::pitchTime);
    EXPECT_EQ(play->geometry().left(), 10);
    // Centred in the bar's height: (42 - 24) / 2 = 9.
    EXPECT_EQ(play->geometry().top(), 9);
    EXPECT_EQ(play->height(), 24);
    // QRect::right() is the last column inside the rectangle, so 1 is added to get the edge: 1400
    // - 10 = 1390.
    EXPECT_EQ(pitch->geometry().right() + 1, 1390);
    EXPECT_EQ(bar->zoomGroup()->size(), QSize(90, 24));

    const int leftEnd = bar->button(Item::spectral)->geometry().right() + 1;
    const int trimLeft = bar->button(Item::trim)->geometry().left();
    // Just too narrow for the conversion button: it goes, Trim stays.
    bar->resize(leftEnd + AudioEditorTopBar::groupGap + (1390 - trimLeft) + 10, 42);
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar->barLayout()->isDropped(bar->button(Item::mono)));
    EXPECT_FALSE(bar->barLayout()->isDropped(bar->button(Item::trim)));
    EXPECT_FALSE(bar->barLayout()->isDropped(play));

    // Far too narrow: only the left group stays.
    bar->resize(300, 42);
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar->barLayout()->isDropped(pitch));
    EXPECT_FALSE(bar->barLayout()->isDropped(bar->button(Item::spectral)));
}

TEST_F(TopBar, DividerIsOneFaintPointWithPaddingOnEitherSide)
{
    AudioEditorBarDivider divider(theme, layout);
    // 9 wide is 4 clear columns, the line in column 4, and 4 clear columns again; hence the alpha
    // checks at 3, 4 and 5. Row 10 is the middle of the height of 20.
    EXPECT_EQ(divider.size(), QSize(9, 20));
    const QImage image = rendered(divider);
    const QColor line = themeColor(theme, AudioEditorThemeColor::topbarButtonText, 0.2);
    EXPECT_EQ(image.pixelColor(4, 10).alpha(), line.alpha());
    EXPECT_EQ(image.pixelColor(3, 10).alpha(), 0);
    EXPECT_EQ(image.pixelColor(5, 10).alpha(), 0);
}

TEST_F(TopBar, SwitchedOnButtonsDrawTheAccentAndDisabledOnesAreFaded)
{
    model->load(test::rampBuffer(1000), {}, std::nullopt, std::nullopt, 0);
    makeBar();
    QAbstractButton* loop = bar->button(Item::loop);
    QTest::mouseClick(loop, Qt::LeftButton);
    ASSERT_TRUE(model->loopEnabled.get());
    ASSERT_TRUE(settles([&] { return loop->isChecked(); }));
    const QColor accent = themeColor(theme, AudioEditorThemeColor::accentBg);
    // The image starts out clear and the window background is left out, so this colour is the
    // button's own fill.
    EXPECT_EQ(rendered(*loop).pixelColor(2, loop->height() / 2), accent);

    // Copy is disabled without a selection: its fill is drawn at 0.35.
    QAbstractButton* copy = bar->button(Item::copy);
    ASSERT_FALSE(copy->isEnabled());
    const QColor fill = themeColor(theme, AudioEditorThemeColor::topbarActionBg);
    const QImage faded = rendered(*copy);
    // On a clear image the painted alpha is the fill's alpha times the opacity. The tolerance
    // covers rounding to 8 bits: an opaque fill at 0.35 is stored as 89 of 255, about 0.349.
    EXPECT_NEAR(faded.pixelColor(3, copy->height() / 2).alphaF(), fill.alphaF() * 0.35, 0.02);
}

} // namespace
} // namespace zorv::ui
