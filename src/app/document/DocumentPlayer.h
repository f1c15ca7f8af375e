#pragma once

#include "audio/buffer/AudioEditorBuffer.h"
#include "audio/buffer/FrameRange.h"
#include "dsp/eq/EqSettings.h"
#include "playback/PlaybackEngine.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace zorv {

// The player as a document sees it: exactly the engine operations a document
// uses to play, keep a running playback in step and feed its equaliser panel.
// The application hands every document the engine behind EnginePlayer; tests
// hand it a recording stand-in. Main thread only.
class DocumentPlayer {
public:
    using Client = PlaybackEngine::Client;
    using Fades = PlaybackEngine::Fades;

    virtual ~DocumentPlayer() = default;

    // Playing, and for this very client.
    virtual bool isPlayingFor(const Client& client) const = 0;
    // Stops whatever plays (for any client), then plays; calls the client's
    // playbackStarted() last in every case.
    virtual void play(const AudioEditorBuffer& buffer, FrameRange range, int64_t start, bool loop, int64_t crossfade,
                      bool equalPower, Fades fades, const std::optional<EqSettings>& eq,
                      std::weak_ptr<Client> client) = 0;
    virtual void stop() = 0;
    virtual void updateLoop(FrameRange range, int64_t crossfade, bool equalPower) = 0;
    virtual bool replaceAudio(const AudioEditorBuffer& buffer, const Client& client) = 0;
    virtual void setEq(const std::optional<EqSettings>& settings, const Client& client) = 0;
    virtual bool readAnalyzer(const Client& client, std::span<float> input, std::span<float> output) = 0;
    // The loop flag of the running playback.
    virtual bool setLooping(bool loop, const Client& client) = 0;
};

// The real engine behind the document's player interface.
class EnginePlayer final : public DocumentPlayer {
public:
    explicit EnginePlayer(PlaybackEngine& engine)
        : engine_(engine)
    {
    }
    // Over PlaybackEngine::shared(), made on first use.
    static EnginePlayer& shared();

    bool isPlayingFor(const Client& client) const override { return engine_.isPlayingFor(client); }
    void play(const AudioEditorBuffer& buffer, FrameRange range, int64_t start, bool loop, int64_t crossfade,
              bool equalPower, Fades fades, const std::optional<EqSettings>& eq,
              std::weak_ptr<Client> client) override
    {
        engine_.play(buffer, range, start, loop, crossfade, equalPower, fades, eq, std::move(client));
    }
    void stop() override { engine_.stop(); }
    void updateLoop(FrameRange range, int64_t crossfade, bool equalPower) override
    {
        engine_.updateLoop(range, crossfade, equalPower);
    }
    bool replaceAudio(const AudioEditorBuffer& buffer, const Client& client) override
    {
        return engine_.replaceAudio(buffer, client);
    }
    void setEq(const std::optional<EqSettings>& settings, const Client& client) override
    {
        engine_.setEq(settings, client);
    }
    bool readAnalyzer(const Client& client, std::span<float> input, std::span<float> output) override
    {
        return engine_.readAnalyzer(client, input, output);
    }
    bool setLooping(bool loop, const Client& client) override { return engine_.setLooping(loop, client); }

private:
    PlaybackEngine& engine_;
};

} // namespace zorv
