/*
 * Builds the marker lists and moves them across an edit. Construction sorts only when needed, and
 * carrying maps the existing lists into fresh ones, so objects sharing the old storage are
 * unaffected. An object built without markers holds two null pointers, which the accessors turn
 * into an empty list.
 */
#include "audio/buffer/AudioEditorMarkers.h"

#include <algorithm>

namespace zorv {

namespace {

const std::vector<int64_t>& noFrames()
{
    // The accessors return references, so the empty list must outlive the call.
    static const std::vector<int64_t> none;
    return none;
}

} // namespace

AudioEditorMarkers::AudioEditorMarkers(std::vector<int64_t> inFileOrder)
{
    if (inFileOrder.empty())
        return;
    fileOrder_ = std::make_shared<const std::vector<int64_t>>(std::move(inFileOrder));
    if (std::is_sorted(fileOrder_->begin(), fileOrder_->end())) {
        ascending_ = fileOrder_;
        return;
    }
    auto sorted = std::make_shared<std::vector<int64_t>>(*fileOrder_);
    std::sort(sorted->begin(), sorted->end());
    ascending_ = std::move(sorted);
}

AudioEditorMarkers::AudioEditorMarkers(Frames inFileOrder, Frames ascending)
    : fileOrder_(std::move(inFileOrder))
    , ascending_(std::move(ascending))
{
}

const std::vector<int64_t>& AudioEditorMarkers::inFileOrder() const
{
    return fileOrder_ ? *fileOrder_ : noFrames();
}

const std::vector<int64_t>& AudioEditorMarkers::ascending() const
{
    return ascending_ ? *ascending_ : noFrames();
}

AudioEditorMarkers AudioEditorMarkers::carried(const AudioEditorLengthChange& change, int64_t newFrameCount) const
{
    if (empty())
        return {};
    const auto mapped = [&](const std::vector<int64_t>& frames) {
        auto out = std::make_shared<std::vector<int64_t>>(frames.size());
        std::transform(frames.begin(), frames.end(), out->begin(),
                       [&](int64_t frame) { return change.map(frame, newFrameCount); });
        return out;
    };
    // Equal pointers mean one list serves both orders, and the result then shares one list too.
    // Otherwise each is mapped: removing [50, 200) turns {500, 100} into {350, 50} and {100, 500}
    // into {50, 350}.
    const bool oneList = ascending_ == fileOrder_;
    std::shared_ptr<std::vector<int64_t>> fileOrder = mapped(*fileOrder_);
    std::shared_ptr<std::vector<int64_t>> ascending = oneList ? fileOrder : mapped(*ascending_);
    if (std::is_sorted(ascending->begin(), ascending->end()))
        return {std::move(fileOrder), std::move(ascending)};
    // The mapping keeps order; should it ever not, the markers are sorted
    // again rather than left for a binary search to miss.
    return AudioEditorMarkers(*fileOrder);
}

bool AudioEditorMarkers::operator==(const AudioEditorMarkers& other) const
{
    // Shared storage, or two null pointers, settles equality without comparing frames.
    return fileOrder_ == other.fileOrder_ || inFileOrder() == other.inFileOrder();
}

} // namespace zorv
