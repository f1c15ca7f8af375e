#include "platform/files/DiskGone.h"

#include "platform/files/FileSystemDeadline.h"
#include "platform/files/MountTable.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>

namespace zorv::platform {

std::string diskOfFolder(const std::filesystem::path& file)
{
    return MountTable::now().diskOf(file.parent_path().lexically_normal());
}

bool diskGone(const std::filesystem::path& file, const std::string& before)
{
    if (diskOfFolder(file) != before)
        return true;
    const std::filesystem::path folder = file.parent_path();
    // A call given up on there (the save's first look) fails now too, but
    // may not be done yet: until it is, the disk would not be asked.
    (void)idleWithin(file);
    const std::optional<int> error = answerWithin<int>(file, [folder] {
        struct stat info {};
        return ::stat(folder.c_str(), &info) == 0 ? 0 : errno;
    });
    return error && (*error == ENOTCONN || *error == ESTALE || *error == ENODEV || *error == ENXIO);
}

} // namespace zorv::platform
