// One query on a generated portal version file, for measuring peak memory:
//   /usr/bin/time -v kxmorvver_peak 50000 [installation|random|numbered]
// N = 0 stands for the most rows within the reader's 4 MiB. On Linux the
// inputs are made in a child process, so that the query runs in a process
// whose allocator has served nothing else (the generator's freed blocks
// would be reused and hide part of the query's), and it also prints the
// query's own peak: how far the process's resident memory rose above what it
// held just before the query.
#include "f_util.h"
#include "Inputs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#if defined(__linux__)
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

constexpr std::size_t kWithin = 4 * 1024 * 1024;  // the reader's largest file

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"), or -1.
long StatusKiB([[maybe_unused]] const char* field)
{
#if defined(__linux__)
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(prefix)) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    }
#endif
    return -1;
}

// Starts the peak of resident memory again from what is resident now.
bool ResetPeak()
{
#if defined(__linux__)
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
#else
    return false;
#endif
}

// The inputs' file, and its size and file names as the generator gives
// them: on Linux from a child process, through a pipe.
bool MakeInputsApart(std::size_t rows, NameSet set, Inputs& inputs, std::size_t& fileBytes)
{
#if defined(__linux__)
    int ends[2];
    if (pipe(ends) != 0) return false;
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        close(ends[0]);
        const Inputs made = MakeInputs(rows != 0 ? rows : RowsWithin(kWithin, set), 200, set);
        std::string told = made.path + "\n" + std::to_string(made.xml.size()) + "\n";
        for (const std::string& name : made.fileNames) told.append(name).append("\n");
        for (std::size_t done = 0; done < told.size();) {
            const ssize_t n = write(ends[1], told.data() + done, told.size() - done);
            if (n <= 0) _exit(1);
            done += static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(ends[1]);
    std::string told;
    char buffer[4096];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) told.append(buffer, static_cast<std::size_t>(n));
    close(ends[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = told.find('\n', at)) != std::string::npos; at = end + 1) {
        lines.push_back(told.substr(at, end - at));
    }
    if (lines.size() < 2) return false;
    inputs.path = lines[0];
    fileBytes = std::strtoul(lines[1].c_str(), nullptr, 10);
    inputs.fileNames.assign(lines.begin() + 2, lines.end());
    return true;
#else
    inputs = MakeInputs(rows != 0 ? rows : RowsWithin(kWithin, set), 200, set);
    fileBytes = inputs.xml.size();
    // Only the query's own memory is measured: the generator's copy goes first.
    std::string().swap(inputs.xml);
    return true;
#endif
}

}  // namespace

int main(int argc, char** argv)
{
    const std::optional<NameSet> set = argc > 2 ? NameSetNamed(argv[2]) : NameSet::Installation;
    if (argc > 3 || !set) {
        std::fprintf(stderr, "usage: kxmorvver_peak [N] [installation|random|numbered]\n");
        return 2;
    }
    const std::size_t rows = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50000;
    Inputs inputs;
    std::size_t fileBytes = 0;
    if (!MakeInputsApart(rows, *set, inputs, fileBytes)) {
        std::fprintf(stderr, "kxmorvver_peak: the inputs could not be made\n");
        return 1;
    }
    std::printf("file: %zu bytes\n", fileBytes);
    const long before = StatusKiB("VmRSS");
    const bool reset = ResetPeak();
    if (!LoadPortalVer(inputs.path)) return 1;
    int counted = 0;
    for (const std::string& fileName : inputs.fileNames) {
        AnsiString ver;
        FindSubAppVer(fileName, ver);
        counted += CountsFor(ver);
    }
    std::printf("rows: %zu, counted: %d\n", PortalVerTable.Rows.size(), counted);
    const long peak = StatusKiB("VmHWM");
    if (reset && before >= 0 && peak >= 0) {
        std::printf("query: %ld KiB above %ld KiB, %.2f x the file\n", peak - before, before,
                    static_cast<double>(peak - before) * 1024.0 / static_cast<double>(fileBytes));
    }
    return 0;
}
