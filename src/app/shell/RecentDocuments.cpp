#include "app/shell/RecentDocuments.h"

#include "platform/files/DocumentPath.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/text/Utf8.h"

#include <algorithm>
#include <optional>

namespace zorv {

namespace {

// A file's path is kept as text; one that is not UTF-8 (a file name from an
// old archive, say) as its bytes, which a text would lose.
platform::DefaultsValue storedForm(const std::filesystem::path& file)
{
    const std::string& path = file.native();
    if (platform::isUtf8(path))
        return platform::DefaultsValue(path);
    return platform::DefaultsValue(platform::DefaultsValue::Bytes(path.begin(), path.end()));
}

std::optional<std::filesystem::path> storedPath(const platform::DefaultsValue& entry)
{
    if (const auto* text = entry.get<std::string>())
        return std::filesystem::path(*text);
    if (const auto* bytes = entry.get<platform::DefaultsValue::Bytes>())
        return std::filesystem::path(std::string(bytes->begin(), bytes->end()));
    return std::nullopt;
}

using Paths = std::vector<std::filesystem::path>;

Paths listed(const std::optional<platform::DefaultsValue>& value)
{
    Paths files;
    const auto* stored = value ? value->get<platform::DefaultsValue::Array>() : nullptr;
    if (!stored)
        return files;
    for (const auto& entry : *stored) {
        const std::optional<std::filesystem::path> given = storedPath(entry);
        if (!given || !given->is_absolute())
            continue;
        const std::filesystem::path file = DocumentPath::absolute(*given);
        if (std::find(files.begin(), files.end(), file) == files.end())
            files.push_back(file);
        if (files.size() == RecentDocuments::maxCount)
            break;
    }
    return files;
}

} // namespace

RecentDocuments::RecentDocuments(platform::UserDefaults& defaults)
    : defaults_(defaults)
{
}

Paths RecentDocuments::files() const
{
    return listed(defaults_.object(defaultsKey));
}

void RecentDocuments::note(const std::filesystem::path& given)
{
    defaults_.change(defaultsKey, platform::DefaultsChange::putFirst(storedForm(DocumentPath::absolute(given)), maxCount));
}

void RecentDocuments::clear()
{
    // What the list holds now, here or in the file (where another editor
    // may have added a file this one has not read yet): a file added after
    // this, while the change waits for the settings lock, stays.
    platform::DefaultsValue::Array shown;
    for (const auto& value : {defaults_.object(defaultsKey), defaults_.latest(defaultsKey)})
        if (const auto* entries = value ? value->get<platform::DefaultsValue::Array>() : nullptr)
            shown.insert(shown.end(), entries->begin(), entries->end());
    defaults_.change(defaultsKey, platform::DefaultsChange::removeEach(std::move(shown)));
}

} // namespace zorv
