// Small text helpers of the host command.
#pragma once

#include <string>
#include <vector>

// "A", "A and B", "A, B and C".
std::string JoinedList(const std::vector<std::string>& items);
