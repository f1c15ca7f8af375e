#pragma once

#include "settings/AudioEditorTheme.h"

#include <QColor>
#include <QSizeF>
#include <QWidget>

class QPainter;

namespace zorv::ui {

// A theme shown in its own colours as a miniature editor window: a tool bar
// strip, a wave area with a selection, a waveform dying away to the right and
// a cursor, and a ruler strip; rounded and outlined.
class ThemeSwatch final : public QWidget {
public:
    static constexpr QSizeF size{56, 29};
    static constexpr double toolBarHeight = 7;
    static constexpr double waveHeight = 18;
    static constexpr double rulerHeight = 4;
    static constexpr double selectionLeft = 16;
    static constexpr double selectionWidth = 18;
    static constexpr double cursorLeft = 34;
    static constexpr double cornerRadius = 3;

    explicit ThemeSwatch(AudioEditorTheme theme, QWidget* parent = nullptr);

    const AudioEditorTheme& theme() const { return theme_; }

    // Half the length of the waveform's stroke at x (0 … 55) of the wave
    // area: 7 |sin 0.7x| (1 − x/70).
    static double strokeAmplitude(int x);

    // Paints the swatch of `theme` with its top-left corner at the origin,
    // outlined in `border`.
    static void paint(QPainter& painter, const AudioEditorTheme& theme, const QColor& border);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AudioEditorTheme theme_;
};

} // namespace zorv::ui
