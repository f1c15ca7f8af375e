#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorv::ui {

// One label and tick of the level ruler: a level in dB on one side of one
// lane's centre line. Labels sit on the centre side of their tick.
struct AudioEditorLevelRulerItem {
    std::string text; // "0", "+12", "-6"
    double labelTop = 0.0; // top of the 9-point label box (not clamped)
    double tickY = 0.0;    // whole point, inside the ruler
    friend bool operator==(const AudioEditorLevelRulerItem&, const AudioEditorLevelRulerItem&) = default;
};

// The text of a level mark: "0", "+%.0f" above and "%.0f" below zero.
std::string levelLabel(double db);

// Every label and tick of a ruler `height` points high beside `channels`
// lanes (at least one) at the vertical zoom `gainDb`: lanes from the top,
// then marks from each lane's edge inwards, the mark below the centre first.
std::vector<AudioEditorLevelRulerItem> levelRulerItems(int64_t channels, double height, double gainDb);

} // namespace zorv::ui
