#pragma once

#include "audio/buffer/AudioEditorLengthChange.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zorv {

// The file's marker frames in file order (the order they are saved in), with
// the same frames in ascending order beside them, where a view finds the
// markers of a range by binary search instead of visiting every one. Both
// lists are immutable and shared: a copy (an undo step, a save) copies two
// pointers, never the frames. When the file order is already ascending, as
// it usually is, the two lists are one.
class AudioEditorMarkers {
public:
    AudioEditorMarkers() = default;
    // Sorts a copy of the frames only when they are not ascending already.
    explicit AudioEditorMarkers(std::vector<int64_t> inFileOrder);

    const std::vector<int64_t>& inFileOrder() const;
    const std::vector<int64_t>& ascending() const;
    std::size_t size() const { return inFileOrder().size(); }
    bool empty() const { return inFileOrder().empty(); }

    // Every marker mapped through `change` into 0 ... newFrameCount, keeping
    // file order, count and duplicates. The mapping never reorders frames, so
    // the ascending list is mapped too rather than sorted again.
    AudioEditorMarkers carried(const AudioEditorLengthChange& change, int64_t newFrameCount) const;

    // Whether both hold the very same lists (a copy, not an equal value).
    bool sharesStorageWith(const AudioEditorMarkers& other) const { return fileOrder_ == other.fileOrder_; }

    // Equal when the frames in file order are.
    bool operator==(const AudioEditorMarkers& other) const;

private:
    using Frames = std::shared_ptr<const std::vector<int64_t>>;
    AudioEditorMarkers(Frames inFileOrder, Frames ascending);

    Frames fileOrder_;
    Frames ascending_;
};

} // namespace zorv
