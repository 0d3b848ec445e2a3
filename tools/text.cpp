#include "Text.h"

std::string JoinedList(const std::vector<std::string>& items)
{
    std::string joined;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) joined += i + 1 == items.size() ? " and " : ", ";
        joined += items[i];
    }
    return joined;
}
