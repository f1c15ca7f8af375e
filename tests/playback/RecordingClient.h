#pragma once

#include "playback/PlaybackEngine.h"

#include <optional>
#include <string>
#include <vector>

namespace zorv::test {

// A client that keeps every call the engine makes, in order.
struct RecordingClient final : PlaybackEngine::Client {
    std::vector<std::string> calls; // "started", "peak", "position", "nil"
    std::vector<double> positions;
    std::vector<float> peaks;
    bool sawNilPosition = false;

    void playbackStarted() override { calls.push_back("started"); }
    void playbackPeak(float peak) override
    {
        calls.push_back("peak");
        peaks.push_back(peak);
    }
    void playbackPosition(std::optional<double> frame) override
    {
        calls.push_back(frame ? "position" : "nil");
        if (frame)
            positions.push_back(*frame);
        else
            sawNilPosition = true;
    }
};

} // namespace zorv::test
