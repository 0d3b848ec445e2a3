// Runs a program to its end and collects what it printed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct RunResult {
    int exitCode = -1;  // -1 when it did not exit normally
    std::string out;
    std::string err;
    std::size_t peakBytes = 0;  // the most memory the child held, resident
};

// argv[0] is the program's path. env holds "NAME=value" settings added to
// this process's environment for the child; "NAME" alone removes NAME.
RunResult RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
