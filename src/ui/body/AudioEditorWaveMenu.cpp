/*
 * Builds the wave area's context menu from what the model reports under x when the menu is asked
 * for. Items for a clicked selection come first, followed by the items of the loop or slice at the
 * spot. The actions hold the model by reference and their range or index by value, so they can run
 * against a state that has changed since; several therefore look at the model again before acting.
 */
#include "ui/body/AudioEditorWaveMenu.h"

#include "editor/AudioEditorModel.h"
#include "settings/ShortcutStore.h"
#include "ui/body/AudioEditorMenuItem.h"

#include <QMenu>

namespace zorv::ui {

namespace {

QList<QAction*> loopItems(AudioEditorModel& model, const AudioEditorModel::LoopSelectionTarget& target,
                          QObject* parent)
{
    QList<QAction*> items;
    const QString title = target.afterEnd ? QStringLiteral("Select after loop end") : QStringLiteral("Select loop");
    // Copied out because the action outlives the target, which the caller keeps only while the
    // items are made.
    const FrameRange range = target.range;
    items.append(new AudioEditorMenuItem(title, [&model, range] { model.select(range); }, parent));
    if (model.loopPoints.peek()) {
        items.append(new AudioEditorMenuItem(QStringLiteral("Remove loop markers"), [&model] {
            // The loop may have gone while the menu was open.
            const std::optional<FrameRange> old = model.loopPoints.peek();
            if (!old)
                return;
            // The old range is read before the loop is cleared, because recordLoopStep needs it
            // and the model no longer has it afterwards.
            model.loopPoints.set(std::nullopt);
            model.recordLoopStep(old);
        }, parent));
    }
    return items;
}

QList<QAction*> sliceItems(AudioEditorModel& model, int64_t index, QObject* parent)
{
    auto* play = new AudioEditorMenuItem(QStringLiteral("Play slice"), [&model, index] { model.playSlice(index); },
                                         parent);
    if (const auto shortcut = ShortcutStore::shared().shortcut(EditorCommand::playSliceUnderMouse)) {
        play->setShortcut(shortcut->keySequence());
        // Shown in the menu only: the application's key router runs commands.
        play->setShortcutContext(Qt::WidgetShortcut);
    }
    auto* select = new AudioEditorMenuItem(QStringLiteral("Select slice"), [&model, index] {
        // The index dates from when the menu was built, so it is checked against the slices of the
        // moment: with 3 slices left, index 3 selects nothing.
        const auto& slices = model.slices.peek();
        if (index >= 0 && index < static_cast<int64_t>(slices.size()))
            model.select(slices[static_cast<std::size_t>(index)]);
    }, parent);
    auto* remove = new AudioEditorMenuItem(QStringLiteral("Remove slice"), [&model, index] {
        model.removeSlice(index);
    }, parent);
    return {play, select, remove};
}

} // namespace

QList<QAction*> spotMenuItems(AudioEditorModel& model, double x, double width, QObject* parent)
{
    // A loop target wins over a slice: where both lie under x, only the loop items are offered.
    if (const auto target = model.loopSelectionTarget(x, width))
        return loopItems(model, *target, parent);
    if (const auto index = model.slice(x, width))
        return sliceItems(model, *index, parent);
    return {};
}

std::unique_ptr<QMenu> waveMenu(AudioEditorModel& model, double x, double width)
{
    auto menu = std::make_unique<QMenu>();
    QList<QAction*> items;
    if (const auto selection = model.selectionAt(x, width)) {
        const FrameRange range = *selection;
        if (model.slicerEnabled.peek()) {
            items.append(new AudioEditorMenuItem(QStringLiteral("Add slice"), [&model, range] {
                model.addSlice(range);
            }, menu.get()));
        } else {
            items.append(new AudioEditorMenuItem(QStringLiteral("Set loop markers here"), [&model, range] {
                // Clamped when the action runs, against the buffer of that moment. If no range
                // comes back, both the loop and the notice stay as they are.
                const auto clamped = model.buffer.peek().clampedRange(range);
                if (!clamped)
                    return;
                model.loopFindNotice.set(std::nullopt);
                model.setLoop(*clamped);
            }, menu.get()));
        }
    }
    const QList<QAction*> spot = spotMenuItems(model, x, width, menu.get());
    // The separator is made only between two non-empty groups, so the menu never begins or ends
    // with one.
    if (!items.isEmpty() && !spot.isEmpty()) {
        auto* separator = new QAction(menu.get());
        separator->setSeparator(true);
        items.append(separator);
    }
    items.append(spot);
    if (items.isEmpty())
        return nullptr;
    // addActions does not take ownership. The actions live as long as the menu because each was
    // created with it as parent.
    menu->addActions(items);
    return menu;
}

} // namespace zorv::ui
