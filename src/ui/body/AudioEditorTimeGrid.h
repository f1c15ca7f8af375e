#pragma once

#include <string>

namespace zorv::ui {

// The text of a labelled tick on the time ruler in the seconds unit.
struct AudioEditorTimeGrid {
    // `seconds` is the tick's time (a whole multiple of `step`, finite),
    // `step` the distance between labelled ticks (positive and finite).
    // "0 s" at zero; whole or one-decimal milliseconds ("250 ms", "12.5 ms")
    // while both the time and the step are below a second; otherwise seconds
    // with as many decimals as the step needs (at most three), written as
    // minutes and seconds from one minute on ("1:30", "1:15.5").
    static std::string label(double seconds, double step);

    // The decimals a step needs: 0 for a step of a second or more, else the
    // smallest whole number not below -log10(step), limited to 0 ... 3.
    static int decimals(double step);
};

} // namespace zorv::ui
