/*
 * Derives the title, type identifier and extension of a save format, fixes typed names to match
 * it, and picks the format to start with. The identifier and extension depend on the container
 * alone, so formats that differ only in bit depth share them. remember() stores a format's id
 * under defaultsKey, and preselected() turns it back into a format through withID() when the
 * file's own format matches no entry.
 */
#include "app/saving/SaveAsFormat.h"

#include "audio/file/ReadableAudioExtensions.h"
#include "platform/defaults/UserDefaults.h"

#include <algorithm>

namespace zorv::SaveAsFormat {

using Container = AudioSaveFormat::Container;

const std::array<AudioSaveFormat, 7>& all()
{
    return AudioSaveFormat::all();
}

std::string title(const AudioSaveFormat& format)
{
    std::string name(AudioSaveFormat::rawValue(format.container));
    for (char& c : name)
        c = static_cast<char>(c - 'a' + 'A');
    return name + " " + std::to_string(format.bits) + "-bit" + (format.float_ ? " float" : "");
}

std::string_view typeIdentifier(const AudioSaveFormat& format)
{
    switch (format.container) {
    case Container::wav:
        return "com.microsoft.waveform-audio";
    case Container::aiff:
        return "public.aiff-audio";
    case Container::flac:
        return "org.xiph.flac";
    }
    return {};
}

std::string_view fileExtension(const AudioSaveFormat& format)
{
    switch (format.container) {
    case Container::wav:
        return "wav";
    case Container::aiff:
        return "aif";
    case Container::flac:
        return "flac";
    }
    return {};
}

namespace {

// The other spelling the format's file type is known by.
std::string_view alternativeExtension(const AudioSaveFormat& format)
{
    switch (format.container) {
    case Container::wav:
        return "wave";
    case Container::aiff:
        return "aiff";
    case Container::flac:
        return {};
    }
    return {};
}

} // namespace

std::string nameWithExtension(const std::string& name, const AudioSaveFormat& format)
{
    const std::string extension(fileExtension(format));
    // The extension is the part after the last dot of the last component,
    // when that dot does not start it (".flac" alone is a hidden name).
    const size_t start = name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1;
    const size_t dot = name.rfind('.');
    // Catches an empty name (0 >= 0) and a path ending in a slash: "music/" has start 6 and size
    // 6. The test below can then rely on at least one character after the last slash.
    if (start >= name.size())
        return name; // no file name to name
    // A dot at or before `start` belongs to a folder or a hidden name: "/v1.2/take" has its dot at
    // 3 and start at 6, so it gains ".wav" whole. A trailing dot is used as it is, "take." giving
    // "take.wav". Without a dot, npos + 1 wraps to 0, which never equals the size here, so the dot
    // is added.
    if (dot == std::string::npos || dot <= start || dot + 1 == name.size())
        return (dot + 1 == name.size() ? name : name + ".") + extension;
    const std::string current = ReadableAudioExtensions::lowercased(name.substr(dot + 1));
    const std::string_view alternative = alternativeExtension(format);
    if (current == extension || (!alternative.empty() && current == alternative))
        return name;
    if (ReadableAudioExtensions::contains(current))
        return name.substr(0, dot + 1) + extension;
    return name + "." + extension;
}

std::vector<std::string_view> writableTypes()
{
    std::vector<std::string_view> types;
    for (const AudioSaveFormat& format : all()) {
        // The views point at string literals, so they stay valid after the call.
        const std::string_view type = typeIdentifier(format);
        if (std::find(types.begin(), types.end(), type) == types.end())
            types.push_back(type);
    }
    return types;
}

std::optional<AudioSaveFormat> withID(std::string_view id)
{
    return AudioSaveFormat::withID(id);
}

AudioSaveFormat preselected(const std::optional<AudioFileFormat>& fileFormat, const platform::UserDefaults& defaults)
{
    if (fileFormat) {
        for (const AudioSaveFormat& format : all()) {
            if (format.matches(*fileFormat))
                return format;
        }
    }
    if (const auto stored = defaults.string(defaultsKey)) {
        // A stored id that withID() does not know is passed over, and the default below applies.
        if (const auto remembered = withID(*stored))
            return *remembered;
    }
    // Chosen by position: reordering all() would change this default.
    return all()[1];
}

void remember(const AudioSaveFormat& format, platform::UserDefaults& defaults)
{
    defaults.set(defaultsKey, format.id());
}

} // namespace zorv::SaveAsFormat
