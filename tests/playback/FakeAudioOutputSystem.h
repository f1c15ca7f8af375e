#pragma once

// A sound server in memory for the device list and the engine: its sinks,
// default and failures are set by the test, and its streams render only when
// the test asks them to.
#include "platform/sound/AudioOutputSystem.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorv::test {

class FakeAudioOutputSystem final : public platform::AudioOutputSystem {
public:
    struct Stream;

    std::optional<std::vector<platform::AudioSink>> sinkList = std::vector<platform::AudioSink>{};
    std::optional<uint32_t> defaultSink;
    double latencySeconds = 0;
    std::optional<std::string> openError; // the next openStream throws this
    int sinkQueries = 0;
    int streamsOpened = 0;

    std::optional<std::vector<platform::AudioSink>> sinks() override
    {
        ++sinkQueries;
        return sinkList;
    }
    std::optional<uint32_t> defaultSinkIndex() override { return defaultSink; }

    std::unique_ptr<platform::AudioOutputSubscription> subscribe(std::function<void()> onChange) override
    {
        subscriber = std::move(onChange);
        return std::make_unique<platform::AudioOutputSubscription>();
    }
    // What the server does after sinks or its default changed.
    void announceChange()
    {
        if (subscriber)
            subscriber();
    }

    std::unique_ptr<platform::AudioOutputStream> openStream(platform::AudioStreamRequest request) override;

    // The open stream (null when none).
    Stream* stream = nullptr;

    // The index of the sink of this name, or of the default sink for none.
    std::optional<uint32_t> sinkFor(const std::optional<std::string>& name) const
    {
        if (!name)
            return defaultSink;
        if (sinkList)
            for (const platform::AudioSink& sink : *sinkList)
                if (sink.name == *name)
                    return sink.index;
        return std::nullopt;
    }

private:
    std::function<void()> subscriber;
};

struct FakeAudioOutputSystem::Stream final : platform::AudioOutputStream {
    FakeAudioOutputSystem& system;
    platform::AudioStreamRequest request;
    // The sink it plays on: the named one, else the default when it opened;
    // a test moves it as the server would.
    std::optional<uint32_t> sink;

    Stream(FakeAudioOutputSystem& owner, platform::AudioStreamRequest r)
        : system(owner)
        , request(std::move(r))
        , sink(owner.sinkFor(request.sinkName))
    {
    }
    ~Stream() override
    {
        if (system.stream == this)
            system.stream = nullptr;
    }
    double latencySeconds() const override { return system.latencySeconds; }
    std::optional<uint32_t> sinkIndex() const override { return sink; }

    // One render cycle of `frames` frames, as the server's thread would ask.
    std::vector<float> render(std::size_t frames)
    {
        std::vector<float> out(frames * static_cast<std::size_t>(request.channels), -7.0f);
        request.render(out.data(), frames);
        return out;
    }
    // The stream stopped working (the engine is told on the main thread).
    void fail() { request.onFailure(); }
};

inline std::unique_ptr<platform::AudioOutputStream> FakeAudioOutputSystem::openStream(platform::AudioStreamRequest request)
{
    if (openError) {
        std::string error = *openError;
        openError.reset();
        throw platform::AudioOutputError(error);
    }
    ++streamsOpened;
    auto created = std::make_unique<Stream>(*this, std::move(request));
    stream = created.get();
    return created;
}

} // namespace zorv::test
