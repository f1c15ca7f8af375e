#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace zorv {

// A short status text shown by a bar of the editor (the slicer bar's "saved"
// line), with the folder it refers to. Each notice carries a fresh identity,
// so posting the same text twice is a new notice that observers hear of.
struct AudioEditorNotice {
    // A random (version 4) UUID as its 16 bytes.
    using ID = std::array<std::uint8_t, 16>;

    std::string text;
    std::optional<std::filesystem::path> folder;
    ID id{};

    // A notice with a newly drawn identity.
    static AudioEditorNotice make(std::string text, std::optional<std::filesystem::path> folder = std::nullopt);
    static ID newID();

    friend bool operator==(const AudioEditorNotice&, const AudioEditorNotice&) = default;
};

} // namespace zorv
