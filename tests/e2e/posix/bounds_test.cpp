// portalver lint and explain on the worst files within the reader's 4 MiB:
// each stays within its time and memory, however many rows and diagnostics
// the file makes.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMaxBytes = 4 * 1024 * 1024;

struct Measured {
    int exitCode = -1;
    double seconds = 0;
    long peakKiB = 0;
};

// Runs portalver with its output thrown away; its peak resident memory is
// the kernel's account of the child alone.
Measured Measure(const std::vector<std::string>& args, const std::string& appPath)
{
    std::vector<std::string> argv{KX_PORTALVER};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        setenv("MODULELIB_APP_PATH", appPath.c_str(), 1);
        unsetenv("MODULELIB_TRACE");
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    Measured measured;
    int status = 0;
    rusage usage{};
    if (child > 0 && wait4(child, &status, 0, &usage) == child) {
        measured.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        measured.peakKiB = usage.ru_maxrss;
        if (WIFEXITED(status)) measured.exitCode = WEXITSTATUS(status);
    }
    return measured;
}

// head, then as many units as fit, then tail: just within the limit.
std::string Filled(const std::string& head, const std::string& unit, const std::string& tail)
{
    std::string text = head;
    const std::size_t units = (kMaxBytes - head.size() - tail.size()) / unit.size();
    text.reserve(kMaxBytes);
    for (std::size_t i = 0; i < units; ++i) text += unit;
    return text + tail;
}

struct Shape {
    const char* name;
    std::string text;
};

// The most rows (each with diagnostics), the most nested elements, the most
// attributes, and rows that are all distinct names.
std::vector<Shape> WorstShapes()
{
    std::string distinct = "<r>\n";
    for (int i = 0; distinct.size() < kMaxBytes - 64; ++i) {
        distinct += "<m name=\"" + std::to_string(i) + ":\" ver=\"x\"/>\n";
    }
    distinct += "</r>\n";
    std::string attributes = "<m";
    for (int i = 0; i < 62; ++i) attributes += " a" + std::to_string(i) + "=\"\"";
    attributes += "/>";
    return {{"EmptyRows", Filled("<r>", "<m/>", "</r>")},
            {"RowsAndPreservedBlanks", Filled("<r xml:space=\"preserve\">", "<m/> ", "</r>")},
            {"TextAndComments", Filled("<r>", "x<!---->", "</r>")},
            {"Nested", Filled("<r><m name=\"a\" ver=\"2\">", "<n/>", "</m></r>")},
            {"ManyAttributes", Filled("<r>", attributes, "</r>")},
            {"DistinctNamesWithThreeWarnings", distinct}};
}

TEST(Bounds, LintAndExplainStayWithinTimeAndMemoryOnTheWorstFiles)
{
    const TempDir dir;
    const std::string main = "AppComs/Main/";
    dir.Write(main + "KXStatic.cfg", "[StaticInfo]\nUserType=0\nInnerVerType=0\n");
    dir.Write(main + "SubApps.ini", "[SubApps]\nQUOTE=C:\\Kx\\KxQuote.dll\nTRADE=C:\\Kx\\KxTrade.dll\n");
    for (const Shape& shape : WorstShapes()) {
        ASSERT_LE(shape.text.size(), kMaxBytes) << shape.name;
        const std::string file = dir.Write(main + "PortalVer.cfg", shape.text).string();
        const std::vector<std::vector<std::string>> commands{
            // Without a limit every diagnostic is written, and memory stays as flat.
            {"lint", file}, {"lint", "--json", file}, {"lint", "--max-diagnostics", "0", file},
            {"explain", dir.path().string()}, {"explain", "--json", dir.path().string()}};
        for (const auto& command : commands) {
            const Measured m = Measure(command, dir.prefix());
            std::string shown;
            for (std::size_t i = 0; i + 1 < command.size(); ++i) shown += command[i] + " ";
            EXPECT_LE(m.exitCode, 1) << shape.name << ": " << shown;
            EXPECT_LT(m.seconds, 10.0) << shape.name << ": " << shown;
            EXPECT_LT(m.peakKiB, 200 * 1024) << shape.name << ": " << shown;
            std::printf("%-32s %-36s %6.2f s %7ld KiB\n", shape.name, shown.c_str(), m.seconds, m.peakKiB);
        }
    }
}

}  // namespace
