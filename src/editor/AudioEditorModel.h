#pragma once

#include "audio/buffer/AudioEditorBuffer.h"
#include "audio/buffer/AudioEditorLengthChange.h"
#include "audio/buffer/AudioEditorMarkers.h"
#include "audio/buffer/AudioEditorMonoSource.h"
#include "audio/buffer/AudioEditorPeaks.h"
#include "audio/buffer/AudioEditorPlayhead.h"
#include "audio/buffer/AudioEditorTimeUnit.h"
#include "audio/buffer/FrameRange.h"
#include "dsp/loop/AudioEditorLoopFinder.h"
#include "dsp/slicer/AudioEditorSlicer.h"
#include "dsp/spectral/AudioEditorSpectral.h"
#include "dsp/eq/EqSettings.h"
#include "editor/AudioClipboard.h"
#include "editor/AudioEditorModelPointerMode.h"
#include "editor/AudioEditorModelSnapshot.h"
#include "editor/AudioEditorNotice.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/observation/Observation.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

// The editor model of one open document: the audio and its peaks, versions,
// markers, cursor, selection, view, value dialogs, slicer, loop editing,
// spectral editing, playback flags, undo history and gesture bookkeeping.
//
// What a view shows is an Observable member: reading it inside an observation
// scope makes the view repaint when it really changes. Members a control
// writes directly are written through their Observable's set(), which runs the
// model's effect for that field (storing a setting, re-detecting slices, ...).
// Members that only the model writes are public for reading; change them
// through the model's operations. Bookkeeping no view shows is plain.
//
// The model's operations are split over files by idea: State (construction,
// load, slice detection), Settings (the persisted "audio_editor_" keys),
// Commit (installing new audio), Undo (snapshots, history, selection steps),
// Viewport and Spectral. Main thread only.
class AudioEditorModel final {
public:
    enum class Dialog { gain, normalize, mono, timeStretch };
    enum class StretchMode { clean, s950 };
    using SliceEdge = AudioEditorSliceEdge;
    using Snapshot = AudioEditorModelSnapshot;
    using PointerMode = AudioEditorPointerMode::Mode;

    // The loop points when a loop-point or joint drag began (for its undo step).
    struct LoopPress {
        std::optional<FrameRange> old;
    };
    struct PressSnapshot {
        int64_t cursor = 0;
        std::optional<FrameRange> selection;
    };
    struct LoopFound {
        std::vector<AudioEditorLoopFinder::Proposal> proposals;
        int64_t generation = 0;
        bool zeroCrossing = false;
    };
    struct SliceEnergy {
        int64_t generation = 0;
        AudioEditorSlicer::Energy energy;
    };
    struct Point {
        double x = 0.0;
        double y = 0.0;
        friend bool operator==(const Point&, const Point&) = default;
    };
    struct RulerDrag {
        double anchorFrame = 0.0;
        double startZoom = 1.0;
        Point start;
        bool moved = false;
    };
    struct WaveHover {
        double x = 0.0;
        double width = 0.0;
    };
    // The visible window in fractional frames.
    struct Viewport {
        double start = 0.0;
        double length = 1.0;
        // The x of a frame in a wave area `width` points wide, unrounded.
        double x(double frame, double width) const { return (frame - start) / length * width; }
        // The frame at x, unrounded; a width under one point counts as one.
        double frame(double x, double width) const { return start + x / std::max(1.0, width) * length; }
        // Appends the x of each end of `range` that lies within 0 ... width, lower first.
        void appendVisibleEdges(FrameRange range, double width, std::vector<double>& xs) const
        {
            for (const int64_t end : {range.lower, range.upper}) {
                const double ex = x(static_cast<double>(end), width);
                if (0.0 <= ex && ex <= width)
                    xs.push_back(ex);
            }
        }
    };

    // Copied audio, shared by every document of the process (main thread only).
    inline static AudioClipboard clipboard;
    // The loop crossfade lengths in milliseconds that loopCrossfadeStep indexes.
    static constexpr std::array<int64_t, 24> loopCrossfadeSteps = {
        0, 1, 2, 3, 5, 7, 10, 15, 20, 30, 40, 50, 70, 100, 150, 200, 300, 400, 500, 700, 1000, 1500, 2000, 3000};

    // The undo history's limits.
    static constexpr std::size_t maxUndoSteps = 200;
    static constexpr int64_t defaultMaxUndoBytes = int64_t{1} << 30;

    // Reads the persisted editor settings from `defaults`, which the model
    // keeps for writing them back. Notifies nobody, calls no callback.
    explicit AudioEditorModel(platform::UserDefaults& defaults = platform::UserDefaults::standard());
    AudioEditorModel(const AudioEditorModel&) = delete;
    AudioEditorModel& operator=(const AudioEditorModel&) = delete;
    ~AudioEditorModel();

    // --- The audio and its versions --------------------------------------
    // Announces every install of other samples without comparing them (see setBuffer).
    platform::Observable<AudioEditorBuffer, platform::Announce::onEverySet> buffer;
    // Derived from buffer and shared with the views; every install announces.
    platform::Observable<std::shared_ptr<const AudioEditorPeaks>, platform::Announce::onEverySet> peaks{
        std::make_shared<const AudioEditorPeaks>()};
    // Grows with every installed buffer; caches and background results are keyed on it.
    platform::Observable<int64_t> generation{0};
    // The audible content and loop; the document is edited while it differs from the saved one.
    platform::Observable<int64_t> contentVersion{0};
    // In file order, with an ascending copy for the views; shared, never copied.
    platform::Observable<AudioEditorMarkers> markerFrames;
    platform::Observable<int64_t> cursorFrame{0};
    // Effect: a present selection is copied into lastSelection.
    platform::Observable<std::optional<FrameRange>> selection;
    platform::Observable<std::optional<FrameRange>> lastSelection;
    platform::Observable<std::vector<AudioEditorPlayhead>> playheads;
    platform::Observable<std::optional<float>> maxLevel;
    platform::Observable<double> zoom{1.0};
    platform::Observable<double> centerFrame{0.0};

    // --- Value dialogs ---------------------------------------------------
    platform::Observable<std::optional<Dialog>> dialog;
    platform::Observable<AudioEditorMonoSource> monoSource{AudioEditorMonoSource::mix};
    platform::Observable<double> gainDb{0.0};
    platform::Observable<double> normalizeDb{0.0};
    platform::Observable<std::string> dialogText;
    platform::Observable<bool> dialogTypedAhead{false};
    platform::Observable<StretchMode> stretchMode{StretchMode::clean};
    platform::Observable<int64_t> stretchTimePercent{100};
    platform::Observable<int64_t> stretchCycle{1000};
    platform::Observable<int64_t> stretchSemitones{0};
    platform::Observable<int64_t> stretchCents{0};
    platform::Observable<AudioEditorTimeUnit> timeUnit{AudioEditorTimeUnit::seconds};

    // --- Slicing ---------------------------------------------------------
    platform::Observable<bool> slicerEnabled{false};
    platform::Observable<std::vector<FrameRange>> slices;
    platform::Observable<AudioEditorSlicer::Mode> sliceMode{AudioEditorSlicer::Mode::transients};
    platform::Observable<int64_t> sliceDivisions{16};
    platform::Observable<int64_t> sliceGridOffset{0};
    platform::Observable<int64_t> sliceGridLengthPercent{100};
    platform::Observable<int64_t> sliceThresholdDb{-30};
    platform::Observable<int64_t> sliceMinSilenceMs{50};
    platform::Observable<int64_t> sliceSensitivity{50};
    platform::Observable<int64_t> sliceTransientPreRollMs{5};
    platform::Observable<int64_t> sliceTailDb{-50};
    platform::Observable<int64_t> sliceTransientLengthPercent{100};
    platform::Observable<int64_t> sliceFadeInSamples{0};
    platform::Observable<int64_t> sliceFadeOutSamples{0};
    platform::Observable<std::string> slicesName;
    platform::Observable<std::optional<AudioEditorNotice>> slicerNotice;
    std::function<void(const std::vector<FrameRange>&, const std::string&)> onSaveSlices;

    // --- Loop editing ----------------------------------------------------
    platform::Observable<bool> editLoopEnabled{false};
    platform::Observable<std::optional<FrameRange>> loopPoints;
    platform::Observable<bool> canStoreLoop{true};
    // Effect: a change calls onLoopPointsChanged.
    platform::Observable<int64_t> loopCrossfadeStep{0};
    // Effect: every assignment stores the setting and calls onLoopPointsChanged.
    platform::Observable<bool> loopCrossfadeEqualPower{false};
    platform::Observable<double> jointHalfSeconds{0.01};
    platform::Observable<bool> loopZeroCrossing{false};
    platform::Observable<bool> loopAnalyzing{false};
    platform::Observable<std::optional<std::string>> loopFindNotice;
    platform::Observable<std::optional<LoopFound>, platform::Announce::onEverySet> loopFound;
    std::function<void(bool)> onEditLoopChanged;
    std::function<void()> onLoopPointsChanged;
    std::function<void()> onPlayJoint;

    // --- Spectral editing ------------------------------------------------
    platform::Observable<bool> spectralEnabled{false};
    platform::Observable<std::optional<AudioEditorSpectral::State>, platform::Announce::onEverySet> spectral;
    platform::Observable<int64_t> spectralRevision{0};
    platform::Observable<std::shared_ptr<const AudioEditorSpectral::Analysis>, platform::Announce::onEverySet>
        spectralAnalysis;
    bool spectralAnalyzing = false;
    std::shared_ptr<AudioEditorSpectral::Stroke> spectralStroke;
    std::optional<AudioEditorBuffer> spectralPreview;
    double spectralPreviewTime = 0.0;
    double spectralPreviewInterval = 0.04;
    bool spectralPreviewScheduled = false;
    std::function<void(const AudioEditorBuffer&)> onSpectralPreview;
    platform::Observable<std::optional<Point>> spectralBrushPoint;
    platform::Observable<AudioEditorSpectral::Brush> spectralBrush{AudioEditorSpectral::Brush::attenuate};
    platform::Observable<int64_t> spectralBrushSize{40};
    platform::Observable<int64_t> spectralIntensity{50};

    // --- Playback flags and the document's callbacks ---------------------
    platform::Observable<bool> loopEnabled{false};
    std::function<void(bool)> onLoopChanged;
    platform::Observable<bool> eqEnabled{false};
    std::function<void(bool)> onEqChanged;
    platform::Observable<bool> previewPlaying{false};
    std::function<void(bool)> onPreviewChanged;
    std::function<void(const AudioEditorBuffer&, const AudioEditorLengthChange&)> onAudioChanged;
    std::function<void()> onWavePlaced;
    std::function<void(FrameRange, bool)> onPlayRange;

    // --- Undo history (oldest first) -------------------------------------
    platform::Observable<std::vector<Snapshot>, platform::Announce::onEverySet> undoStack;
    platform::Observable<std::vector<Snapshot>, platform::Announce::onEverySet> redoStack;

    // --- Gestures and view bookkeeping -----------------------------------
    const std::optional<PointerMode>& pointerMode() const { return pointerMode_; }
    // Also sets resizingEdge: true exactly for a selection-end drag.
    void setPointerMode(std::optional<PointerMode> mode);
    platform::Observable<bool> resizingEdge{false};
    std::optional<PressSnapshot> pressSnapshot;
    std::optional<std::vector<FrameRange>> pressSlices;
    std::optional<LoopPress> pressLoop;
    // Written by the editor view only.
    std::optional<RulerDrag> rulerDrag;
    std::optional<double> magnifyStartZoom;
    std::optional<WaveHover> waveHover;
    platform::Observable<int64_t> verticalZoomDb{0};

    // The energy cache of the transient detector, keyed on its generation.
    std::optional<SliceEnergy> sliceEnergy;

    // --- State (AudioEditorModelState.cpp) -------------------------------
    // Installs freshly read audio and resets the editing state: fresh history
    // at version 0, markers, loop, selection and cursor clamped to the audio,
    // zoom 1 centred, no dialog or gesture, slices and spectral state rebuilt.
    // Keeps the three modes. Calls no callback but onLoopPointsChanged when
    // the crossfade step was not 0.
    void load(AudioEditorBuffer buffer, std::vector<int64_t> markers, std::optional<FrameRange> loop,
              std::optional<FrameRange> selection, int64_t cursor);
    // Replaces slices with a fresh detection for the current mode and settings.
    void detectSlices();
    // The buffer's frame count.
    int64_t frameCount() const { return buffer.get().frameCount(); }
    int64_t nextVersion() const { return nextVersion_; }

    // --- Settings (AudioEditorModelSettings.cpp) -------------------------
    // The readers of the persisted settings. storedDb: a finite stored number,
    // clamped; anything else the default. storedInt: a stored whole number, or
    // a text of an optional sign and decimal digits, clamped; anything else
    // the default. storedDivisions: a stored division choice, else 16.
    static double storedDb(const platform::UserDefaults& defaults, std::string_view key, double fallback,
                           double lower, double upper);
    static int64_t storedInt(const platform::UserDefaults& defaults, std::string_view key, int64_t fallback,
                             int64_t lower, int64_t upper);
    static int64_t storedDivisions(const platform::UserDefaults& defaults);
    platform::UserDefaults& defaults() const { return defaults_; }
    // Written when a value dialog is confirmed (they have no effect of their own).
    void storeGainDb();
    void storeNormalizeDb();
    void storeMonoSource();

    // --- Commit (AudioEditorModelCommit.cpp) -----------------------------
    // The one path of every sample edit: records the undo step with the audio,
    // carries markers and loop through the change, takes a new version,
    // installs the buffer, installs `newSpectral` (when given), re-detects the
    // slices and brings the spectral state up to date.
    void commit(AudioEditorBuffer newBuffer, int64_t cursor, std::optional<FrameRange> newSelection,
                const AudioEditorLengthChange& change,
                std::optional<AudioEditorSpectral::State> newSpectral = std::nullopt);
    // Installs audio with a cursor and selection (clamped) and tells the document.
    void apply(AudioEditorBuffer newBuffer, int64_t cursor, std::optional<FrameRange> newSelection,
               const AudioEditorLengthChange& change);
    // Stores the buffer, rebuilds the peaks, takes a new generation, clears
    // the held level and lowers the zoom to the new limit.
    void setBuffer(AudioEditorBuffer newBuffer);

    // --- Undo and selection steps (AudioEditorModelUndo.cpp) -------------
    Snapshot currentSnapshot(bool withBuffer) const;
    // A snapshot of the light state, without audio and spectral state.
    Snapshot lightSnapshot() const;
    void push(Snapshot snapshot);
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    void restore(const Snapshot& snapshot);
    void select(FrameRange range);
    void selectAll(bool fit);
    void selectNone();
    void moveCursor(int64_t frame);
    void toggleLoop();
    // A loop change as one undo step: pushes the light state with the loop
    // points as they were, takes a new version and reports the loop.
    void recordLoopStep(std::optional<FrameRange> previousLoop);
    // Sets the loop points as one such step; nothing when they are unchanged.
    void setLoop(FrameRange loop);
    // The undo history's byte limit; tests lower it to exercise the rule.
    int64_t maxUndoBytes = defaultMaxUndoBytes;

    // --- Viewport (AudioEditorModelViewport.cpp) -------------------------
    Viewport viewport() const;
    // max(1, frames / 16) with frames at least 1.
    double zoomLimit() const;
    void clampCenter();
    int64_t frameIndex(double x, double width) const;
    void setZoom(double newZoom, double anchorFrame);
    void setZoom(double newZoom, double keepFrame, double x, double width);
    double zoomAnchor() const;
    void zoomIn();
    void zoomOut();
    bool canZoomIn() const;
    bool canZoomOut() const;
    void zoomToFit();
    void zoomToSelection();
    void pan(double points, double width);
    // verticalZoomDb steps by 3 dB between these.
    static constexpr int64_t minVerticalZoomDb = -12;
    static constexpr int64_t maxVerticalZoomDb = 36;
    void verticalZoomIn();
    void verticalZoomOut();
    // Zooming in or out needs samples; the reset only a zoom other than 0.
    bool canVerticalZoomIn() const;
    bool canVerticalZoomOut() const;
    bool canResetVerticalZoom() const;
    void toggleTimeUnit();
    void reveal(double frame);
    // The selection when the frame under x lies inside it.
    std::optional<FrameRange> selectionAt(double x, double width) const;
    // The markers the views draw: markerFrames, then the loop's start and end
    // (shownLoopPoints). Views take them from those two rather than from this
    // list, which copies every marker.
    std::vector<int64_t> shownMarkerFrames() const;
    // The loop points while they are drawn as markers: neither loop-edit nor
    // slice mode is on.
    std::optional<FrameRange> shownLoopPoints() const;

    // --- Spectral state (AudioEditorModelSpectral.cpp) -------------------
    void syncSpectral();
    void analyzeSpectral();

    // --- Edit commands (AudioEditorModelCommands.cpp) --------------------
    // Each command that changes samples is one undoable commit; a command
    // whose precondition fails does nothing. The can… and has… tests below
    // are what the menus and the editor view's buttons enable them by.
    // The buffer holds at least one sample.
    bool hasAudio() const;
    bool hasSelection() const;
    // The selection when there is one, else the whole audio; nothing without samples.
    std::optional<FrameRange> activeRange() const;
    // A selection shorter than the whole audio (cutting everything is refused).
    bool canCut() const;
    void cut();
    void copy();
    void paste();
    // Samples of its own and copied audio of at least one frame.
    bool canPaste() const;
    // Removes the selection; the clipboard is untouched. ("delete" is a keyword.)
    void delete_();
    void fadeIn();
    void fadeOut();
    void silence();
    void reverse();
    void trim();
    void convertToStereo();
    // Two channels or more.
    bool canConvertToMono() const;
    // One channel with samples.
    bool canConvertToStereo() const;
    void applyEq(const EqSettings& settings);
    void toggleEq();

    // --- Value dialogs (AudioEditorModelDialogs.cpp) ---------------------
    void openGainDialog();
    void openNormalizeDialog();
    void openMonoDialog();
    void openStretchDialog();
    // Applies the open dialog as one undoable edit and closes it; beeps and
    // keeps it open when its value text is not a finished value in range.
    void confirmDialog();
    // Steps the open dialog's value; the caller chooses the sign and size.
    void nudgeDialog(int64_t step);
    // Types into (or, with deleteLast, deletes from) the gain or normalize
    // value text; a key that would make the text invalid beeps instead.
    void typeAhead(std::string_view typed, bool deleteLast = false);
    // Whether a dB text may stand in the value field while it is being typed:
    // an optional sign, at most two integer digits, optionally "." or "," and
    // at most two decimals; once it ends in a digit, a value in lower ... upper.
    static bool isValidDbText(std::string_view text, double lower, double upper);
    // The cycle stretch's cycle length detected from the active range.
    void autoStretchCycle();

    // --- Slices (AudioEditorModelSlices.cpp) -----------------------------
    // The slice under view position x (points, in a wave area `width` wide):
    // the slice of a grabbed boundary first, else the slice holding the frame.
    std::optional<int64_t> slice(double x, double width) const;
    // The slice boundary within 6 points of x, the pointer's side preferred.
    std::optional<SliceEdge> sliceEdge(double x, double width) const;
    // The view positions of every visible slice boundary, in slice order.
    std::vector<double> sliceEdgeXs(double width) const;
    // The slice under the hovered point, for the play-slice command.
    std::optional<int64_t> sliceUnderMouse() const;
    // Adds a slice (clamped to the audio), cutting back the slices it overlaps.
    void addSlice(FrameRange range);
    void removeSlice(int64_t index);
    // Asks the document to play the slice once.
    void playSlice(int64_t index);
    // Moves one boundary within its neighbours, keeping at least one frame;
    // records no step (the gesture records one when it ends).
    void moveSliceEdge(SliceEdge edge, int64_t frame);
    // A change of the slices as one undo step without audio or new version.
    void recordSlicesStep(std::vector<FrameRange> previousSlices);
    bool canSaveSlices() const;
    // Hands the slices and the trimmed name to the document.
    void saveSlices();

    // --- Editing modes (AudioEditorModelModes.cpp) -----------------------
    // Slice, loop-edit and spectral mode exclude each other: switching one on
    // switches the others off through their own switches.
    void toggleSlicer();
    void toggleEditLoop();
    void toggleSpectral();
    bool canClearSpectrum() const;
    bool canResetSpectrum() const;
    // In spectral mode, sets every mask gain to `gain` (0 clears, 1 resets)
    // and renders it into the whole file as one undoable edit.
    void setSpectrum(float gain);

    // --- Spectral commit (AudioEditorModelSpectralCommit.cpp) ------------
    // Renders `mask` over `columns` of the spectral state into `base` (the
    // model's buffer when none; unchanged when no columns) and commits it with
    // the state carrying the new mask. Nothing without a spectral state.
    void applySpectral(std::shared_ptr<AudioEditorSpectral::Mask> mask,
                       std::optional<AudioEditorSpectral::ColumnRange> columns,
                       std::optional<AudioEditorBuffer> base = std::nullopt);

    // --- Loop editing (AudioEditorModelLoop.cpp) -------------------------
    // The text a loop search that found nothing leaves in loopFindNotice.
    static constexpr std::string_view noLoopFoundNotice = "No loop found: the sound is too short or too quiet";
    // A rectangle in wave-area points (origin at the top left).
    struct Rect {
        double x = 0.0;
        double y = 0.0;
        double width = 0.0;
        double height = 0.0;
        // Minimum edges inside, maximum edges outside.
        bool contains(double px, double py) const { return x <= px && px < x + width && y <= py && py < y + height; }
        friend bool operator==(const Rect&, const Rect&) = default;
    };
    // What "Select loop" selects at a click.
    struct LoopSelectionTarget {
        FrameRange range;
        bool afterEnd = false;
        friend bool operator==(const LoopSelectionTarget&, const LoopSelectionTarget&) = default;
    };
    // The loop shown and edited: the loop points, else the whole buffer;
    // nothing for a buffer without samples.
    std::optional<FrameRange> shownLoop() const;
    // The crossfade length in frames, held to the audio before the loop start
    // and to the loop length; and whether that cut the chosen length short.
    int64_t loopCrossfadeFrames() const;
    bool loopCrossfadeLimited() const;
    // The cached search result while it belongs to this audio and zero-crossing setting.
    std::vector<AudioEditorLoopFinder::Proposal> loopCandidates() const;
    std::optional<std::size_t> loopCandidateIndex() const;
    // Shows the next cached candidate, or searches on a copy in the background.
    void findLoop();
    // The main-queue end of a search over the audio of `searchedGeneration`.
    void finishLoopSearch(std::vector<AudioEditorLoopFinder::Proposal> proposals, int64_t searchedGeneration,
                          bool searchedZeroCrossing);
    void stepLoopCandidate(int64_t by);
    // Moves the loop start or end by frames, or by zero crossings when those are on.
    void nudgeLoop(bool start, int64_t by);
    // A drag of a loop side in the joint view; the release records one undo step.
    void jointPointerDown(double x, double width);
    void jointPointerDragged(double x, double width);
    void jointPointerUp();
    void zoomJoint(double factor);
    // Blends the audio before the loop start into the loop's last frames, one undoable edit.
    void applyLoopCrossfade();
    // The loop boundary a press grabs (true = start), by its tab when y is given, else by distance.
    std::optional<bool> loopEdge(double x, std::optional<double> y, double width) const;
    std::vector<Rect> loopTabZones(double width) const;
    std::vector<double> loopEdgeXs(double width) const;
    std::optional<LoopSelectionTarget> loopSelectionTarget(double x, double width) const;
    // Moves one boundary of the shown loop (clamped, at least one frame long)
    // and reports it; records no undo step (the gesture's release does).
    void moveLoopEdge(bool start, int64_t frame);

    // --- Waveform gestures (AudioEditorModelGestures.cpp) ----------------
    // A primary press on the waveform: grabs a loop edge, a slice edge or a
    // selection end, or places the cursor; `extend` stretches the selection.
    void wavePointerDown(double x, std::optional<double> y, double width, bool extend);
    void wavePointerDragged(double x, double width);
    // Records the gesture's undo steps and ends it.
    void wavePointerUp();
    // Puts back what the gesture changed and ends it without an undo step.
    void wavePointerCancelled();
    // Ends a gesture still held when a command comes: a waveform or joint
    // drag as its release ends it (what it moved is in place; its undo steps
    // are recorded), a brush stroke cancelled (its audio would be rendered
    // over the audio before the command). Later moves and the release then
    // do nothing. Every undo step (push), undo, redo and mode switch runs it
    // first, and loading drops the gesture; true when one was open.
    bool endGesture();
    // The x of the selection's ends that lie within 0 ... width, lower first.
    std::vector<double> selectionEdgeXs(double width) const;

    // --- Spectral painting (AudioEditorModelPainting.cpp) ----------------
    // The mask the view draws: the stroke's working mask, else the state's.
    std::shared_ptr<const AudioEditorSpectral::Mask> spectralMask() const;
    // Starts a brush stroke; false when the press is not for painting.
    // `opposite` paints with the other brush (a secondary-button press).
    bool spectralPointerDown(Point at, double width, double height, bool opposite);
    void spectralPaint(Point to, double width, double height);
    // Commits the stroke as one undoable edit (nothing when nothing was painted).
    void spectralPointerUp();
    void spectralPointerCancelled();
    // Drops a stroke in progress without committing it, and its preview,
    // handing playback the document audio again when a preview had been
    // given out. Spectral mode going off runs it.
    void cancelSpectralStroke();
    // Renders the columns painted since the last preview while playing, at
    // most once per spectralPreviewInterval; later ones wait for one delayed call.
    void updateSpectralPreview();
    // Seconds on a monotonic clock; tests replace it to drive the preview throttle.
    std::function<double()> uptime;
    // Whether the key that hands a press to the waveform (Alt) is held; the view installs it.
    std::function<bool()> alternateKeyHeld;

private:
    void installStateEffects();
    void installSettingEffects();
    void readSettings();
    void writeSetting(std::string_view key, platform::DefaultsValue value);
    void undoOrRedo(bool isUndo);
    // Ends the waveform or joint gesture and records its undo steps; true
    // when it was a cursor or selection gesture.
    bool recordPointerGesture();

    // --- Spectral painting (AudioEditorModelPainting.cpp) ----------------
    double now() const;

    // Edit commands (AudioEditorModelCommands.cpp).
    std::optional<FrameRange> cutRange() const;
    void removeFrames(FrameRange range);

    platform::UserDefaults& defaults_;
    int64_t nextVersion_ = 1;
    std::optional<PointerMode> pointerMode_;
    // Background work holds this weakly and drops its result once the model is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace zorv
