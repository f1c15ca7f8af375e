// Keys held down on a real X display with a window manager, pressed through
// the XTEST extension as a keyboard presses them, so that the X server
// repeats them itself (after 660 ms, 25 times a second): a held Shift+I over
// a selected file fades it in once, in one undo step, with a menu open or
// not, while a held zoom-in key zooms at every repeat; a key held while the
// focus goes to another window and released there runs again when pressed
// back; and two quick taps run twice, in one millisecond too, as does a
// release and press in one millisecond sooner than the server's own repeat
// delay after the key went down, or after any hold where the server does not
// repeat the key; the server's repeat controls changed while the window has
// the focus are followed. Skipped where Xvfb or openbox is missing.

#include "app/shell/ProbeWindowUnderXTest.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zorv {
namespace {

struct EditorState {
    std::size_t steps = 0;
    double zoom = 0;
    double middle = 0;
};

// A probe over two seconds at one level, all of it selected: one fade-in
// leaves the middle sample at sin(pi/4) = 0.707 of it, two at 0.5.
class HeldKeyUnderX : public test::ProbeWindowUnderXTest {
protected:
    static constexpr float level = 0.5F;

    HeldKeyUnderX()
        : ProbeWindowUnderXTest(test::mustHappenWithinMs, test::mustHappenWithinMs)
    {
    }

    std::filesystem::path writeFile() override
    {
        return files_.writeWav("take.wav", AudioEditorBuffer(SampleVector(2 * 44100, level), 1, 44100));
    }

    std::optional<EditorState> state()
    {
        // Every key the server sent is read by the time the window answers,
        // and handled once no long work runs (the window answers meanwhile).
        std::optional<std::string> line;
        const QDeadlineTimer deadline(test::mustHappenWithinMs);
        do {
            if (!keyboard_->answersPing(window_, test::mustHappenWithinMs))
                return std::nullopt;
            line = said_.ask("state", "state");
        } while (line == "busy" && !deadline.hasExpired());
        if (!line || line == "busy")
            return std::nullopt;
        EditorState read;
        std::istringstream(*line) >> read.steps >> read.zoom >> read.middle;
        return read;
    }
    // The state once the undo steps are `steps`, or as it is when they are
    // not so within the step's limit: a key handled after long work is
    // handled once a later ask comes round.
    std::optional<EditorState> stateWithSteps(std::size_t steps)
    {
        const QDeadlineTimer deadline(test::mustHappenWithinMs);
        std::optional<EditorState> read = state();
        while (read && read->steps != steps && !deadline.hasExpired()) {
            QThread::msleep(20);
            read = state();
        }
        return read;
    }

    // Shift+I pressed; I held holdMs by the server's clock, then released and
    // pressed again in one go, as a program types, and released; again until
    // the server stamps that release and press with one millisecond; Shift
    // released. The server times of each round's four key events of I, the
    // last round's none where they did not come.
    std::vector<std::array<uint32_t, 4>> heldThenPressedInOneMillisecond(uint32_t holdMs)
    {
        keyboard_->watchKeys(window_);
        keyboard_->press({shiftKey});
        std::vector<std::array<uint32_t, 4>> rounds;
        const QDeadlineTimer deadline(test::mustHappenWithinMs);
        while (!deadline.hasExpired() && (rounds.empty() || rounds.back()[1] != rounds.back()[2])) {
            keyboard_->press({iKey});
            keyboard_->releaseAndPressAtOnce(iKey, holdMs);
            keyboard_->release({iKey});
            const std::vector<uint32_t> times = keyboard_->keyTimes(iKey, 4, test::mustHappenWithinMs);
            rounds.push_back({});
            if (times.size() != 4u)
                break;
            std::copy(times.begin(), times.end(), rounds.back().begin());
        }
        keyboard_->release({shiftKey});
        return rounds;
    }

    // Presses the keys in order and holds them until the server has
    // repeated the last one `repeats` times in the window, then releases them
    // in the reverse order: held through what the server did, however slowly
    // it runs. A repeat comes to a client of ours as a press alone.
    bool holdThroughRepeats(const std::vector<uint32_t>& keys, std::size_t repeats)
    {
        keyboard_->watchKeys(window_);
        keyboard_->press(keys);
        const std::size_t seen = keyboard_->keyTimes(keys.back(), 1 + repeats, test::mustHappenWithinMs).size();
        keyboard_->release(std::vector<uint32_t>(keys.rbegin(), keys.rend()));
        return seen == 1 + repeats;
    }
    // The title of the menu dropped down, "-" for none, once every key sent
    // before was handled.
    std::optional<std::string> popup()
    {
        if (!keyboard_->answersPing(window_, test::mustHappenWithinMs))
            return std::nullopt;
        return said_.ask("popup", "popup");
    }
};

TEST_F(HeldKeyUnderX, AHeldFadeInFadesOnceAndAHeldZoomInZoomsAtEveryRepeat)
{
    // Selecting is a step of the undo history too.
    const std::optional<EditorState> selected = state();
    ASSERT_TRUE(selected);

    ASSERT_TRUE(holdThroughRepeats({shiftKey, iKey}, 3)) << "the server did not repeat the held Shift+I";
    const std::optional<EditorState> faded = state();
    ASSERT_TRUE(faded);
    EXPECT_EQ(faded->steps, selected->steps + 1) << "the held Shift+I faded in more than once";
    EXPECT_NEAR(faded->middle / level, 0.7071, 0.01) << "not the middle of one fade-in";

    // The press and three repeats: four zoom-ins where each is acted on.
    ASSERT_TRUE(holdThroughRepeats({controlKey, oneKey}, 3)) << "the server did not repeat the held zoom-in key";
    const std::optional<EditorState> zoomed = state();
    ASSERT_TRUE(zoomed);
    EXPECT_GE(zoomed->zoom, 8.0) << "the held zoom-in key zoomed in once or twice only";
    EXPECT_EQ(zoomed->steps, faded->steps);
}

// F10 held drops the first menu down once; moved to the Audio menu, a held
// Shift+I fades in once there too, the menu open all the while.
TEST_F(HeldKeyUnderX, UnderAnOpenMenuAHeldFadeInFadesOnce)
{
    const std::optional<EditorState> selected = state();
    ASSERT_TRUE(selected);
    keyboard_->hold({f10Key}, 1500);
    const std::optional<std::string> first = popup();
    ASSERT_TRUE(first);
    EXPECT_NE(*first, "-") << "the held F10 left no menu open";
    std::string shown = *first;
    for (int right = 0; right < 8 && shown != "Audio"; ++right) {
        keyboard_->hold({rightKey}, 0);
        shown = popup().value_or("");
    }
    ASSERT_EQ(shown, "Audio");

    keyboard_->hold({shiftKey, iKey}, 1500);
    const std::optional<EditorState> faded = state();
    ASSERT_TRUE(faded);
    EXPECT_EQ(faded->steps, selected->steps + 1) << "the held Shift+I did not fade in once under the open menu";
    EXPECT_NEAR(faded->middle / level, 0.7071, 0.01) << "not the middle of one fade-in";
}

// Shift+R held until it repeats, the focus moved to another program's
// window while it is down and the keys released there, Shift pressed there
// and held, the focus back: R pressed now is a press of its own and reverses
// again, though Qt saw the hold's last repeat and no release since.
TEST_F(HeldKeyUnderX, AKeyReleasedInAnotherWindowRunsAgainWhenPressedBack)
{
    const std::optional<EditorState> selected = state();
    ASSERT_TRUE(selected);
    keyboard_->watchKeys(window_);
    keyboard_->press({shiftKey, rKey});
    // Held through a few repeats: the press, then a release and a press each.
    ASSERT_EQ(keyboard_->keyTimes(rKey, 1 + 2 * 3, test::mustHappenWithinMs).size(), 1u + 2 * 3)
        << "the server did not repeat the held Shift+R";
    ASSERT_TRUE(keyboard_->focus(keyboard_->ownWindow())) << "the other window did not get the focus";
    keyboard_->release({rKey, shiftKey});
    keyboard_->press({shiftKey});
    ASSERT_TRUE(keyboard_->focus(window_)) << "the focus did not come back";
    // The window has seen its focus come back before R goes down.
    ASSERT_TRUE(keyboard_->answersPing(window_, test::mustHappenWithinMs));
    keyboard_->hold({rKey}, 0);
    keyboard_->release({shiftKey});

    const std::optional<EditorState> reversed = stateWithSteps(selected->steps + 2);
    ASSERT_TRUE(reversed);
    EXPECT_EQ(reversed->steps, selected->steps + 2) << "not one reverse for the hold and one for the press after it";
}

// Shift+R tapped twice 8 ms apart: the second tap comes while the first's
// reverse runs, or before the window has taken it, and reverses too.
TEST_F(HeldKeyUnderX, TwoTapsAFewMillisecondsApartRunTwice)
{
    const std::optional<EditorState> selected = state();
    ASSERT_TRUE(selected);
    keyboard_->press({shiftKey});
    keyboard_->hold({rKey}, 0);
    QThread::msleep(8);
    keyboard_->hold({rKey}, 0);
    keyboard_->release({shiftKey});

    const std::optional<EditorState> reversed = stateWithSteps(selected->steps + 2);
    ASSERT_TRUE(reversed);
    EXPECT_EQ(reversed->steps, selected->steps + 2) << "the second tap did not reverse";
}

// Shift+I tapped twice with its presses and releases sent at once, as a
// program types, until the server stamps a pair's release and next press
// with one millisecond: every tap fades in, the pair's second too.
TEST_F(HeldKeyUnderX, TwoTapsInOneMillisecondRunTwice)
{
    const std::optional<EditorState> selected = state();
    ASSERT_TRUE(selected);
    keyboard_->watchKeys(window_);
    keyboard_->press({shiftKey});
    std::size_t taps = 0;
    bool alike = false;
    const QDeadlineTimer deadline(test::mustHappenWithinMs);
    while (!alike && !deadline.hasExpired()) {
        keyboard_->tapAtOnce(iKey, 2);
        taps += 2;
        const std::vector<uint32_t> times = keyboard_->keyTimes(iKey, 4, test::mustHappenWithinMs);
        ASSERT_EQ(times.size(), 4u) << "the taps' key events did not come";
        alike = times[1] == times[2]; // the first tap's release, the second's press
    }
    keyboard_->release({shiftKey});
    ASSERT_TRUE(alike) << "the server never stamped a release and the next press alike";

    const std::optional<EditorState> faded = stateWithSteps(selected->steps + taps);
    ASSERT_TRUE(faded);
    EXPECT_EQ(faded->steps, selected->steps + taps) << "not a fade-in for each of " << taps << " taps";
}

// The server's delay before a key's first repeat set to 3 s, as a person may
// set it in a desktop's keyboard settings, before the editor starts.
class HeldKeyUnderXWithALongRepeatDelay : public HeldKeyUnderX {
protected:
    static constexpr uint16_t repeatDelayMs = 3000;

    void SetUp() override
    {
        if (display_.started()) {
            test::DesktopClient settings(display_.name());
            ASSERT_TRUE(settings.connected());
            ASSERT_TRUE(settings.setRepeatDelay(repeatDelayMs)) << "the server did not take the repeat delay";
        }
        HeldKeyUnderX::SetUp();
    }
};

// Shift+I held for a second, then I released and pressed again at once, as a
// program types, until the server stamps the release and the press with one
// millisecond: the server repeats a key only after 3 s, so that press is one
// of its own and fades in too.
TEST_F(HeldKeyUnderXWithALongRepeatDelay, AReleaseAndPressInOneMillisecondBeforeTheServersDelayRunTwice)
{
    const std::optional<EditorState> selected = state();
    ASSERT_TRUE(selected);
    const std::vector<std::array<uint32_t, 4>> rounds = heldThenPressedInOneMillisecond(1000);
    for (const std::array<uint32_t, 4>& times : rounds)
        ASSERT_LT(times[1] - times[0], repeatDelayMs) << "held past the server's delay: the server repeated it";
    ASSERT_NE(rounds.back()[1], 0u) << "the key events did not come";
    ASSERT_EQ(rounds.back()[1], rounds.back()[2]) << "the server never stamped a release and the next press alike";

    const std::size_t presses = 2 * rounds.size();
    const std::optional<EditorState> faded = stateWithSteps(selected->steps + presses);
    ASSERT_TRUE(faded);
    EXPECT_EQ(faded->steps, selected->steps + presses) << "not a fade-in for each of " << presses << " presses";
}

// The server's delay before a key's first repeat shortened from X's usual
// 660 ms to 200 ms while the window has the focus, as a desktop's keyboard
// settings do: Shift+I held until the server has repeated I, well before
// 660 ms, fades in once.
TEST_F(HeldKeyUnderX, ARepeatDelayShortenedWhileTheWindowHasTheFocusIsFollowed)
{
    const std::optional<EditorState> selected = state();
    ASSERT_TRUE(selected);
    ASSERT_TRUE(keyboard_->setRepeatDelay(200)) << "the server did not take the repeat delay";
    // The window has read the server's notice of it before I goes down.
    ASSERT_TRUE(keyboard_->answersPing(window_, test::mustHappenWithinMs));
    ASSERT_TRUE(keyboard_->hasFocus(window_)) << "the window lost the focus";
    keyboard_->watchKeys(window_);
    keyboard_->press({shiftKey, iKey});
    // I's press and its first repeat (as a release and a press, or a press).
    const std::vector<uint32_t> times = keyboard_->keyTimes(iKey, 3, test::mustHappenWithinMs);
    keyboard_->release({iKey, shiftKey});
    ASSERT_EQ(times.size(), 3u) << "the server did not repeat I";
    ASSERT_LT(times[1] - times[0], 660u) << "the server repeated I no sooner than before";

    const std::optional<EditorState> faded = state();
    ASSERT_TRUE(faded);
    EXPECT_EQ(faded->steps, selected->steps + 1) << "the held Shift+I faded in more than once";
}

// The server's repeat of held keys turned off while the window has the
// focus, for every key or for I alone, as `xset -r` does: Shift+I held a
// second, past X's usual 660 ms, then I released and pressed again in one
// millisecond, as a program types: that press is one of its own and fades in
// too. With repeat on again, a held Shift+I fades in once.
TEST_F(HeldKeyUnderX, WhereTheServerDoesNotRepeatAReleaseAndPressInOneMillisecondAfterAHoldRunTwice)
{
    struct Case {
        const char* name;
        std::optional<uint32_t> key; // none: every key
    };
    const Case cases[] = {{"every key", std::nullopt}, {"I alone", iKey}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<EditorState> before = state();
        ASSERT_TRUE(before);
        ASSERT_TRUE(keyboard_->setAutoRepeat(false, c.key)) << "the server did not turn its repeat off";
        ASSERT_TRUE(keyboard_->answersPing(window_, test::mustHappenWithinMs));
        const uint32_t holdMs = 1000;
        const std::vector<std::array<uint32_t, 4>> rounds = heldThenPressedInOneMillisecond(holdMs);
        ASSERT_NE(rounds.back()[1], 0u) << "the key events did not come";
        ASSERT_EQ(rounds.back()[1], rounds.back()[2]) << "the server never stamped a release and the next press alike";
        ASSERT_GE(rounds.back()[1] - rounds.back()[0], holdMs) << "the server did not hold I so long";

        const std::size_t presses = 2 * rounds.size();
        const std::optional<EditorState> faded = stateWithSteps(before->steps + presses);
        ASSERT_TRUE(faded);
        EXPECT_EQ(faded->steps, before->steps + presses) << "not a fade-in for each of " << presses << " presses";

        ASSERT_TRUE(keyboard_->setAutoRepeat(true, c.key)) << "the server did not turn its repeat on";
        ASSERT_TRUE(keyboard_->answersPing(window_, test::mustHappenWithinMs));
        keyboard_->press({shiftKey, iKey});
        const std::vector<uint32_t> repeated = keyboard_->keyTimes(iKey, 3, test::mustHappenWithinMs);
        keyboard_->release({iKey, shiftKey});
        ASSERT_EQ(repeated.size(), 3u) << "the server did not repeat I";
        const std::optional<EditorState> held = state();
        ASSERT_TRUE(held);
        EXPECT_EQ(held->steps, faded->steps + 1) << "the held Shift+I did not fade in once with repeat on again";
    }
}

} // namespace
} // namespace zorv
