/*
 * Joins strings into an English list and folds text with line breaks onto one line.
 */
#include "Text.h"

std::string JoinedList(const std::vector<std::string>& items)
{
    std::string joined;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Items a, b and c give "a, b and c".
        if (i > 0) joined += i + 1 == items.size() ? " and " : ", ";
        joined += items[i];
    }
    return joined;
}

std::string OneLine(std::string text)
{
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool lineEnd = text[i] == '\n' || text[i] == '\r';
        // out never passes i, so compacting in place is sound; "a\r\nb" becomes "a b".
        if (!lineEnd) text[out++] = text[i];
        else if (out > 0 && text[out - 1] != ' ') text[out++] = ' ';
    }
    text.resize(out);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}
