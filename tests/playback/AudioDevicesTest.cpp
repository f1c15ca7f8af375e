// The device list over a sound server in memory: the stored choice, the
// notification, the refresh rules and how a chosen device resolves.
#include "FakeAudioOutputSystem.h"

#include "playback/AudioDevices.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/observation/NotificationCenter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zorv;
using namespace zorv::test;
using platform::AudioSink;

namespace {

// Gives each test its own settings file and a fake server with two sinks, of which index 7 is the
// default. The list object is not made here, so a test can first change the stored choice or the
// sinks.
class AudioDevicesTest : public testing::Test {
protected:
    AudioDevicesTest()
        : defaults(folder_ / "settings.json")
    {
        system.sinkList = std::vector<AudioSink>{{7, "sink.speakers", "Speakers", 48000},
                                                 {3, "sink.usb", "USB Headset", 44100}};
        system.defaultSink = 7;
    }

    std::unique_ptr<AudioDevices> makeDevices() { return std::make_unique<AudioDevices>(system, defaults); }

    // Counts announcements of a property while the test runs.
    template <class Property>
    int changesOf(const Property& property, const std::function<void()>& action)
    {
        // The callback calls `track` again, so that a further change is counted too. Tracking is
        // set up before `action` runs, and the read inside it uses `get()`, the observed read; the
        // tests' own checks use `peek()`.
        int changes = 0;
        std::function<void()> track;
        platform::ObservationHandle handle;
        track = [&] {
            handle = platform::withObservationTracking([&] { property.get(); }, [&] {
                ++changes;
                track();
            });
        };
        track();
        action();
        return changes;
    }

    // Declared before `defaults`, because members are built in this order and the settings path is
    // taken from the folder.
    TempFolder folder_;

public:
    FakeAudioOutputSystem system;
    platform::UserDefaults defaults;
};

// The observer keeps `this`, so an object of this type must stay where it was made. `observation`
// comes last: the counters are set before a post can arrive, and they outlive the observation.
struct NotificationCount {
    int posts = 0;
    const void* lastObject = nullptr;
    platform::NotificationCenter::Observation observation
        = platform::NotificationCenter::shared().observe(AudioDevices::didChange, [this](const void* object) {
              ++posts;
              lastObject = object;
          });
};

} // namespace

TEST_F(AudioDevicesTest, StartsWithoutAChoiceAndAnnouncesItselfOnce)
{
    // Made before the devices, so that the post from their construction is heard.
    NotificationCount notes;
    auto devices = makeDevices();
    EXPECT_EQ(devices->selectedUID.peek(), std::nullopt);
    EXPECT_FALSE(defaults.object(AudioDevices::defaultsKey).has_value());
    EXPECT_EQ(notes.posts, 1);
    EXPECT_EQ(notes.lastObject, devices.get());
    ASSERT_EQ(devices->outputs.peek().size(), 2u);
    EXPECT_EQ(devices->outputs.peek()[0], (AudioOutputDevice{7, "sink.speakers", "Speakers", 48000}));
    EXPECT_EQ(devices->outputs.peek()[1], (AudioOutputDevice{3, "sink.usb", "USB Headset", 44100}));
    EXPECT_EQ(devices->defaultOutputID.peek(), 7u);
    // Without a choice nothing is resolved, even though the server names 7 as its default.
    EXPECT_EQ(devices->resolvedDeviceID(), std::nullopt);
}

TEST_F(AudioDevicesTest, TheStoredChoiceIsReadAndResolved)
{
    // Stored before the devices are made, since the choice is read at construction. The UID is
    // then looked up in the list, which gives index 3.
    defaults.set(AudioDevices::defaultsKey, "sink.usb");
    auto devices = makeDevices();
    EXPECT_EQ(devices->selectedUID.peek(), "sink.usb");
    EXPECT_EQ(devices->resolvedDeviceID(), 3u);
    EXPECT_EQ(defaults.string(AudioDevices::defaultsKey), "sink.usb");
}

TEST_F(AudioDevicesTest, EveryAssignmentIsStoredAndPostedButOnlyChangesAreObserved)
{
    auto devices = makeDevices();
    // Made after the devices, so the post from their construction is not in the counts below.
    NotificationCount notes;
    EXPECT_EQ(changesOf(devices->selectedUID, [&] { devices->selectedUID.set("sink.usb"); }), 1);
    EXPECT_EQ(defaults.string(AudioDevices::defaultsKey), "sink.usb");
    defaults.remove(AudioDevices::defaultsKey); // to see the same value written again
    // Assigning an equal value announces no change to observers, yet it is written and posted
    // again, which makes two posts for one change.
    EXPECT_EQ(changesOf(devices->selectedUID, [&] { devices->selectedUID.set("sink.usb"); }), 0);
    EXPECT_EQ(defaults.string(AudioDevices::defaultsKey), "sink.usb");
    EXPECT_EQ(notes.posts, 2);

    EXPECT_EQ(changesOf(devices->selectedUID, [&] { devices->selectedUID.set(std::nullopt); }), 1);
    // Clearing the choice removes the key instead of storing an empty value.
    EXPECT_FALSE(defaults.object(AudioDevices::defaultsKey).has_value());
    EXPECT_EQ(devices->resolvedDeviceID(), std::nullopt);
    EXPECT_EQ(notes.posts, 3);
}

TEST_F(AudioDevicesTest, AnUnpluggedChoiceStaysChosenAndResolvesAgainWhenItIsBack)
{
    auto devices = makeDevices();
    devices->selectedUID.set("sink.usb");
    NotificationCount notes;

    system.sinkList->pop_back(); // unplugged
    system.announceChange();
    EXPECT_EQ(devices->outputs.peek().size(), 1u);
    EXPECT_EQ(devices->selectedUID.peek(), "sink.usb");
    // The UID is kept, but no listed sink has it now, so there is no device to resolve to.
    EXPECT_EQ(devices->resolvedDeviceID(), std::nullopt);
    EXPECT_EQ(notes.posts, 1);

    system.sinkList->push_back({12, "sink.usb", "USB Headset", 44100}); // back, with a new index
    system.announceChange();
    // The choice is held by UID, not by index, so it now resolves to 12 instead of the earlier 3.
    EXPECT_EQ(devices->resolvedDeviceID(), 12u);
    EXPECT_EQ(notes.posts, 2);
}

TEST_F(AudioDevicesTest, TheResolvedIDIsAnObservedReadOfTheChoiceAndTheList)
{
    auto devices = makeDevices();
    devices->selectedUID.set("sink.usb");
    int changes = 0;
    platform::ObservationHandle handle
        = platform::withObservationTracking([&] { devices->resolvedDeviceID(); }, [&] { ++changes; });
    // The new sink leaves the resolved ID at 3. The observer is still called, because resolving
    // reads the whole list and the list has changed.
    system.sinkList->push_back({20, "sink.hdmi", "HDMI", 48000});
    devices->refresh();
    EXPECT_EQ(changes, 1);
}

TEST_F(AudioDevicesTest, RefreshKeepsServerOrderPicksTheFirstOfTwinUIDsAndReportsOnlyChanges)
{
    // The twins have indexes 9 and 2, in that order. Resolving to 9 shows that the place in the
    // server's list decides, not the lower index.
    system.sinkList = std::vector<AudioSink>{{5, "z", "Zeta", 48000}, {9, "twin", "First", 0}, {2, "twin", "Second", 44100}};
    auto devices = makeDevices();
    devices->selectedUID.set("twin");
    EXPECT_EQ(devices->resolvedDeviceID(), 9u);
    EXPECT_EQ(devices->outputs.peek()[0].name, "Zeta");
    EXPECT_EQ(devices->outputs.peek()[1].sampleRate, 0.0); // an unknown rate is listed as 0

    EXPECT_EQ(changesOf(devices->outputs, [&] { devices->refresh(); }), 0);
    EXPECT_EQ(changesOf(devices->defaultOutputID, [&] { devices->refresh(); }), 0);
    // Same sinks, same order: a new sample rate alone makes the list count as changed.
    system.sinkList->at(0).sampleRate = 96000;
    EXPECT_EQ(changesOf(devices->outputs, [&] { devices->refresh(); }), 1);
}

TEST_F(AudioDevicesTest, FailedReadsLeaveWhatTheyWouldHaveChanged)
{
    auto devices = makeDevices();
    // No value means the read failed and the old list and default are kept. The empty list further
    // down is a real answer and replaces the old one.
    system.sinkList = std::nullopt; // the server did not answer
    system.defaultSink = std::nullopt;
    devices->refresh();
    EXPECT_EQ(devices->outputs.peek().size(), 2u);
    EXPECT_EQ(devices->defaultOutputID.peek(), 7u);

    system.sinkList = std::vector<AudioSink>{}; // a server without outputs: no devices, and nothing fails
    // The default is taken as the server gives it, even though no listed device has index 3.
    system.defaultSink = 3;
    devices->refresh();
    EXPECT_TRUE(devices->outputs.peek().empty());
    EXPECT_EQ(devices->defaultOutputID.peek(), 3u);
}
