#pragma once

// What the body's view tests share: a model over settings of its own with
// generated audio, and the standard theme's colours.

#include "editor/AudioEditorModel.h"
#include "platform/defaults/UserDefaults.h"
#include "settings/AudioEditorTheme.h"
#include "ui/kit/ViewKit.h"

#include <QColor>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace zorv::test {

class BodyModel {
public:
    BodyModel()
        : defaults_(std::make_unique<platform::UserDefaults>(std::filesystem::path(dir_.path().toStdString()) /
                                                             "defaults.json"))
        , model_(std::make_unique<AudioEditorModel>(*defaults_))
    {
    }

    AudioEditorModel& operator*() { return *model_; }
    AudioEditorModel* operator->() { return model_.get(); }

    // Silence of `frames` frames in `channels` channels at `rate`.
    void loadSilence(int64_t frames, int64_t channels = 1, int64_t rate = 1000, std::vector<int64_t> markers = {},
                     std::optional<FrameRange> selection = std::nullopt, int64_t cursor = 0)
    {
        SampleVector samples(static_cast<std::size_t>(frames * channels));
        std::fill(samples.begin(), samples.end(), 0.0f);
        model_->load(AudioEditorBuffer(std::move(samples), channels, rate), std::move(markers), std::nullopt,
                     selection, cursor);
    }

private:
    QTemporaryDir dir_;
    std::unique_ptr<platform::UserDefaults> defaults_;
    std::unique_ptr<AudioEditorModel> model_;
};

inline const AudioEditorTheme& theme()
{
    return AudioEditorTheme::standard();
}

inline QColor themed(AudioEditorThemeColor key, double opacity = 1.0)
{
    return ui::themeColor(theme(), key, opacity);
}

// The colour `over` composited onto the opaque `under`.
inline QColor over(QColor top, QColor under)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(static_cast<float>(top.redF() * a + under.redF() * (1 - a)),
                            static_cast<float>(top.greenF() * a + under.greenF() * (1 - a)),
                            static_cast<float>(top.blueF() * a + under.blueF() * (1 - a)));
}

// Colours equal within `tolerance` per 8-bit channel (blending rounds).
inline bool near(QColor a, QColor b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace zorv::test

namespace zorv::test {

inline QColor opaque(AudioEditorThemeColor key)
{
    return ui::opaqueThemeColor(theme(), key);
}

} // namespace zorv::test
