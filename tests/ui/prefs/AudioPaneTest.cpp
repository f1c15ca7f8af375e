// The Audio pane: the output picker worked out from the device list, and the
// pane choosing, following and re-reading the devices.

#include "ui/prefs/PrefsTestSupport.h"

#include "ui/prefs/AudioOutputMenu.h"
#include "ui/prefs/AudioPane.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QStandardItemModel>

namespace zorv {
namespace {

using Kind = ui::AudioOutputMenu::Entry::Kind;

// The last field is the same for all devices, as no case here varies it.
AudioOutputDevice device(uint32_t id, std::string uid, std::string name)
{
    return {id, std::move(uid), std::move(name), 48000};
}

// Flattens a menu so that one comparison checks the texts, their order and the place of the
// divider.
QStringList texts(const ui::AudioOutputMenu& menu)
{
    QStringList all;
    for (const auto& entry : menu.entries)
        all << (entry.kind == Kind::divider ? QStringLiteral("---") : entry.text);
    return all;
}

TEST(AudioOutputMenu, EntriesFollowTheDevicesTheDefaultAndTheChoice)
{
    const std::vector<AudioOutputDevice> two{device(3, "speakers", "Speakers"), device(7, "dac", "USB DAC")};
    struct Case {
        const char* what;
        std::vector<AudioOutputDevice> outputs;
        // The default is matched by id, the choice by uid: 7 finds the USB DAC, while 99 finds
        // nothing and the entry shows a dash.
        uint32_t defaultID;
        std::optional<std::string> chosen;
        QStringList expected;
        // An index into all entries, the divider included: with "dac" chosen, the system output is
        // 0, the divider 1, Speakers 2 and USB DAC 3. A missing choice gets its own entry at 1,
        // ahead of the divider.
        std::size_t selected;
        bool missing;
    };
    const Case cases[] = {
        {"no choice", two, 7, std::nullopt, {"System Output (USB DAC)", "---", "Speakers", "USB DAC"}, 0, false},
        {"default not listed", two, 99, std::nullopt, {"System Output (\u2014)", "---", "Speakers", "USB DAC"}, 0,
         false},
        {"chosen present", two, 3, "dac", {"System Output (Speakers)", "---", "Speakers", "USB DAC"}, 3, false},
        {"chosen absent", two, 3, "gone.sink",
         {"System Output (Speakers)", "Not connected (gone.sink)", "---", "Speakers", "USB DAC"}, 1, true},
        {"no devices", {}, 0, std::nullopt, {"System Output (\u2014)", "---"}, 0, false},
        {"no devices, chosen", {}, 0, "dac", {"System Output (\u2014)", "Not connected (dac)", "---"}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ui::AudioOutputMenu menu = ui::AudioOutputMenu::make(c.outputs, c.defaultID, c.chosen);
        EXPECT_EQ(texts(menu), c.expected);
        EXPECT_EQ(menu.selected, c.selected);
        EXPECT_EQ(menu.chosenMissing, c.missing);
    }
}

TEST(AudioOutputMenu, EveryEntryStandsForItsChoice)
{
    const ui::AudioOutputMenu menu = ui::AudioOutputMenu::make(
        {device(3, "speakers", "Speakers"), device(7, "dac", "Speakers")}, 3, std::string("old"));
    // System output, the missing "old", the divider and two devices. The assertion stops the test
    // before the lines below index past the end.
    ASSERT_EQ(menu.entries.size(), 5u);
    EXPECT_EQ(menu.entries[0].uid, std::nullopt); // the system output: no chosen device
    EXPECT_EQ(menu.entries[1].uid, std::optional<std::string>("old"));
    EXPECT_EQ(menu.entries[3].uid, std::optional<std::string>("speakers"));
    // Two devices of one name stay apart by their uids.
    EXPECT_EQ(menu.entries[4].uid, std::optional<std::string>("dac"));
}

class AudioPaneTest : public ::testing::Test {
protected:
    QStringList pickerTexts() const
    {
        QStringList all;
        for (int i = 0; i < pane.picker().count(); ++i) {
            // QComboBox marks its separators by this text in the accessible description role;
            // their item text alone would not tell them apart.
            const bool divider = pane.picker().itemData(i, Qt::AccessibleDescriptionRole).toString()
                == QStringLiteral("separator");
            all << (divider ? QStringLiteral("---") : pane.picker().itemText(i));
        }
        return all;
    }

    // Changing the index from code does not emit activated, which Qt keeps for a user's choice, so
    // it is emitted by hand to act as a click on the entry.
    void choose(int index)
    {
        pane.picker().setCurrentIndex(index);
        emit pane.picker().activated(index);
        test::settle();
    }

    // Reads the settings anew, so a test can compare what was stored with the selection the
    // devices object holds.
    std::optional<std::string> storedChoice() const
    {
        return sandbox.settings.reread()->string(AudioDevices::defaultsKey);
    }

    // Declared before the pane, which is built on its devices and so must be destroyed first.
    test::PrefsSandbox sandbox;
    ui::AudioPane pane{*sandbox.devices};
};

TEST_F(AudioPaneTest, ListsTheDevicesAfterTheSystemOutput)
{
    test::settle();
    EXPECT_EQ(pickerTexts(),
              (QStringList{"System Output (Built-in Speakers)", "---", "Built-in Speakers", "USB DAC"}));
    EXPECT_EQ(pane.picker().currentIndex(), 0);
    // The pane is not shown in this test, so isVisible would be false for any child. isVisibleTo
    // asks whether the label would show once the pane does.
    EXPECT_FALSE(pane.warning().isVisibleTo(&pane));
}

TEST_F(AudioPaneTest, AChoiceIsStoredByUidAndTheSystemOutputRemovesIt)
{
    test::settle();
    choose(3);
    EXPECT_EQ(sandbox.devices->selectedUID.peek(), std::optional<std::string>("usb.dac"));
    EXPECT_EQ(storedChoice(), std::optional<std::string>("usb.dac"));
    EXPECT_EQ(pane.picker().currentIndex(), 3);

    choose(0);
    EXPECT_EQ(sandbox.devices->selectedUID.peek(), std::nullopt);
    // Picking the system output removes the stored value instead of writing an empty one.
    EXPECT_EQ(storedChoice(), std::nullopt);
}

TEST_F(AudioPaneTest, AnUnpluggedChoiceIsKeptWithAWarningUntilItIsBack)
{
    test::settle();
    choose(3);

    // The new list lacks the chosen USB DAC, which stands for unplugging it.
    sandbox.sound.sinkList = std::vector{test::sink(3, "alsa.speakers", "Built-in Speakers")};
    sandbox.sound.announceChange();
    test::settle();
    EXPECT_EQ(pickerTexts(), (QStringList{"System Output (Built-in Speakers)", "Not connected (usb.dac)", "---",
                                          "Built-in Speakers"}));
    // The selection moves to the entry for the missing device, not to the system output, since the
    // choice itself still stands.
    EXPECT_EQ(pane.picker().currentIndex(), 1);
    EXPECT_TRUE(pane.warning().isVisibleTo(&pane));
    EXPECT_EQ(pane.warning().text(),
              "The chosen device is not connected: playback uses the system output until it is back.");
    EXPECT_EQ(storedChoice(), std::optional<std::string>("usb.dac"));

    // Back with a new index, as a sink that returns gets one.
    sandbox.sound.sinkList->push_back(test::sink(12, "usb.dac", "USB DAC"));
    sandbox.sound.announceChange();
    test::settle();
    EXPECT_EQ(pickerTexts(),
              (QStringList{"System Output (Built-in Speakers)", "---", "Built-in Speakers", "USB DAC"}));
    EXPECT_EQ(pane.picker().currentIndex(), 3);
    EXPECT_FALSE(pane.warning().isVisibleTo(&pane));
}

TEST_F(AudioPaneTest, FollowsTheSystemDefault)
{
    sandbox.sound.defaultSink = 7;
    sandbox.sound.announceChange();
    test::settle();
    EXPECT_EQ(pane.picker().itemText(0), "System Output (USB DAC)");
}

TEST_F(AudioPaneTest, ReadsTheDevicesAgainEachTimeItComesOnScreen)
{
    // Building the sandbox and the pane may already have queried the sinks, so the test counts
    // from here.
    const int before = sandbox.sound.sinkQueries;
    pane.show();
    // Checked without settling: the query is made within show() itself.
    EXPECT_EQ(sandbox.sound.sinkQueries, before + 1);
    pane.hide();
    // No change is announced, so only the reading on the next show can bring HDMI into the picker.
    sandbox.sound.sinkList->push_back(test::sink(9, "hdmi", "HDMI"));
    pane.show();
    EXPECT_EQ(sandbox.sound.sinkQueries, before + 2);
    test::settle();
    EXPECT_EQ(pane.picker().itemText(pane.picker().count() - 1), "HDMI");
}

} // namespace
} // namespace zorv
