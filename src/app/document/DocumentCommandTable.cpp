#include "app/document/DocumentCommandTable.h"

#include "app/document/AudioDocument.h"
#include "settings/PreferencesModel.h"

namespace zorv {
namespace {

using Doc = AudioDocument;

// ---- Tests ------------------------------------------------------------------

bool always(const Doc&)
{
    return true;
}

bool audioPresent(const Doc& d)
{
    return !d.model().buffer.get().isEmpty();
}

bool hasSelection(const Doc& d)
{
    return d.model().selection.get().has_value();
}

bool hasActiveRange(const Doc& d)
{
    return d.model().activeRange().has_value();
}

bool canCut(const Doc& d)
{
    return d.model().canCut();
}

bool noSheet(const Doc& d)
{
    const DocumentWindow* window = d.window();
    return !window || !window->hasAttachedSheet();
}

bool editLoopWithAudio(const Doc& d)
{
    return audioPresent(d) && d.model().editLoopEnabled.get();
}

bool canSave(const Doc& d)
{
    return d.isDocumentEdited() || d.eqPending();
}

bool canSaveAs(const Doc& d)
{
    return d.contents().has_value() && noSheet(d);
}

bool canSaveSelection(const Doc& d)
{
    return hasSelection(d) && canSaveAs(d);
}

bool canSaveSlices(const Doc& d)
{
    return d.model().canSaveSlices() && d.fileURL().has_value();
}

bool canRevert(const Doc& d)
{
    return d.isDocumentEdited() && d.fileURL().has_value();
}

bool canUndo(const Doc& d)
{
    return !d.model().undoStack.get().empty();
}

bool canRedo(const Doc& d)
{
    return !d.model().redoStack.get().empty();
}

bool canPaste(const Doc& d)
{
    const auto& copied = AudioEditorModel::clipboard.contents();
    return audioPresent(d) && copied && copied->sampleCount() > 0;
}

bool hasSliceUnderMouse(const Doc& d)
{
    return d.model().sliceUnderMouse().has_value();
}

bool canMakeMono(const Doc& d)
{
    return d.model().buffer.get().channels >= 2;
}

bool canMakeStereo(const Doc& d)
{
    return audioPresent(d) && d.model().buffer.get().channels == 1;
}

bool canZoomIn(const Doc& d)
{
    return d.model().canZoomIn();
}

bool canZoomOut(const Doc& d)
{
    return d.model().zoom.get() > 1;
}

bool canZoomInVertically(const Doc& d)
{
    return audioPresent(d) && d.model().verticalZoomDb.get() < 36;
}

bool canZoomOutVertically(const Doc& d)
{
    return audioPresent(d) && d.model().verticalZoomDb.get() > -12;
}

bool canResetVerticalZoom(const Doc& d)
{
    return d.model().verticalZoomDb.get() != 0;
}

bool canApplyLoopCrossfade(const Doc& d)
{
    return d.model().editLoopEnabled.get() && d.model().loopCrossfadeFrames() > 0;
}

bool spectralOn(const Doc& d)
{
    return d.model().spectralEnabled.get();
}

// ---- Actions ----------------------------------------------------------------

void openPanel(Doc& d)
{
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
    endTextEditing(d);
    (d.model().*toggle)();
}

void swapBrush(Doc& d)
{
    using Brush = AudioEditorSpectral::Brush;
    auto& brush = d.model().spectralBrush;
    brush.set(brush.peek() == Brush::attenuate ? Brush::accentuate : Brush::attenuate);
}

void flipFollowPlayhead(Doc&)
{
    auto& follow = PreferencesModel::shared().followPlayhead;
    follow.set(!follow.peek()); // written to the user defaults at once
}

using E = EditorCommand;
using M = AudioEditorModel;

const std::array<DocumentCommandEntry, EditorCommand::count> table{{
    // File
    {E::open, always, openPanel},
    {E::save, canSave, [](Doc& d) { d.saveDocument(); }},
    {E::saveAs, canSaveAs, [](Doc& d) { d.runSaveAsPanel(); }},
    {E::saveSelection, canSaveSelection, [](Doc& d) { d.runSaveSelectionPanel(); }},
    {E::saveSlices, canSaveSlices, [](Doc& d) { d.model().saveSlices(); }},
    {E::revert, canRevert, [](Doc& d) { d.revertDocumentToSaved(); }},
    {E::close, always, closeWindow},
    // Edit
    {E::undo, canUndo, [](Doc& d) { d.model().undo(); }},
    {E::redo, canRedo, [](Doc& d) { d.model().redo(); }},
    {E::cut, canCut, [](Doc& d) { d.model().cut(); }},
    {E::copy, hasSelection, [](Doc& d) { d.model().copy(); }},
    {E::paste, canPaste, [](Doc& d) { d.model().paste(); }},
    {E::delete_, canCut, [](Doc& d) { d.model().delete_(); }},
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
    {E::mono, canMakeMono, [](Doc& d) { d.model().openMonoDialog(); }},
    {E::stereo, canMakeStereo, [](Doc& d) { d.model().convertToStereo(); }},
    {E::timeStretch, hasActiveRange, [](Doc& d) { d.model().openStretchDialog(); }},
    // View
    {E::zoomIn, canZoomIn, [](Doc& d) { d.model().setZoom(d.model().zoom.peek() * 2, d.model().zoomAnchor()); }},
    {E::zoomOut, canZoomOut, [](Doc& d) { d.model().setZoom(d.model().zoom.peek() * 0.5, d.model().zoomAnchor()); }},
    {E::zoomFit, audioPresent, [](Doc& d) { d.model().zoomToFit(); }},
    {E::zoomSelection, hasSelection, [](Doc& d) { d.model().zoomToSelection(); }},
    {E::verticalZoomIn, canZoomInVertically, [](Doc& d) { d.model().verticalZoomIn(); }},
    {E::verticalZoomOut, canZoomOutVertically, [](Doc& d) { d.model().verticalZoomOut(); }},
    {E::verticalZoomReset, canResetVerticalZoom, [](Doc& d) { d.model().verticalZoomDb.set(0); }},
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
    {E::spectralClear, [](const Doc& d) { return d.model().canClearSpectrum(); }, [](Doc& d) { d.model().setSpectrum(0); }},
    {E::spectralReset, [](const Doc& d) { return d.model().canResetSpectrum(); }, [](Doc& d) { d.model().setSpectrum(1); }},
}};

} // namespace

const std::array<DocumentCommandEntry, EditorCommand::count>& DocumentCommandTable::entries()
{
    return table;
}

} // namespace zorv
