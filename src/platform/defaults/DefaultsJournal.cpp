/*
 * Keeps setting changes in files of their own beside the settings file and finds them again later.
 * write stores a batch under a fresh name from journalName, list picks out the names that
 * isJournalName accepts, and read turns one file back into changes, all or none. Names are both
 * built and parsed here, so a change to their form must be made on both sides.
 */
#include "platform/defaults/DefaultsJournal.h"

#include "platform/defaults/DefaultsFile.h"
#include "platform/defaults/DefaultsJson.h"
#include "platform/files/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <system_error>

#include <unistd.h>

namespace zorv::platform::DefaultsJournal {

namespace {

namespace fs = std::filesystem;

std::string prefix(const fs::path& settings)
{
    return settings.filename().string() + ".pending-";
}

// One or more decimal digits, then what follows them.
std::string_view afterDigits(std::string_view text)
{
    const std::size_t digits = std::min(text.find_first_not_of("0123456789"), text.size());
    return digits == 0 ? std::string_view("\x01") : text.substr(digits);
}

// Whether a name is exactly a journal's: the prefix, then three numbers
// joined by "-". Anything else (a journal set aside, a person's file) is not.
bool isJournalName(std::string_view name, std::string_view start)
{
    if (!name.starts_with(start))
        return false;
    std::string_view rest = name.substr(start.size());
    // For "5-12-1" the rest goes from "-12-1" to "-1" to empty, which is accepted; "5-12" fails
    // for want of the second "-".
    for (int number = 0; number < 3; ++number) {
        rest = afterDigits(rest);
        if (number < 2) {
            if (!rest.starts_with('-'))
                return false;
            rest.remove_prefix(1);
        }
    }
    return rest.empty();
}

// A new journal's name: the time fixed to twenty digits, so names sort as
// the journals were made.
std::string journalName(const fs::path& settings)
{
    // Tells apart journals that one process makes at the same clock reading, from several threads
    // too.
    static std::atomic<std::uint64_t> made {0};
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    char time[32];
    // Without the zeros in front, a time of 9 would sort after 10 as text.
    std::snprintf(time, sizeof time, "%020lld",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    return prefix(settings) + time + "-" + std::to_string(::getpid()) + "-" + std::to_string(++made);
}

} // namespace

std::vector<fs::path> list(const fs::path& settings)
{
    std::vector<fs::path> journals;
    const std::string start = prefix(settings);
    std::error_code error;
    // A bare file name has an empty parent path, which cannot be listed, so the current folder is
    // named instead.
    const fs::path folder = settings.has_parent_path() ? settings.parent_path() : fs::path(".");
    // An error ends the loop without throwing: a folder that cannot be opened gives an empty list.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        if (isJournalName(entry->path().filename().string(), start))
            journals.push_back(entry->path());
    std::sort(journals.begin(), journals.end());
    return journals;
}

std::optional<fs::path> write(const fs::path& settings, const Changes& changes, std::string& error)
{
    DefaultsValue::Array stored;
    for (const auto& [key, change, time] : changes)
        if (auto form = change.stored(key, time))
            stored.push_back(std::move(*form));
    const fs::path journal = settings.parent_path() / journalName(settings);
    if (!writeFileAtomically(journal, DefaultsJson::encode({{"changes", std::move(stored)}}), error))
        return std::nullopt;
    return journal;
}

std::optional<Changes> read(const fs::path& journal, std::string& why)
{
    const auto contents = DefaultsFile::readOwn(journal, why);
    if (!contents)
        return std::nullopt;
    std::error_code error;
    // readOwn gives an empty dictionary both for a missing file and for one holding {}, so the
    // disk is asked again. A file that is still there goes on and is refused below.
    if (contents->empty() && !fs::exists(fs::symlink_status(journal, error)))
        return Changes {}; // applied and removed by another writer meanwhile
    const auto found = contents->find("changes");
    const DefaultsValue::Array* stored = found == contents->end() ? nullptr : found->second.get<DefaultsValue::Array>();
    if (!stored || contents->size() != 1) {
        why = "not a list of changes";
        return std::nullopt;
    }
    Changes changes;
    for (const DefaultsValue& form : *stored) {
        auto change = DefaultsChange::fromStored(form, why);
        if (!change)
            return std::nullopt;
        changes.push_back(std::move(*change));
    }
    return changes;
}

} // namespace zorv::platform::DefaultsJournal
