#include "app/shell/RecentDocuments.h"

#include "app/document/DocumentPath.h"
#include "platform/UserDefaults.h"

#include <algorithm>
#include <optional>

namespace zorv {

RecentDocuments::RecentDocuments(platform::UserDefaults& defaults)
    : defaults_(defaults)
{
}

namespace {

using Paths = std::vector<std::filesystem::path>;

Paths listed(const std::optional<platform::DefaultsValue>& value)
{
    Paths files;
    const auto* stored = value ? value->get<platform::DefaultsValue::Array>() : nullptr;
    if (!stored)
        return files;
    for (const auto& entry : *stored) {
        const auto* text = entry.get<std::string>();
        if (!text || text->empty() || !std::filesystem::path(*text).is_absolute())
            continue;
        const std::filesystem::path file = std::filesystem::path(*text).lexically_normal();
        if (std::find(files.begin(), files.end(), file) == files.end())
            files.push_back(file);
        if (files.size() == RecentDocuments::maxCount)
            break;
    }
    return files;
}

} // namespace

Paths RecentDocuments::files() const
{
    return listed(defaults_.object(defaultsKey));
}

void RecentDocuments::note(const std::filesystem::path& given)
{
    defaults_.update(defaultsKey, [file = DocumentPath::absolute(given)](const auto& current) {
        Paths files = listed(current);
        files.erase(std::remove(files.begin(), files.end(), file), files.end());
        files.insert(files.begin(), file);
        if (files.size() > maxCount)
            files.resize(maxCount);
        platform::DefaultsValue::Array stored;
        for (const auto& entry : files)
            stored.emplace_back(entry.string());
        return std::optional<platform::DefaultsValue>(std::move(stored));
    });
}

void RecentDocuments::clear()
{
    defaults_.set(defaultsKey, platform::DefaultsValue::Array{});
}

} // namespace zorv
