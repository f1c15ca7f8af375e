#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace zorv {

// A failed export that was undone, all but the earlier files it moved to
// the Trash and could not put back: what() is the failure, as told without
// them; left() names each one that stays in the Trash.
class LeftInTrashError : public std::runtime_error {
public:
    struct Left {
        std::filesystem::path original; // where it was, and was to come back to
        std::filesystem::path inTrash; // where it is now
        std::error_code why; // file_exists: another file took its place
    };

    LeftInTrashError(const std::string& failure, std::vector<Left> left)
        : std::runtime_error(failure)
        , left_(std::move(left))
    {
    }

    const std::vector<Left>& left() const { return left_; }

private:
    std::vector<Left> left_;
};

} // namespace zorv
