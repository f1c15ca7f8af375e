/*
 * Binds each editor command to a test of whether it is enabled and to an action that carries it
 * out, both plain functions taking the document. Many rows pass straight through to the model; the
 * small functions here serve rows that also need the window, the file or the preferences, or that
 * must look something up first. The rows form one constexpr array, checked for gaps and order when
 * it builds, since a command is looked up by its index. Nothing here runs a row's test before its
 * action: that is up to the caller.
 */
#include "app/document/DocumentCommandTable.h"

#include "app/document/AudioDocument.h"
#include "settings/CommandRows.h"
#include "settings/PreferencesModel.h"

namespace zorv {
namespace {

using Doc = AudioDocument;

// ---- Tests ------------------------------------------------------------------

using M = AudioEditorModel;

bool always(const Doc&)
{
    return true;
}

// A test the model answers itself: the editor view's buttons ask it too.
template <bool (AudioEditorModel::*test)() const>
bool model(const Doc& d)
{
    // The member is a template argument, so each model test becomes a function of its own that
    // fits the entry's plain function pointer; a lambda capturing the member would not.
    return (d.model().*test)();
}

// Gain, normalize, reverse and time stretch ask for this range, while the fades, silence and trim
// ask for a selection.
bool hasActiveRange(const Doc& d)
{
    return d.model().activeRange().has_value();
}

bool noSheet(const Doc& d)
{
    const DocumentWindow* window = d.window();
    // Without a window there is no sheet to wait for, so the test passes.
    return !window || !window->hasAttachedSheet();
}

bool editLoopWithAudio(const Doc& d)
{
    return d.model().hasAudio() && d.model().editLoopEnabled.get();
}

bool canSave(const Doc& d)
{
    // A pending EQ is enough on its own: saveDocument asks about it before it writes, so an
    // otherwise unedited document can still have something to save.
    return d.isDocumentEdited() || d.eqPending();
}

bool canSaveAs(const Doc& d)
{
    // The contents are needed because showSaveAsPanel takes the format from them and returns at
    // once without them.
    return d.contents().has_value() && noSheet(d);
}

bool canSaveSelection(const Doc& d)
{
    return d.model().hasSelection() && canSaveAs(d);
}

bool canSaveSlices(const Doc& d)
{
    return d.model().canSaveSlices() && d.fileURL().has_value();
}

bool canRevert(const Doc& d)
{
    // Both are needed: unedited audio has nothing to go back from, and revertDocumentToSaved
    // returns at once without a file.
    return d.isDocumentEdited() && d.fileURL().has_value();
}

bool hasSliceUnderMouse(const Doc& d)
{
    return d.model().sliceUnderMouse().has_value();
}

bool canApplyLoopCrossfade(const Doc& d)
{
    // A crossfade length of 0 frames keeps the command disabled even while the loop is being
    // edited.
    return d.model().editLoopEnabled.get() && d.model().loopCrossfadeFrames() > 0;
}

bool spectralOn(const Doc& d)
{
    return d.model().spectralEnabled.get();
}

// Named here because many rows share these two tests.
constexpr auto audioPresent = model<&M::hasAudio>;
constexpr auto hasSelection = model<&M::hasSelection>;

// ---- Actions ----------------------------------------------------------------

void openPanel(Doc& d)
{
    // DocumentController::finishOpening installs this callback. It is checked first because
    // calling an empty std::function throws.
    if (d.onOpenPanel)
        d.onOpenPanel();
}

void closeWindow(Doc& d)
{
    if (DocumentWindow* window = d.window())
        window->performClose();
}

void endTextEditing(Doc& d)
{
    if (DocumentWindow* window = d.window())
        window->endTextEditing();
}

void playSliceUnderMouse(Doc& d)
{
    // Looked up again, not carried over from the test: the mouse may have left the slice by the
    // time the action runs.
    if (const auto slice = d.model().sliceUnderMouse())
        d.model().playSlice(*slice);
}

void playLoopJoint(Doc& d)
{
    AudioEditorModel& model = d.model();
    if (model.editLoopEnabled.peek() && model.onPlayJoint)
        model.onPlayJoint();
}

template <void (AudioEditorModel::*toggle)()>
void afterTextEditing(Doc& d)
{
    // Text editing ends before the toggle, so whatever ending it sets off still meets the model in
    // its old state.
    endTextEditing(d);
    (d.model().*toggle)();
}

void swapBrush(Doc& d)
{
    using Brush = AudioEditorSpectral::Brush;
    auto& brush = d.model().spectralBrush;
    // Whatever is not attenuate becomes attenuate, so two swaps in a row bring back the brush they
    // started from.
    brush.set(brush.peek() == Brush::attenuate ? Brush::accentuate : Brush::attenuate);
}

// The document is ignored: the setting lives in the shared preferences, so the command flips it
// for every window, whichever one it came from.
void flipFollowPlayhead(Doc&)
{
    PreferencesModel::shared().flipFollowPlayhead(); // written to the user defaults at once
}

using E = EditorCommand;

// One row per command, in declaration order: a missing row, or one out of
// place, fails the build (below).
constexpr auto table = std::to_array<DocumentCommandEntry>({
    // File
    {E::open, always, openPanel},
    {E::save, canSave, [](Doc& d) { d.saveDocument(); }},
    {E::saveAs, canSaveAs, [](Doc& d) { d.runSaveAsPanel(); }},
    {E::saveSelection, canSaveSelection, [](Doc& d) { d.runSaveSelectionPanel(); }},
    {E::saveSlices, canSaveSlices, [](Doc& d) { d.model().saveSlices(); }},
    {E::revert, canRevert, [](Doc& d) { d.revertDocumentToSaved(); }},
    {E::close, always, closeWindow},
    // Edit
    {E::undo, model<&M::canUndo>, [](Doc& d) { d.model().undo(); }},
    {E::redo, model<&M::canRedo>, [](Doc& d) { d.model().redo(); }},
    {E::cut, model<&M::canCut>, [](Doc& d) { d.model().cut(); }},
    {E::copy, hasSelection, [](Doc& d) { d.model().copy(); }},
    {E::paste, model<&M::canPaste>, [](Doc& d) { d.model().paste(); }},
    {E::delete_, model<&M::canCut>, [](Doc& d) { d.model().delete_(); }},
    {E::selectAll, audioPresent, [](Doc& d) { d.model().selectAll(false); }},
    {E::selectNone, hasSelection, [](Doc& d) { d.model().selectNone(); }},
    // Transport
    {E::playStop, audioPresent, [](Doc& d) { d.togglePlayback(); }},
    {E::loop, audioPresent, [](Doc& d) { d.model().toggleLoop(); }},
    {E::playSliceUnderMouse, hasSliceUnderMouse, playSliceUnderMouse},
    {E::goToStart, audioPresent, [](Doc& d) { d.model().moveCursor(0); }},
    {E::goToEnd, audioPresent, [](Doc& d) { d.model().moveCursor(d.model().frameCount()); }},
    // Audio
    {E::gain, hasActiveRange, [](Doc& d) { d.model().openGainDialog(); }},
    {E::normalize, hasActiveRange, [](Doc& d) { d.model().openNormalizeDialog(); }},
    {E::fadeIn, hasSelection, [](Doc& d) { d.model().fadeIn(); }},
    {E::fadeOut, hasSelection, [](Doc& d) { d.model().fadeOut(); }},
    {E::silence, hasSelection, [](Doc& d) { d.model().silence(); }},
    {E::reverse, hasActiveRange, [](Doc& d) { d.model().reverse(); }},
    {E::trim, hasSelection, [](Doc& d) { d.model().trim(); }},
    {E::mono, model<&M::canConvertToMono>, [](Doc& d) { d.model().openMonoDialog(); }},
    {E::stereo, model<&M::canConvertToStereo>, [](Doc& d) { d.model().convertToStereo(); }},
    {E::timeStretch, hasActiveRange, [](Doc& d) { d.model().openStretchDialog(); }},
    // View
    {E::zoomIn, model<&M::canZoomIn>, [](Doc& d) { d.model().zoomIn(); }},
    {E::zoomOut, model<&M::canZoomOut>, [](Doc& d) { d.model().zoomOut(); }},
    {E::zoomFit, audioPresent, [](Doc& d) { d.model().zoomToFit(); }},
    {E::zoomSelection, hasSelection, [](Doc& d) { d.model().zoomToSelection(); }},
    {E::verticalZoomIn, model<&M::canVerticalZoomIn>, [](Doc& d) { d.model().verticalZoomIn(); }},
    {E::verticalZoomOut, model<&M::canVerticalZoomOut>, [](Doc& d) { d.model().verticalZoomOut(); }},
    {E::verticalZoomReset, model<&M::canResetVerticalZoom>, [](Doc& d) { d.model().verticalZoomDb.set(0); }},
    {E::toggleTimeUnit, audioPresent, [](Doc& d) { d.model().toggleTimeUnit(); }},
    {E::followPlayhead, always, flipFollowPlayhead},
    {E::slicer, audioPresent, afterTextEditing<&M::toggleSlicer>},
    {E::eq, audioPresent, [](Doc& d) { d.model().toggleEq(); }},
    // Loop
    {E::editLoop, audioPresent, afterTextEditing<&M::toggleEditLoop>},
    {E::findLoop, editLoopWithAudio, [](Doc& d) { d.model().findLoop(); }},
    {E::playLoopJoint, editLoopWithAudio, playLoopJoint},
    {E::applyLoopCrossfade, canApplyLoopCrossfade, [](Doc& d) { d.model().applyLoopCrossfade(); }},
    // Spectral
    {E::spectral, audioPresent, afterTextEditing<&M::toggleSpectral>},
    {E::spectralSwapBrush, spectralOn, swapBrush},
    {E::spectralClear, model<&M::canClearSpectrum>, [](Doc& d) { d.model().setSpectrum(0); }},
    {E::spectralReset, model<&M::canResetSpectrum>, [](Doc& d) { d.model().setSpectrum(1); }},
});

// std::to_array takes its length from the rows, so a forgotten row gives a shorter array, not an
// empty entry at its end.
static_assert(CommandRows::oneRowPerCommand(table), "DocumentCommandTable.cpp, table: a command has no row");
// DocumentCommandTable::entry trusts the position alone. Undo stands at 7 and redo at 8, counting
// from 0; with the two rows swapped, asking for undo would run redo.
static_assert(CommandRows::inDeclarationOrder(table),
    "DocumentCommandTable.cpp, table: a row stands away from its command's place in the declaration");

} // namespace

// The table is static, so the reference stays good for the whole run. The return type also fixes
// the length: it binds only to an array of exactly EditorCommand::count entries.
const std::array<DocumentCommandEntry, EditorCommand::count>& DocumentCommandTable::entries()
{
    return table;
}

} // namespace zorv
