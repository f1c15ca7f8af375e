#pragma once

#include "audio/buffer/AudioEditorTimeUnit.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zorv::ui {

// What the time ruler draws for one visible window: ticks at round values
// about 90 points apart (major, labelled) with minor ticks between them.
// Pure arithmetic on the window, so it is tested without any view.
struct AudioEditorTimeRulerScale {
    // The distance between major ticks and how many parts it is divided into,
    // in the ruler's unit (seconds or frames).
    struct Step {
        double step = 1.0;
        int64_t divisions = 1;
        double minor = 1.0;
    };
    struct Tick {
        double x = 0.0; // on a pixel centre
        bool major = false;
    };
    struct Label {
        double x = 0.0; // the labelled value's position, not rounded
        std::string text;
    };

    std::vector<Tick> ticks;
    std::vector<Label> labels;

    // The step for `length` units over `width` points; none when the window
    // is not a finite number (a sample rate of 0 in seconds).
    static std::optional<Step> step(double length, double width, AudioEditorTimeUnit unit);

    // Ticks and labels for the window (start, length) in frames, converted to
    // seconds by `sampleRate` in the seconds unit. Nothing when the window
    // cannot be measured.
    static AudioEditorTimeRulerScale make(double start, double length, double width, AudioEditorTimeUnit unit,
                                          int64_t sampleRate);
};

} // namespace zorv::ui
