#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zorv {

// The unit positions are shown in. It has no stored text of its own: the
// application's time-unit preference keeps its own strings.
class AudioEditorTimeUnit {
public:
    enum Value { seconds, samples };

    constexpr AudioEditorTimeUnit(Value value)
        : value_(value)
    {
    }
    constexpr operator Value() const { return value_; }

    // The text of a frame position in this unit: "1235" in samples;
    // "1.500 s" below a minute and "1:01.500" from a minute on in seconds
    // (minutes are not folded into hours). A sample rate below 1 counts as 1.
    std::string format(double frames, int64_t sampleRate) const;

private:
    Value value_;
};

} // namespace zorv

template <>
struct std::hash<zorv::AudioEditorTimeUnit> {
    std::size_t operator()(zorv::AudioEditorTimeUnit unit) const noexcept
    {
        return std::hash<int>{}(static_cast<int>(unit));
    }
};
