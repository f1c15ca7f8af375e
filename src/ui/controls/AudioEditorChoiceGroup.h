#pragma once

#include "settings/AudioEditorTheme.h"
#include "ui/buttons/EditorButton.h"
#include "ui/controls/ValueBinding.h"
#include "ui/kit/AudioEditorLayout.h"
#include "ui/kit/ObservedPaint.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace zorv::ui {

// The editor's segmented choice: abutting text segments in one rounded,
// bordered box; the segment whose option equals the bound value is drawn
// selected, and a click on a segment (the selected one too) writes its option.
// The group keeps no state but the segment being pressed: which segment is
// selected is read while painting, so the group follows the model.
class AudioEditorChoiceGroup final : public QWidget {
public:
    struct Segment {
        QString title;
        // Read each time the tooltip is about to show (it may follow shortcuts).
        std::function<QString()> tip;
    };

    // selected: the index of the selected segment, none when the bound value
    // matches no option. choose: called with the clicked segment's index.
    AudioEditorChoiceGroup(std::vector<Segment> segments, std::function<std::optional<int>()> selected,
                           std::function<void(int)> choose, std::optional<double> segmentWidth,
                           const AudioEditorTheme& theme, const AudioEditorLayout& layout, QWidget* parent = nullptr);

    int count() const { return static_cast<int>(segments_.size()); }
    // The segment's rectangle in the group's coordinates.
    QRectF segmentRect(int index) const;
    // The segment under a point, or none.
    std::optional<int> segmentAt(QPointF point) const;
    QString toolTipAt(QPointF point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    void draw(QPainter& painter, QSizeF size) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double segmentWidthAt(int index) const;
    EditorButtonLabel segmentLabel(int index) const;
    SegmentStyle segmentStyle(bool selected) const;

    std::vector<Segment> segments_;
    std::function<std::optional<int>()> selected_;
    std::function<void(int)> choose_;
    std::optional<double> fixedWidth_;
    AudioEditorTheme theme_;
    AudioEditorLayout layout_;
    std::optional<int> pressed_;
    bool pressInside_ = false;
    ObservedPaint observed_;
};

// One option of a choice group.
template <class T>
struct ChoiceOption {
    T value;
    QString title;
    std::function<QString()> tip;
};

// A choice group over options of any comparable type, bound two-way to a value.
template <class T>
AudioEditorChoiceGroup* makeChoiceGroup(std::vector<ChoiceOption<T>> options, ValueBinding<T> selection,
                                        std::optional<double> segmentWidth, const AudioEditorTheme& theme,
                                        const AudioEditorLayout& layout, QWidget* parent = nullptr)
{
    std::vector<AudioEditorChoiceGroup::Segment> segments;
    std::vector<T> values;
    for (auto& option : options) {
        segments.push_back({option.title, option.tip});
        values.push_back(option.value);
    }
    auto selected = [values, get = selection.get]() -> std::optional<int> {
        const T current = get();
        for (std::size_t i = 0; i < values.size(); ++i)
            if (values[i] == current)
                return static_cast<int>(i);
        return std::nullopt;
    };
    auto choose = [values, set = selection.set](int index) { set(values[static_cast<std::size_t>(index)]); };
    return new AudioEditorChoiceGroup(std::move(segments), std::move(selected), std::move(choose), segmentWidth, theme,
                                      layout, parent);
}

} // namespace zorv::ui
