// Small text helpers of the host command.
#pragma once

#include <string>
#include <vector>

// "A", "A and B", "A, B and C".
std::string JoinedList(const std::vector<std::string>& items);

// text on one line: each run of line ends becomes one blank, and none is
// left at its end.
std::string OneLine(std::string text);
