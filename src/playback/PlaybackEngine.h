#pragma once

#include "audio/buffer/AudioEditorBuffer.h"
#include "audio/buffer/FrameRange.h"
#include "dsp/eq/EqSettings.h"
#include "playback/RenderShared.h"
#include "platform/observation/NotificationCenter.h"
#include "platform/sound/AudioOutputSystem.h"
#include "platform/threads/Dispatch.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace zorv {

class AudioDevices;

// The one player of the process: plays a frame range of one document's buffer
// on the chosen output device, once or looped, with a crossfade across the
// loop point, optional fades at the range's edges, the live equaliser, an
// analyser tap, a peak meter and a report of the frame being heard.
//
// Everything here runs on the main thread except the render function
// (RenderCycle.h), which the output stream calls on its own thread.
class PlaybackEngine {
public:
    // The party playing through the engine (the document), held weakly. The
    // engine calls it on the main thread only.
    class Client {
    public:
        virtual ~Client() = default;
        // At the very end of every play(), whether or not playing began.
        virtual void playbackStarted() = 0;
        // The highest absolute level rendered since the previous call (0 when none):
        // on every tick and once more by stop().
        virtual void playbackPeak(float peak) = 0;
        // The frame being heard: the start frame when playing begins, the heard
        // frame on every tick, nothing when playing stops or could not start.
        virtual void playbackPosition(std::optional<double> frame) = 0;
    };

    struct Fades {
        int64_t in = 0;  // fade-in frames at the range's start
        int64_t out = 0; // fade-out frames at its end
    };

    static constexpr double tickSeconds = 1.0 / 60;
    static constexpr double idleTeardownSeconds = 30;
    static constexpr const char* failurePrefix = "Zorv Audio Editor: audio output failed: ";

    // The process's engine, on AudioDevices::shared() and the PulseAudio
    // client; made on first use and kept for the whole run.
    static PlaybackEngine& shared();

    // An engine over the given devices and sound server (tests use their own).
    PlaybackEngine(AudioDevices& devices, platform::AudioOutputSystem& system);
    ~PlaybackEngine();
    PlaybackEngine(const PlaybackEngine&) = delete;
    PlaybackEngine& operator=(const PlaybackEngine&) = delete;

    // Stops whatever plays, then plays `range` of `buffer` from `start` (held
    // inside the range's upper end; a start before the range's lower bound
    // plays on from there). `eq` nothing: the equaliser and analyser are off.
    // Failures are logged and reported to the client, never thrown.
    void play(const AudioEditorBuffer& buffer, FrameRange range, int64_t start, bool loop, int64_t crossfade,
              bool equalPower, Fades fades, const std::optional<EqSettings>& eq, std::weak_ptr<Client> client);
    // Opens or reuses the output for this rate and channel count on the chosen
    // device, or without a choice on the system's default output as it is now
    // (an output left on a former default is opened again); throws
    // AudioOutputError, or AudioFileError "playback format".
    void prepare(double sampleRate, int64_t channels);
    // Ends playing, if anything plays; the output is released 30 s later.
    void stop();

    // Edits of the play in progress; each does nothing unless playing and,
    // where a client is given, it is the client playing.
    void updateLoop(FrameRange range, int64_t crossfade, bool equalPower);
    bool replaceAudio(const AudioEditorBuffer& buffer, const Client& client);
    void setEq(const std::optional<EqSettings>& settings, const Client& client);
    // Fills both spans with the newest analyser samples before and after the
    // equaliser (at most 16384); their sizes stay.
    bool readAnalyzer(const Client& client, std::span<float> input, std::span<float> output);
    // Switches looping of the play in progress on or off.
    bool setLooping(bool loop, const Client& client);

    bool isPlaying() const { return isPlaying_; }
    // The client playing (nothing once it has gone away).
    std::shared_ptr<Client> client() const { return client_.lock(); }
    // Playing, for this very client.
    bool isPlayingFor(const Client& client) const;

    // The output's state, for diagnostics and tests.
    bool hasOutput() const { return stream_ != nullptr; }
    std::optional<uint32_t> outputDeviceID() const { return engineDeviceID_; }
    int64_t latencyFrames() const { return latencyFrames_; }

private:
    void openOutput(double sampleRate, int64_t channels, std::optional<uint32_t> device);
    // The output plays on the system's default output (it has one).
    bool onDefaultOutput() const;
    void installState(const AudioEditorBuffer& buffer, FrameRange range, int64_t start, bool loop, int64_t crossfade,
                      bool equalPower, Fades fades, std::unique_ptr<EqProcessor> eq, bool eqTap);
    float takePeak();
    void tick();
    void scheduleIdleTeardown();
    void teardown();
    void devicesChanged();

    AudioDevices& devices_;
    platform::AudioOutputSystem& system_;
    RenderShared shared_;

    // The output stream stands for the platform engine and its source node:
    // it is bound to one device and made for one rate and channel count.
    std::unique_ptr<platform::AudioOutputStream> stream_;
    double streamRate_ = 0;
    int64_t streamChannels_ = 0;
    std::optional<uint32_t> engineDeviceID_;

    std::weak_ptr<Client> client_;
    platform::RepeatingTimer timer_;
    platform::RepeatingTimer idleTeardown_;
    int64_t latencyFrames_ = 0;
    int64_t startFrame_ = 0;
    int64_t rangeLower_ = 0, rangeUpper_ = 0;
    int64_t lastRendered_ = 0;
    bool wrapped_ = false;
    bool isPlaying_ = false;

    platform::NotificationCenter::Observation devicesObservation_;
};

} // namespace zorv
