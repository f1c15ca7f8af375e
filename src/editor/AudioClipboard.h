#pragma once

#include "audio/buffer/AudioEditorBuffer.h"
#include "platform/observation/Observation.h"

#include <cstdint>
#include <optional>

namespace zorv {

// Copied audio, one for the whole process and shared by every document: cut
// and copy fill it, paste reads it. It keeps the frames in the channel count
// and rate of the document they came from; paste converts them to its own
// document's rate. The desktop clipboard is not involved. Main thread only.
//
// The contents are observable: a view that reads them (the Paste button of
// every document window) follows each cut and copy, wherever it was made.
class AudioClipboard {
public:
    const std::optional<AudioEditorBuffer>& contents() const { return contents_.get(); }
    // Nothing copied yet, or copied audio without a single frame.
    bool isEmpty() const;
    // Every copy announces, even of equal audio: comparing samples is no cheaper.
    void set(AudioEditorBuffer audio) { contents_.set(std::move(audio)); }

    // The editor never empties the clipboard; tests start from a clean one.
    void clear() { contents_.set(std::nullopt); }

private:
    platform::Observable<std::optional<AudioEditorBuffer>, platform::Announce::onEverySet> contents_;
};

} // namespace zorv
