// portalver, lint and explain with too little memory for a large file: each
// ends with its answer or with one line that says what failed, never with an
// abort, and never blames the file for it. Each runs in a shell that limits
// its address space first.
#include "support/Run.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMiB = 1024;  // in the KiB that ulimit -v counts

RunResult RunLimited(std::size_t kib, const std::vector<std::string>& args, const std::string& appPath)
{
    std::vector<std::string> argv{"/bin/sh", "-c", "ulimit -v " + std::to_string(kib) + " && exec \"$0\" \"$@\"",
                                  KX_PORTALVER};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, {"MODULELIB_APP_PATH=" + appPath, "MODULELIB_TRACE"});
}

// The least limit, in steps of a MiB, under which the program starts at
// all: below it the loader cannot map the shared libraries.
std::size_t StartingLimit()
{
    for (std::size_t kib = 8 * kMiB; kib <= 1024 * kMiB; kib += kMiB) {
        if (RunLimited(kib, {"--version"}, "/").exitCode == 0) return kib;
    }
    return 0;
}

// A million empty rows after one that lists QUOTE with version 2.
std::string MillionRows()
{
    std::string text = "<r><m name=\"KxQuote.dll\" ver=\"2\"/>";
    text.reserve(4 * 1000 * 1000 + 64);
    for (int i = 0; i < 1000000; ++i) text += "<m/>";
    return text + "</r>";
}

struct Command {
    const char* name;
    std::vector<std::string> args;
};

TEST(LowMemory, EveryCommandEndsWithItsAnswerOrOneLine)
{
    const TempDir dir;
    dir.Write("AppComs/Main/KXStatic.cfg", "[StaticInfo]\n");
    dir.Write("AppComs/Main/SubApps.ini", "[SubApps]\nQUOTE=C:\\Kx\\KxQuote.dll\n");
    const std::string file = dir.Write("AppComs/Main/PortalVer.cfg", MillionRows()).string();
    const std::string appPath = dir.prefix();

    const std::size_t floor = StartingLimit();
    ASSERT_GT(floor, 0u) << "portalver does not start under any limit";
    const std::vector<Command> commands{{"query", {appPath}},
                                        {"explain", {"explain", appPath}},
                                        {"explainJson", {"explain", "--json", appPath}},
                                        {"lint", {"lint", file}},
                                        {"lintJson", {"lint", "--json", file}}};
    for (const Command& command : commands) {
        const RunResult unlimited = RunLimited(4096 * kMiB, command.args, appPath);
        ASSERT_TRUE(unlimited.exitCode == 0 || unlimited.exitCode == 2) << command.name << ": " << unlimited.err;
        int short_ = 0;  // ran short: the message, or the query's 1
        int whole = 0;
        for (const std::size_t extra : {0u, 1u, 2u, 4u, 6u, 8u, 12u, 16u, 24u, 32u, 48u, 64u, 96u, 128u, 192u}) {
            const std::size_t kib = floor + extra * kMiB;
            const RunResult r = RunLimited(kib, command.args, appPath);
            const std::string where = std::string(command.name) + " under " + std::to_string(kib) + " KiB: ";
            EXPECT_EQ(r.err.find("terminate"), std::string::npos) << where << r.err;
            if (r.exitCode == unlimited.exitCode && r.out == unlimited.out && r.err.empty()) {
                ++whole;
                continue;
            }
            // Without memory to read the file, the query's answer is the one
            // for a file that does not load.
            if (command.args.size() == 1 && r.exitCode == 0 && r.out == "1\n" && r.err.empty()) {
                ++short_;
                continue;
            }
            EXPECT_EQ(r.exitCode, 1) << where << r.err;
            ASSERT_FALSE(r.err.empty()) << where << "no message, exit " << r.exitCode;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << where << r.err;
            EXPECT_EQ(r.err.back(), '\n') << where << r.err;
            EXPECT_TRUE(r.err.starts_with("portalver: ")) << where << r.err;
            // Never a fault of the file's.
            EXPECT_EQ(r.out.find("will not load"), std::string::npos) << where << r.out.substr(0, 300);
            EXPECT_EQ(r.out.find("did not load"), std::string::npos) << where << r.out.substr(0, 300);
            // Memory named as the reason; or the loader's own words; or
            // explain's check that the library's answer is its own, where
            // the library, silent by design, ran short reading the file.
            const bool memory = r.err.ends_with(": out of memory\n");
            EXPECT_TRUE(memory || r.err.starts_with("portalver: cannot load ") ||
                        (command.args[0] == "explain" && r.err.starts_with("portalver: the library answers 1, ")))
                << where << r.err;
            short_ += memory;
        }
        // The limits reach from too little to enough.
        EXPECT_GT(short_, 0) << command.name;
        EXPECT_GT(whole, 0) << command.name;
    }
}

}  // namespace
