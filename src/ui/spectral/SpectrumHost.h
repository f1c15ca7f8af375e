#pragma once

#include "dsp/spectral/AudioEditorSpectralAnalysis.h"
#include "dsp/spectral/AudioEditorSpectralMask.h"
#include "settings/AudioEditorTheme.h"
#include "ui/kit/ObservedPaint.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

namespace zorv {
class AudioEditorModel;
}

namespace zorv::ui {

// The spectral-mode content of the wave area: the spectrogram of the current
// spectral state with its mask, or, until that state's analysis has arrived,
// the placeholder (opaque "wave_bg" with "Analyzing…" in the middle). The
// image is rebuilt only when the analysis or mask object, the spectral
// revision, the visible window or the size changes. Takes no pointer input.
class SpectrumHost : public QWidget {
public:
    SpectrumHost(const AudioEditorModel& model, const AudioEditorTheme& theme, QWidget* parent = nullptr);

    void setTheme(const AudioEditorTheme& theme);

    static constexpr const char* placeholderText = "Analyzing…";

    // For tests.
    int64_t rebuildCount() const { return rebuilds_; }
    bool showsPlaceholder() const { return placeholder_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What the image was built from; shared pointers keep the objects alive,
    // so an identity can never be taken over by a new object.
    struct Key {
        std::shared_ptr<const AudioEditorSpectral::Analysis> analysis;
        std::shared_ptr<const AudioEditorSpectral::Mask> mask;
        int64_t revision = 0;
        double start = 0.0;
        double length = 0.0;
        QSize size;
        bool operator==(const Key&) const = default;
    };

    void paintPlaceholder(QPainter& painter);
    std::optional<Key> currentKey(int64_t& columnFrames) const;

    const AudioEditorModel& model_;
    AudioEditorTheme theme_;
    ObservedPaint observed_{this};
    std::optional<Key> key_;
    QImage image_;
    int64_t rebuilds_ = 0;
    bool placeholder_ = true;
};

} // namespace zorv::ui
