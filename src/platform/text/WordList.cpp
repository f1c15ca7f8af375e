#include "platform/text/WordList.h"

namespace zorv::platform {

std::string listed(const std::vector<std::string>& items, const std::string& last)
{
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? last : ", ") + items[i];
    return text;
}

} // namespace zorv::platform
