#pragma once

// Stand-ins for the player and the window, and small audio files, for the
// document tests.

#include "app/document/AudioDocument.h"
#include "app/document/DocumentPlayer.h"
#include "app/document/DocumentWindow.h"
#include "audio/codec/AudioFileCodec.h"
#include "platform/defaults/UserDefaults.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorv::test {

// A player that keeps the document's requests and answers as the engine
// does: play() stops whatever plays (telling that client), hands the new
// client its start frame and calls playbackStarted() last; stop() hands the
// last peak and no position. Analyser data is delivered while `analyzerLevel`
// is set and a client plays.
class RecordingPlayer final : public DocumentPlayer {
public:
    struct Play {
        AudioEditorBuffer buffer;
        FrameRange range;
        int64_t start = 0;
        bool loop = false;
        int64_t crossfade = 0;
        bool equalPower = false;
        Fades fades;
        std::optional<EqSettings> eq;
    };
    struct LoopUpdate {
        FrameRange range;
        int64_t crossfade = 0;
        bool equalPower = false;
        bool operator==(const LoopUpdate&) const = default;
    };

    std::vector<Play> plays;
    std::vector<LoopUpdate> loopUpdates;
    std::vector<bool> loopFlags;
    std::vector<std::optional<EqSettings>> eqs;
    int stops = 0;
    int swaps = 0;
    // Set: the analyser "hears" this level while something plays.
    std::optional<float> analyzerLevel;
    // Whether replaceAudio() takes buffers of the playing shape.
    bool acceptsSwaps = true;

    bool isPlaying() const { return playing_; }
    std::shared_ptr<Client> client() const { return client_.lock(); }
    bool looping() const { return looping_; }

    bool isPlayingFor(const Client& client) const override
    {
        const auto current = client_.lock();
        return playing_ && current.get() == &client;
    }
    void play(const AudioEditorBuffer& buffer, FrameRange range, int64_t start, bool loop, int64_t crossfade,
              bool equalPower, Fades fades, const std::optional<EqSettings>& eq,
              std::weak_ptr<Client> client) override
    {
        stop();
        plays.push_back({buffer, range, start, loop, crossfade, equalPower, fades, eq});
        const auto target = client.lock();
        if (range.upper > range.lower && buffer.channels > 0) {
            playing_ = true;
            looping_ = loop;
            client_ = client;
            if (target)
                target->playbackPosition(static_cast<double>(start));
        }
        if (target)
            target->playbackStarted();
    }
    void stop() override
    {
        if (!playing_)
            return;
        ++stops;
        playing_ = false;
        if (const auto current = std::exchange(client_, {}).lock()) {
            current->playbackPeak(0);
            current->playbackPosition(std::nullopt);
        }
    }
    void updateLoop(FrameRange range, int64_t crossfade, bool equalPower) override
    {
        if (playing_)
            loopUpdates.push_back({range, crossfade, equalPower});
    }
    bool replaceAudio(const AudioEditorBuffer& buffer, const Client& client) override
    {
        if (!isPlayingFor(client) || !acceptsSwaps || plays.empty())
            return false;
        const AudioEditorBuffer& current = plays.back().buffer;
        if (buffer.sampleCount() != current.sampleCount() || buffer.channels != current.channels)
            return false;
        ++swaps;
        return true;
    }
    void setEq(const std::optional<EqSettings>& settings, const Client& client) override
    {
        if (isPlayingFor(client))
            eqs.push_back(settings);
    }
    bool readAnalyzer(const Client& client, std::span<float> input, std::span<float> output) override
    {
        if (!isPlayingFor(client) || !analyzerLevel)
            return false;
        for (std::size_t i = 0; i < input.size(); ++i)
            input[i] = *analyzerLevel * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
        std::copy(input.begin(), input.end(), output.begin());
        return true;
    }
    bool setLooping(bool loop, const Client& client) override
    {
        if (!isPlayingFor(client))
            return false;
        looping_ = loop;
        loopFlags.push_back(loop);
        return true;
    }

private:
    bool playing_ = false;
    bool looping_ = false;
    std::weak_ptr<Client> client_;
};

// A window that records what the document asks of it.
struct FakeWindow final : DocumentWindow {
    std::vector<bool> loopPanel;
    std::vector<bool> eqPanel;
    std::vector<bool> editedMarks;
    bool sheet = false;
    int textEditingEnded = 0;
    int closes = 0;
    int raised = 0;
    int fileChanges = 0;
    // The parent of the save panels and alerts; none unless a test sets one.
    QWidget* parent = nullptr;

    void showLoopWindow(bool shown) override { loopPanel.push_back(shown); }
    void showEqWindow(bool shown) override { eqPanel.push_back(shown); }
    bool hasAttachedSheet() const override { return sheet; }
    void endTextEditing() override { ++textEditingEnded; }
    void performClose() override { ++closes; }
    void bringToFront() override { ++raised; }
    void editedChanged(bool edited) override { editedMarks.push_back(edited); }
    void fileChanged() override { ++fileChanges; }
    QWidget* widget() override { return parent; }
};

// A factory that makes FakeWindows and remembers the last one.
struct FakeWindows {
    FakeWindow* last = nullptr;
    int made = 0;
    AudioDocument::WindowFactory factory()
    {
        return [this](AudioDocument&) {
            auto window = std::make_unique<FakeWindow>();
            last = window.get();
            ++made;
            return window;
        };
    }
};

// Interleaved samples: a quiet ramp per channel, so every frame differs.
inline AudioEditorBuffer rampBuffer(int64_t frames, int64_t channels, int64_t rate)
{
    SampleVector samples(static_cast<std::size_t>(frames * channels));
    for (int64_t f = 0; f < frames; ++f)
        for (int64_t c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(f * channels + c)] =
                0.5f * static_cast<float>((f + c) % 200) / 200.0f - 0.25f;
    return AudioEditorBuffer(std::move(samples), channels, rate);
}

inline const AudioSampleEncoding pcm16{AudioSampleEncoding::Kind::int_, 2, 16, false, false};

// A folder of the test's own, removed with it, with user defaults of its own
// so that the editor settings a test changes (looping, ...) reach no other test.
class TestFolder {
public:
    platform::UserDefaults& defaults() const
    {
        if (!defaults_)
            defaults_ = std::make_unique<platform::UserDefaults>(path("defaults.json"));
        return *defaults_;
    }
    std::filesystem::path path(const std::string& name) const
    {
        return dir_ / name;
    }
    std::filesystem::path write(const std::string& name, const ByteString& bytes) const
    {
        const std::filesystem::path file = path(name);
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file;
    }
    std::filesystem::path writeWav(const std::string& name, const AudioEditorBuffer& buffer,
                                   const AudioSampleEncoding& encoding = pcm16) const
    {
        return write(name, AudioFileCodec::encodeWAV(buffer, encoding));
    }

private:
    TempFolder dir_;
    mutable std::unique_ptr<platform::UserDefaults> defaults_;
};

// A document over a recording player with `buffer` loaded as a 16-bit WAV
// file and its window made by `windows` (no window when null).
inline std::shared_ptr<AudioDocument> openedDocument(RecordingPlayer& player, const TestFolder& folder,
                                                     const AudioEditorBuffer& buffer, FakeWindows* windows = nullptr,
                                                     const std::string& name = "take.wav")
{
    auto document = AudioDocument::create(player, folder.defaults());
    document->read(folder.writeWav(name, buffer));
    document->makeWindowControllers(windows ? windows->factory() : AudioDocument::WindowFactory{});
    return document;
}

} // namespace zorv::test
