#include "app/document/DocumentPath.h"

#include <system_error>

namespace zorv::DocumentPath {

std::filesystem::path absolute(const std::filesystem::path& file)
{
    if (file.empty())
        return file;
    std::error_code ignored;
    const std::filesystem::path made = std::filesystem::absolute(file, ignored);
    return (made.empty() ? file : made).lexically_normal();
}

} // namespace zorv::DocumentPath
