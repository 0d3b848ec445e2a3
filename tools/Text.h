// Small text helpers of the host command.
#pragma once

#include <string>
#include <vector>

// A JSON string literal of 8-bit text in the host's code page.
std::string JsonString(const std::string& text);

// "A", "A and B", "A, B and C".
std::string JoinedList(const std::vector<std::string>& items);
