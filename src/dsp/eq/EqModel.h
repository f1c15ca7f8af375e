#pragma once

#include "dsp/eq/EqAnalyzer.h"
#include "dsp/eq/EqKnobID.h"
#include "dsp/eq/EqSettings.h"
#include "platform/observation/Observation.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace zorv {

// The observable state behind one document's equaliser panel: the settings
// being edited (heard live while the equaliser is on), the response graph's
// display state, the panel's spectrum analyser and the callbacks through
// which the panel reports to its document.
//
// Settings change only through set(), which holds every value to its range
// and tells the document; an edit that changes nothing (a knob dragged past
// its end) reaches neither the observers nor the document. Main thread only.
class EqModel final {
public:
    EqModel() = default;
    EqModel(const EqModel&) = delete;
    EqModel& operator=(const EqModel&) = delete;

    // The settings being edited (observed when read).
    const EqSettings& settings() const { return settings_.get(); }

    // The path every change of the settings takes: clamps a copy
    // (EqSettings::clamped), and when it differs from the current settings
    // stores it and calls onSettingsChanged with it.
    void set(const EqSettings& settings);

    // Flips the switch of node -2 (high cut), -1 (low cut) or 0 ... 3 (a
    // band), numbered as in EqKnobID, through set(). Node -3, the output gain,
    // has no switch: nothing happens, as for a band the settings do not hold.
    void toggle(int64_t node);

    // The settings are the initial ones, every field of every band included.
    bool isDefault() const;

    // Steps dbRange through EqGrid::dbRanges, from the last back to the
    // first; a range not in the list becomes 20.
    void cycleDbRange();

    // The spectrum analyser the panel draws behind the curve.
    EqAnalyzer& analyzer() { return analyzer_; }
    const EqAnalyzer& analyzer() const { return analyzer_; }

    // Half the height of the response graph, in dB.
    platform::Observable<double> dbRange{20};
    // The rate the response curves are drawn for; the file's rate once loaded.
    platform::Observable<double> sampleRate{48000};
    // The node being dragged or edited, for highlighting.
    platform::Observable<std::optional<int64_t>> activeNode;
    // Grows after each update of the analyser, so the graph redraws.
    platform::Observable<int64_t> analyzerRevision{0};

    // Installed by the document: every change of the settings, the panel's
    // apply button and its close button.
    std::function<void(const EqSettings&)> onSettingsChanged;
    std::function<void()> onApply;
    std::function<void()> onClose;

private:
    platform::Observable<EqSettings> settings_;
    EqAnalyzer analyzer_;
};

} // namespace zorv
