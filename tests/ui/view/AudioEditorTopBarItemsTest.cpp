/*
 * Checks, without building a widget, which top bar controls are usable, switched on and labelled
 * for a given model state. Each test brings an AudioEditorModel into a state by loading a buffer,
 * copying or setting values, then asks topBarControl for a control's description, or lets
 * runTopBarItem act and reads the model back. The table test does this for a whole set of items at
 * once and compares it with the expected set.
 */
#include "ui/view/AudioEditorTopBarItems.h"

#include "editor/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace zorv::ui {
namespace {

using Item = AudioEditorTopBarItem;

// An item left out of this list is never queried by enabledItems, so the state table could not
// notice it being enabled by mistake.
const std::vector<Item> allItems = {
    Item::playStop, Item::loop,    Item::eq,       Item::undo,      Item::redo,    Item::cut,
    Item::copy,     Item::paste,   Item::zoomOut,  Item::zoomReset, Item::zoomIn,  Item::slicer,
    Item::editLoop, Item::spectral, Item::stereo,  Item::mono,      Item::trim,    Item::gain,
    Item::normalize, Item::reverse, Item::silence, Item::fadeIn,    Item::fadeOut, Item::pitchTime,
};

std::set<Item> enabledItems(const AudioEditorModel& model)
{
    std::set<Item> enabled;
    for (Item item : allItems)
        if (topBarControl(model, item).enabled)
            enabled.insert(item);
    return enabled;
}

class TopBarItems : public ::testing::Test {
protected:
    // The clipboard is static and outlives the model of a test: audio copied in one test would
    // enable Paste in the next.
    void SetUp() override { AudioEditorModel::clipboard.clear(); }
    void TearDown() override { AudioEditorModel::clipboard.clear(); }

    test::ModelSandbox sandbox;
    // Built from sandbox, so it must be declared after it; members are destroyed in reverse order
    // and the model goes first.
    std::unique_ptr<AudioEditorModel> model = sandbox.makeModel();
};

TEST_F(TopBarItems, EnablingOverTheModelStates)
{
    struct Case {
        const char* name;
        std::function<void(AudioEditorModel&)> setUp;
        // The conversion on offer is the opposite of what is loaded: stereo for mono audio, mono
        // for stereo audio. An empty document offers mono.
        Item shownConversion;
        std::set<Item> enabled;
    };
    // What samples alone enable, whatever the channel count or selection. Undo, redo and paste are
    // in no expected set: the models are fresh and the clipboard is empty.
    const std::set<Item> withSamples = {Item::playStop, Item::loop,     Item::eq,       Item::zoomOut,
                                        Item::zoomIn,   Item::slicer,   Item::editLoop, Item::spectral,
                                        Item::gain,     Item::normalize, Item::reverse, Item::pitchTime};
    // plus and minus take the set by value, so withSamples stays the same for every case that
    // builds on it.
    auto plus = [](std::set<Item> set, std::initializer_list<Item> more) {
        set.insert(more);
        return set;
    };
    auto minus = [](std::set<Item> set, std::initializer_list<Item> less) {
        for (Item item : less)
            set.erase(item);
        return set;
    };
    // The two selection cases differ by Cut alone: {0, 1000} covers all 1000 frames and leaves it
    // disabled, {10, 20} enables it.
    const Case cases[] = {
        {"empty", [](AudioEditorModel&) {}, Item::mono, {Item::loop}},
        {"empty, zoomed", [](AudioEditorModel& m) { m.verticalZoomDb.set(6); }, Item::mono,
         {Item::loop, Item::zoomReset}},
        {"mono with samples",
         [](AudioEditorModel& m) { m.load(test::rampBuffer(1000), {}, std::nullopt, std::nullopt, 0); }, Item::stereo,
         plus(withSamples, {Item::stereo})},
        {"stereo, whole-file selection",
         [](AudioEditorModel& m) { m.load(test::rampBuffer(1000, 2), {}, std::nullopt, FrameRange{0, 1000}, 0); },
         Item::mono,
         plus(withSamples, {Item::mono, Item::copy, Item::trim, Item::silence, Item::fadeIn, Item::fadeOut})},
        {"stereo, part selected",
         [](AudioEditorModel& m) { m.load(test::rampBuffer(1000, 2), {}, std::nullopt, FrameRange{10, 20}, 0); },
         Item::mono,
         plus(withSamples,
              {Item::mono, Item::cut, Item::copy, Item::trim, Item::silence, Item::fadeIn, Item::fadeOut})},
        {"vertical zoom at the top",
         [](AudioEditorModel& m) {
             m.load(test::rampBuffer(1000), {}, std::nullopt, std::nullopt, 0);
             // 36 dB is the upper end of the zoom, so only zooming in is off; the reset is on
             // because the zoom is not 0.
             m.verticalZoomDb.set(36);
         },
         Item::stereo, minus(plus(withSamples, {Item::stereo, Item::zoomReset}), {Item::zoomIn})},
        {"vertical zoom at the bottom",
         [](AudioEditorModel& m) {
             m.load(test::rampBuffer(1000), {}, std::nullopt, std::nullopt, 0);
             // The lower end is -12 dB, not -36: the range is not symmetrical around 0.
             m.verticalZoomDb.set(-12);
         },
         Item::stereo, minus(plus(withSamples, {Item::stereo, Item::zoomReset}), {Item::zoomOut})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model for each case, so no zoom, selection or history carries over and the order
        // of the cases is free.
        auto fresh = sandbox.makeModel();
        c.setUp(*fresh);
        EXPECT_EQ(monoOrStereoItem(*fresh), c.shownConversion);
        std::set<Item> enabled = enabledItems(*fresh);
        // Only the shown conversion button counts.
        enabled.erase(c.shownConversion == Item::mono ? Item::stereo : Item::mono);
        EXPECT_EQ(enabled, c.enabled);
    }
}

TEST_F(TopBarItems, PasteNeedsClipboardAudioAndSamplesOfItsOwn)
{
    EXPECT_FALSE(topBarControl(*model, Item::paste).enabled);
    model->load(test::rampBuffer(100), {}, std::nullopt, FrameRange{10, 20}, 0);
    // Samples and a selection are there by now; the empty clipboard alone keeps Paste off.
    EXPECT_FALSE(topBarControl(*model, Item::paste).enabled);
    model->copy();
    EXPECT_TRUE(topBarControl(*model, Item::paste).enabled);

    // The clipboard still holds the copied audio, so here the missing samples are the only thing
    // that disables Paste.
    auto empty = sandbox.makeModel();
    EXPECT_FALSE(topBarControl(*empty, Item::paste).enabled);
}

TEST_F(TopBarItems, ResetSegmentTitleFollowsTheZoom)
{
    EXPECT_EQ(verticalZoomResetTitle(0), "Reset vertical zoom");
    EXPECT_EQ(verticalZoomResetTitle(6), "Reset vertical zoom (now +6 dB)");
    EXPECT_EQ(verticalZoomResetTitle(-3), "Reset vertical zoom (now -3 dB)");

    model->verticalZoomDb.set(6);
    EXPECT_EQ(topBarControl(*model, Item::zoomReset).title, "Reset vertical zoom (now +6 dB)");
    // Running the item brings the zoom back to 0, which in turn disables the item itself.
    runTopBarItem(*model, Item::zoomReset);
    EXPECT_EQ(model->verticalZoomDb.get(), 0);
    EXPECT_FALSE(topBarControl(*model, Item::zoomReset).enabled);
}

TEST_F(TopBarItems, PlayAsksTheDocumentForTheOppositeState)
{
    model->load(test::rampBuffer(100), {}, std::nullopt, std::nullopt, 0);
    std::vector<bool> asked;
    runTopBarItem(*model, Item::playStop); // no callback: nothing happens
    model->onPreviewChanged = [&](bool play) { asked.push_back(play); };
    runTopBarItem(*model, Item::playStop);
    // The callback only records the request, so the test reports the started preview itself. The
    // next run then asks for false.
    model->previewPlaying.set(true);
    EXPECT_EQ(topBarControl(*model, Item::playStop).label, "stop.fill");
    EXPECT_TRUE(topBarControl(*model, Item::playStop).active);
    runTopBarItem(*model, Item::playStop);
    EXPECT_EQ(asked, (std::vector<bool>{true, false}));
}

TEST_F(TopBarItems, ModesExcludeEachOtherAndShowAsSwitchedOn)
{
    model->load(test::rampBuffer(1000), {}, std::nullopt, std::nullopt, 0);
    // Slicer and editLoop need samples, hence the load above: a disabled item would switch nothing
    // on.
    runTopBarItem(*model, Item::slicer);
    EXPECT_TRUE(topBarControl(*model, Item::slicer).active);
    runTopBarItem(*model, Item::editLoop);
    EXPECT_FALSE(topBarControl(*model, Item::slicer).active);
    EXPECT_TRUE(topBarControl(*model, Item::editLoop).active);
}

TEST_F(TopBarItems, DisabledControlsDoNothing)
{
    // An empty document: a gain click opens no dialog, a slicer click switches nothing on.
    runTopBarItem(*model, Item::gain);
    runTopBarItem(*model, Item::slicer);
    EXPECT_FALSE(model->dialog.get().has_value());
    EXPECT_FALSE(model->slicerEnabled.get());
}

TEST_F(TopBarItems, CommandsNamedByTheTooltips)
{
    // The model is empty and these items are disabled, yet their command names are present. For
    // pitchTime and zoomReset the command differs from the item's name.
    const std::pair<Item, const char*> cases[] = {
        {Item::playStop, "playStop"}, {Item::undo, "undo"},           {Item::paste, "paste"},
        {Item::slicer, "slicer"},     {Item::spectral, "spectral"},   {Item::stereo, "stereo"},
        {Item::mono, "mono"},         {Item::normalize, "normalize"}, {Item::pitchTime, "timeStretch"},
        {Item::zoomReset, "verticalZoomReset"},
    };
    for (const auto& [item, command] : cases)
        EXPECT_EQ(topBarControl(*model, item).command, command);
}

} // namespace
} // namespace zorv::ui
