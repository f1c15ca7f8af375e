#pragma once

#include "editor/AudioEditorNotice.h"
#include "settings/AudioEditorTheme.h"
#include "ui/kit/AudioEditorLayout.h"
#include "ui/kit/ObservedPaint.h"

#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace zorv {
class AudioEditorModel;
}

namespace zorv::ui {

// The slicer bar's status at its right end: the number of slices ("1 slice",
// "2 slices"), or the notice the document posts after saving slices. A notice
// with a folder is a button that reveals that folder. A notice clears itself
// six seconds after it was posted, but only if the model still holds that
// same notice (same identity); a new notice restarts the six seconds. Hiding
// the status meanwhile does not stop the clear.
class AudioEditorSlicerStatus final : public QWidget {
public:
    using RevealFolder = std::function<void(const std::filesystem::path&)>;
    // Runs fn on the main thread after the given delay (platform::after by default).
    using Schedule = std::function<void(double seconds, std::function<void()> fn)>;

    static constexpr double noticeSeconds = 6.0;

    AudioEditorSlicerStatus(AudioEditorModel& model, const AudioEditorTheme& theme, const AudioEditorLayout& layout,
                            QWidget* parent = nullptr);
    ~AudioEditorSlicerStatus() override;

    // The workspace call behind a click on a notice with a folder.
    void setRevealFolder(RevealFolder reveal);
    // Where the six-second clear is scheduled (tests drive their own timer).
    void setSchedule(Schedule schedule);

    // What the status shows now: the count text, or the notice's text.
    const QString& text() const { return text_; }
    bool showsNotice() const { return notice_.has_value(); }
    bool showsFolderArrow() const { return notice_ && notice_->folder.has_value(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    void draw(QPainter& painter, QSizeF size) const;

    // The count text: "1 slice", else the count and " slices".
    static QString countText(std::size_t slices);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();
    void followNotice();
    void startDismissal(const AudioEditorNotice::ID& id);
    QFont textFont() const;

    AudioEditorModel& model_;
    AudioEditorTheme theme_;
    AudioEditorLayout layout_;
    RevealFolder reveal_;
    Schedule schedule_;
    QString text_;
    std::optional<AudioEditorNotice> notice_;
    // The pending clear: the notice it is for, and a token whose loss cancels it.
    std::optional<AudioEditorNotice::ID> dismissalFor_;
    std::shared_ptr<int> dismissalToken_;
    bool pressed_ = false;
    ObservedRefresh refresh_;
};

} // namespace zorv::ui
