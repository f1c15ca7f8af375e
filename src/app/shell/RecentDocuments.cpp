#include "app/shell/RecentDocuments.h"

#include "app/document/DocumentPath.h"
#include "platform/UserDefaults.h"

#include <algorithm>

namespace zorv {

RecentDocuments::RecentDocuments(platform::UserDefaults& defaults)
    : defaults_(defaults)
{
}

std::vector<std::filesystem::path> RecentDocuments::files() const
{
    std::vector<std::filesystem::path> files;
    const auto stored = defaults_.array(defaultsKey);
    if (!stored)
        return files;
    for (const auto& entry : *stored) {
        const auto* text = entry.get<std::string>();
        if (!text || text->empty() || !std::filesystem::path(*text).is_absolute())
            continue;
        const std::filesystem::path file = std::filesystem::path(*text).lexically_normal();
        if (std::find(files.begin(), files.end(), file) == files.end())
            files.push_back(file);
        if (files.size() == maxCount)
            break;
    }
    return files;
}

void RecentDocuments::note(const std::filesystem::path& given)
{
    const std::filesystem::path file = DocumentPath::absolute(given);
    std::vector<std::filesystem::path> files = this->files();
    files.erase(std::remove(files.begin(), files.end(), file), files.end());
    files.insert(files.begin(), file);
    if (files.size() > maxCount)
        files.resize(maxCount);
    platform::DefaultsValue::Array stored;
    for (const auto& entry : files)
        stored.emplace_back(entry.string());
    defaults_.set(defaultsKey, std::move(stored));
}

void RecentDocuments::clear()
{
    defaults_.set(defaultsKey, platform::DefaultsValue::Array{});
}

} // namespace zorv
