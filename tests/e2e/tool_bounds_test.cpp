// portalver lint and explain on the worst files within the reader's 4 MiB:
// each stays within its time and memory, however many rows and diagnostics
// the file makes.
#include "support/Run.h"
#include "support/TempDir.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMaxBytes = 4 * 1024 * 1024;

struct Measured {
    int exitCode = -1;
    double seconds = 0;
    std::size_t peakKiB = 0;
};

Measured Measure(const std::vector<std::string>& args, const std::string& appPath)
{
    std::vector<std::string> argv{KX_PORTALVER};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto start = std::chrono::steady_clock::now();
    const RunResult result = RunProgram(argv, {"MODULELIB_APP_PATH=" + appPath, "MODULELIB_TRACE"});
    return {result.exitCode, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            result.peakBytes / 1024};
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
        std::vector<std::vector<std::string>> commands{{"lint", file},
                                                       {"lint", "--json", file},
                                                       {"explain", dir.path().string()},
                                                       {"explain", "--json", dir.path().string()}};
        // Without a limit every diagnostic is written, and memory stays as
        // flat. Not under Wine, a limit of the test platform: the 230 MB
        // that this writes take its pipe most of the bound, which is for the
        // limit lint keeps by default, and more than this 32-bit program can
        // hold to count them.
        if (!UnderWine()) commands.push_back({"lint", "--max-diagnostics", "0", file});
        for (const auto& command : commands) {
            const Measured m = Measure(command, dir.prefix());
            std::string shown;
            for (std::size_t i = 0; i + 1 < command.size(); ++i) shown += command[i] + " ";
            EXPECT_LE(m.exitCode, 1) << shape.name << ": " << shown;
            EXPECT_LT(m.seconds, 10.0) << shape.name << ": " << shown;
            EXPECT_GT(m.peakKiB, 0u) << shape.name << ": " << shown;
            EXPECT_LT(m.peakKiB, 200u * 1024) << shape.name << ": " << shown;
            std::printf("%-32s %-36s %6.2f s %7zu KiB\n", shape.name, shown.c_str(), m.seconds, m.peakKiB);
        }
    }
}

}  // namespace
