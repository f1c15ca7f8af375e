/*
 * Paints the drop window's content by hand and keeps it in step with two observed values, the drag
 * state and the current theme. track() reads both, starts the animation when the drag state has
 * changed and asks for a repaint; the animation moves amount_ between 0 and 1, and paintContents
 * derives the colours of frame, symbol and text from it. The button is a real child widget, so
 * paintContents leaves room for it and resizeEvent puts it there; both work from frameRect() and
 * stackHeight() and have to agree.
 */
#include "app/shell/DropRootView.h"

#include "app/shell/DocumentRootView.h"
#include "app/shell/DropWindowState.h"
#include "settings/AudioEditorTheme.h"
#include "settings/ThemeStore.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>

#include <array>

namespace zorv {
namespace {

constexpr double stackSpacing = 14;
constexpr double iconHeight = 40;
constexpr double titleSize = 20;
constexpr double formatsSize = 12;
constexpr double buttonTextSize = 13;
constexpr double buttonHeight = 28;
constexpr double buttonPadding = 16;
// Added to stackSpacing above the button: the gap there is 14 + 6 = 20 pixels.
constexpr double buttonTopSpace = 6;
constexpr double frameRadius = 12;
constexpr double frameBorder = 2;

const QString titleText = QStringLiteral("Drop an audio file here");
const QString formatsText = QStringLiteral("WAV, AIFF, FLAC, CAF, MP3");
const QString openText = QStringLiteral("Open…");

QFont fontOf(double pixels, QFont::Weight weight)
{
    QFont font;
    font.setPixelSize(static_cast<int>(pixels));
    font.setWeight(weight);
    return font;
}

// A negative alpha, the default, keeps the opacity the theme's colour has; zero or more replaces
// it.
QColor themeColor(const AudioEditorTheme& theme, AudioEditorThemeColor key, double alpha = -1)
{
    QColor color = AudioEditorTheme::color(theme.rgba(key));
    if (alpha >= 0)
        color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// Blends each channel, alpha included, in a straight line: a channel going from 0.2 to 0.8 stands
// at 0.5 when amount is 0.5.
QColor mixed(const QColor& from, const QColor& to, double amount)
{
    const auto mix = [amount](float a, float b) { return a + static_cast<float>(amount) * (b - a); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

// The theme's tool-bar button look, as the top bar of the editor has it.
class OpenButton final : public QAbstractButton {
public:
    explicit OpenButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(openText);
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::NoFocus);
        // Measured in the font paintEvent draws with, then rounded up: a text 41.3 wide gives 41.3
        // + 32 = 73.3, so 74 pixels. Changing one font without the other would spoil the padding.
        const QFontMetricsF metrics(fontOf(buttonTextSize, QFont::DemiBold));
        setFixedSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(openText) + 2 * buttonPadding)),
                     static_cast<int>(buttonHeight));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AudioEditorTheme theme = ThemeStore::shared().currentTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side puts the one-pixel outline on pixel centres, inside the
        // widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(themeColor(theme, AudioEditorThemeColor::topbarButtonBorder), 1));
        painter.setBrush(themeColor(theme, AudioEditorThemeColor::topbarButtonBg));
        painter.drawRoundedRect(box, theme.buttonRadius, theme.buttonRadius);
        painter.setFont(fontOf(buttonTextSize, QFont::DemiBold));
        painter.setPen(themeColor(theme, AudioEditorThemeColor::topbarButtonText));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// A waveform symbol: rounded bars of varied heights.
void drawWaveformSymbol(QPainter& painter, QPointF centre, const QColor& color)
{
    static constexpr std::array<double, 9> heights{0.3, 0.6, 1.0, 0.7, 0.45, 0.85, 0.55, 0.35, 0.2};
    constexpr double barWidth = 3.5;
    constexpr double gap = 3.0;
    // Nine bars have eight gaps between them: 9 × 3.5 + 8 × 3 = 55.5 wide.
    const double total = heights.size() * barWidth + (heights.size() - 1) * gap;
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (std::size_t i = 0; i < heights.size(); ++i) {
        const double height = iconHeight * heights[i];
        const double x = centre.x() - total / 2 + static_cast<double>(i) * (barWidth + gap);
        painter.drawRoundedRect(QRectF(x, centre.y() - height / 2, barWidth, height), barWidth / 2, barWidth / 2);
    }
}

double lineHeight(double pixels, QFont::Weight weight)
{
    return QFontMetricsF(fontOf(pixels, weight)).height();
}

// Symbol, title, formats line and button with the three gaps between them: 116 pixels plus two
// line heights. A row added to the painting has to be counted here too, or the stack is off centre
// and the button misplaced.
double stackHeight()
{
    return iconHeight + lineHeight(titleSize, QFont::DemiBold) + lineHeight(formatsSize, QFont::Normal)
        + buttonTopSpace + buttonHeight + 3 * stackSpacing;
}

} // namespace

DropRootView::DropRootView(DropWindowState& state, std::function<void()> open, QWidget* parent)
    : QWidget(parent)
    , state_(state)
{
    auto* button = new OpenButton(this);
    button->setToolTip(DocumentRootView::help()(QStringLiteral("Choose a file"), "open"));
    connect(button, &QAbstractButton::clicked, this, [open = std::move(open)] {
        if (open)
            open();
    });
    openButton_ = button;

    animation_.setDuration(animationMs);
    animation_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        amount_ = value.toDouble();
        update();
    });
    // Comes last, since it can start the animation set up above.
    track();
}

QRectF DropRootView::frameRect(const QSizeF& size)
{
    // Leaves 24 at the left, right and bottom and 40 at the top: a 1000 × 600 view gives 952 × 536
    // at (24, 40).
    return QRectF(24, 40, size.width() - 48, size.height() - 64);
}

void DropRootView::track()
{
    bool targeted = false;
    // What the first function reads is what gets observed, which is why the theme is read there
    // and its value dropped. A change queues another track(), which reads the new values and
    // registers again. Being queued, it runs from the event loop, not inside the code that made
    // the change, and Qt drops it if the view is gone by then.
    observation_ = platform::withObservationTracking(
        [&] {
            targeted = state_.targeted.get();
            (void)ThemeStore::shared().currentTheme();
        },
        [this] { QMetaObject::invokeMethod(this, [this] { track(); }, Qt::QueuedConnection); });
    // A theme change comes through here too and must not restart the animation.
    if (targeted != shownTargeted_) {
        shownTargeted_ = targeted;
        animation_.stop();
        // Starting from the amount on screen avoids a jump when a drag leaves early: at 0.4 it
        // runs from 0.4 back to 0.
        animation_.setStartValue(amount_);
        animation_.setEndValue(targeted ? 1.0 : 0.0);
        animation_.start();
    }
    update();
}

void DropRootView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintContents(painter, ThemeStore::shared().currentTheme());
}

void DropRootView::paintContents(QPainter& painter, const AudioEditorTheme& theme)
{
    const QColor accent = themeColor(theme, AudioEditorThemeColor::accentBg);
    const QColor rulerText = themeColor(theme, AudioEditorThemeColor::rulerText);
    painter.fillRect(rect(), themeColor(theme, AudioEditorThemeColor::waveBg, 1.0));

    const QRectF frame = frameRect(size());
    // A pen paints half its width on either side of its path, so the path lies 1 pixel inside the
    // frame, and its corner radius is 11 instead of 12.
    const QRectF border = frame.adjusted(frameBorder / 2, frameBorder / 2, -frameBorder / 2, -frameBorder / 2);
    QColor tint = accent;
    tint.setAlphaF(static_cast<float>(0.08 * amount_));
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(frame, frameRadius, frameRadius);

    painter.setBrush(Qt::NoBrush);
    QColor idle = rulerText;
    // The dashes fade out while the solid line fades in on the same path: at amount 0.5 their
    // alphas are 0.175 and 0.5.
    idle.setAlphaF(static_cast<float>(0.35 * (1.0 - amount_)));
    QPen dashed(idle, frameBorder, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    // Qt counts dash lengths in pen widths: 4 and 3 widths of 2 make 8 pixels drawn and 6 left
    // out.
    dashed.setDashPattern({8 / frameBorder, 6 / frameBorder});
    painter.setPen(dashed);
    painter.drawRoundedRect(border, frameRadius - frameBorder / 2, frameRadius - frameBorder / 2);
    QColor solid = accent;
    solid.setAlphaF(static_cast<float>(amount_));
    painter.setPen(QPen(solid, frameBorder, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawRoundedRect(border, frameRadius - frameBorder / 2, frameRadius - frameBorder / 2);

    const QColor foreground = mixed(rulerText, accent, amount_);
    double y = frame.center().y() - stackHeight() / 2;
    drawWaveformSymbol(painter, QPointF(frame.center().x(), y + iconHeight / 2), foreground);
    y += iconHeight + stackSpacing;

    const double titleHeight = lineHeight(titleSize, QFont::DemiBold);
    painter.setFont(fontOf(titleSize, QFont::DemiBold));
    painter.setPen(foreground);
    painter.drawText(QRectF(frame.left(), y, frame.width(), titleHeight), Qt::AlignCenter, titleText);
    y += titleHeight + stackSpacing;

    const double formatsHeight = lineHeight(formatsSize, QFont::Normal);
    QColor faded = foreground;
    faded.setAlphaF(foreground.alphaF() * 0.7f);
    painter.setFont(fontOf(formatsSize, QFont::Normal));
    painter.setPen(faded);
    painter.drawText(QRectF(frame.left(), y, frame.width(), formatsHeight), Qt::AlignCenter, formatsText);
}

void DropRootView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The button closes the stack, centred below the two lines of text.
    const QRectF frame = frameRect(size());
    // With a stack 160 high centred at 300, the button spans 352 to 380, and the painted formats
    // line ends at 332, 20 above it.
    const double top = frame.center().y() + stackHeight() / 2 - buttonHeight;
    openButton_->move(static_cast<int>(std::lround(frame.center().x() - openButton_->width() / 2.0)),
                      static_cast<int>(std::lround(top)));
}

} // namespace zorv
