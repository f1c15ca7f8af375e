#pragma once

#include <array>
#include <vector>

namespace zorv::ui {

// The levels at which the level ruler writes its marks and the wave area
// draws its level lines. `gainDb` is the vertical zoom: a level of L dB is
// drawn at 10^((L + gainDb) / 20) of a lane's half height, so the lane's edge
// stands for -gainDb dB.
struct AudioEditorLevelGrid {
    struct Mark {
        double db = 0.0;
        double offset = 0.0; // points from the lane's centre line
        friend bool operator==(const Mark&, const Mark&) = default;
    };

    // Five levels 3 dB apart from the highest multiple of 3 not above -gainDb.
    static std::array<double, 5> candidates(double gainDb);

    // The candidates that fit in a half lane, from its edge towards its
    // centre: each at least `minSpacing` below the last one taken, none
    // nearer the centre than half of it (the first that is ends the list).
    static std::vector<Mark> marks(double halfHeight, double gainDb, double minSpacing);
};

} // namespace zorv::ui
