/*
 * Paints the spectrogram from a cached image that is valid for one key. Each paint gathers a fresh
 * key from the model: without one the cache is dropped and the placeholder drawn, with a different
 * one the image is built again, and with an equal one the old image is reused.
 */
#include "ui/spectral/SpectrumHost.h"

#include "ui/kit/ViewKit.h"
#include "ui/spectral/SpectrogramImage.h"

#include "editor/AudioEditorModel.h"

#include <QPainter>

#include <cmath>

namespace zorv::ui {

SpectrumHost::SpectrumHost(const AudioEditorModel& model, const AudioEditorTheme& theme, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , theme_(theme)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SpectrumHost::setTheme(const AudioEditorTheme& theme)
{
    // Only the placeholder uses the theme, so the cached image stays valid and a repaint is
    // enough.
    theme_ = theme;
    update();
}

std::optional<SpectrumHost::Key> SpectrumHost::currentKey(int64_t& columnFrames) const
{
    const AudioEditorModel::Viewport view = model_.viewport();
    const auto& state = model_.spectral.get();
    if (!state)
        return std::nullopt;
    std::shared_ptr<const AudioEditorSpectral::Mask> mask = model_.spectralMask();
    if (!mask)
        return std::nullopt;
    const auto& analysis = model_.spectralAnalysis.get();
    // An analysis of an older state is never drawn.
    if (!analysis || analysis->stateID() != state->id)
        return std::nullopt;
    // Set only when a key is returned; on the earlier exits the caller's value is left alone.
    columnFrames = state->geometry.columnFrames;
    const QSize area(static_cast<int>(std::ceil(width())), static_cast<int>(std::ceil(height())));
    return Key{analysis, std::move(mask), model_.spectralRevision.get(), view.start, view.length, area};
}

void SpectrumHost::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    prepareCanvas(painter);
    // The model has to be read inside the run for the observation to notice those reads.
    observed_.run([&] {
        int64_t columnFrames = 1;
        std::optional<Key> key = currentKey(columnFrames);
        placeholder_ = !key;
        if (!key) {
            // Lets go of the analysis and mask as well. An empty key equals no filled one, so the
            // next key always leads to a rebuild.
            key_.reset();
            image_ = QImage();
            paintPlaceholder(painter);
            return;
        }
        if (key_ != key) {
            // The build reads the objects through the new key, so the key is moved into key_ only
            // afterwards; moved earlier, its pointers would be empty here.
            image_ = SpectrogramImage{*key->analysis, *key->mask, columnFrames, key->start, key->length}.build(
                QSizeF(size()));
            key_ = std::move(key);
            ++rebuilds_;
        }
        SpectrogramImage::paint(painter, QSizeF(size()), image_);
    });
}

void SpectrumHost::paintPlaceholder(QPainter& painter)
{
    const QRectF area(QPointF(0, 0), QSizeF(size()));
    // Opaque whatever the theme says, so the waveform never shows through.
    painter.fillRect(area, opaqueThemeColor(theme_, AudioEditorThemeColor::waveBg));
    drawTextCentred(painter, area, QString::fromUtf8(placeholderText), ui::font(11, FontWeight::medium),
                    themeColor(theme_, AudioEditorThemeColor::infoText));
}

} // namespace zorv::ui
