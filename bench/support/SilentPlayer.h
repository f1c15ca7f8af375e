#pragma once

// A player for documents opened by a benchmark: nothing plays while a
// document opens, so the engine is not needed.

#include "app/document/DocumentPlayer.h"

#include <memory>
#include <optional>
#include <span>

namespace zorv::bench {

class SilentPlayer final : public DocumentPlayer {
public:
    bool isPlayingFor(const Client&) const override { return false; }
    void play(const AudioEditorBuffer&, FrameRange, int64_t, bool, int64_t, bool, Fades, const std::optional<EqSettings>&,
              std::weak_ptr<Client> client) override
    {
        if (auto target = client.lock())
            target->playbackStarted();
    }
    void stop() override {}
    void updateLoop(FrameRange, int64_t, bool) override {}
    bool replaceAudio(const AudioEditorBuffer&, const Client&) override { return false; }
    void setEq(const std::optional<EqSettings>&, const Client&) override {}
    bool readAnalyzer(const Client&, std::span<float>, std::span<float>) override { return false; }
    bool setLooping(bool, const Client&) override { return false; }
};

} // namespace zorv::bench
