#include "app/shell/RecentDocuments.h"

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
    if (const auto stored = defaults_.array(defaultsKey))
        for (const auto& entry : *stored)
            if (const auto* text = entry.get<std::string>(); text && !text->empty())
                files.emplace_back(*text);
    return files;
}

void RecentDocuments::note(const std::filesystem::path& file)
{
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
