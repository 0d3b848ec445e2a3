// portalver and its standard streams, as a shell wires them: output that
// cannot be written, a FIFO handed to lint, and lint reading standard input.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The exit code stays -1 when the shell did not exit normally, which matches no code a test
// expects.
struct ShellResult {
    int exitCode = -1;
    std::string err;
};

// Runs portalver with the given arguments and redirections through the
// shell, for ten seconds at most; standard error goes to a file in dir.
ShellResult Shell(const TempDir& dir, const std::string& arguments)
{
    // Each call truncates the same file, so the calls of one test must follow one another, as they
    // do here.
    const std::string errFile = (dir.path() / "stderr").string();
    // The arguments are spliced in unquoted, which lets them carry redirections; paths inside them
    // need their own quotes, and none may contain a single quote. A run that outlasts the limit
    // makes timeout exit with 124, so a hang fails the exit code check instead of stopping the
    // suite.
    const std::string command = "timeout 10 '" KX_PORTALVER "' " + arguments + " 2>'" + errFile + "'";
    const int status = std::system(command.c_str());
    ShellResult result;
    // std::system gives a wait status, not an exit code; WEXITSTATUS means something only once
    // WIFEXITED holds.
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    std::ifstream in(errFile);
    std::stringstream text;
    text << in.rdbuf();
    result.err = text.str();
    return result;
}

TEST(Streams, OutputThatCannotBeWrittenIsAnError)
{
    const TempDir dir;
    for (const std::string command : {"'" KX_EXAMPLE "'", "explain '" KX_EXAMPLE "'", "--help", "--version",
                                       "lint '" KX_FIXTURES "/lint/every_fault.xml'"}) {
        // The device opens normally and fails each write for want of space, while the second form
        // starts the program with descriptor 1 closed.
        for (const char* redirect : {">/dev/full", ">&-"}) {
            const ShellResult result = Shell(dir, command + " " + redirect);
            EXPECT_EQ(result.exitCode, 1) << command << redirect;
            // Only the beginning is compared, so the reason after it may differ between the two
            // redirections.
            EXPECT_TRUE(result.err.starts_with("portalver: cannot write the output: ")) << command << redirect
                                                                                         << result.err;
        }
    }
}

// The counterpart of the test above: lint finds nothing to report in this file, so it has nothing
// to write and the closed descriptor must not matter.
TEST(Streams, AClosedOutputGivenNothingIsNoError)
{
    const TempDir dir;
    const ShellResult result = Shell(dir, "lint '" KX_EXAMPLE "/AppComs/Main/PortalVer.cfg' >&-");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
}

TEST(Streams, LintRefusesAFifoAtOnce)
{
    const TempDir dir;
    const std::string fifo = (dir.path() / "PortalVer.cfg").string();
    const std::string out = (dir.path() / "stdout").string();
    // Nothing ever opens the FIFO for writing, so a plain blocking open for reading would wait
    // until timeout ended it with 124. Exit code 2 therefore shows that the file was refused
    // without waiting.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const ShellResult result = Shell(dir, "lint '" + fifo + "' >'" + out + "'");
    EXPECT_EQ(result.exitCode, 2);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    // The refusal is a diagnostic on standard output, which is why that stream is captured here.
    EXPECT_EQ(text.str(), fifo + ": error: the file will not load: not a regular file\n");
}

TEST(Streams, LintReadsStandardInputForADash)
{
    const TempDir dir;
    const std::string out = (dir.path() / "stdout").string();
    const std::string file = dir.Write("in.xml", "<r>\n  <m name=\"a.dll\"/>\n</r>\n").string();
    const ShellResult result = Shell(dir, "lint - <'" + file + "' >'" + out + "'");
    // A warning alone leaves the exit code at 0.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    // The row begins after two blanks on the second line, hence 2:3.
    EXPECT_EQ(text.str(), "<stdin>:2:3: warning: row without a ver attribute: its ver is empty and counts for "
                          "neither version\n");
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Streams, LintSaysWhyStandardInputOrAFileCannotBeRead)
{
    const TempDir dir;
    const std::string folder = dir.path().string();
    const std::string out = folder + "/stdout";
    // One byte over the limit, and exactly the limit: standard input is read
    // to its end, never measured first.
    const std::string over = dir.Write("over.xml", "<r>" + std::string(4 * 1024 * 1024 - 6, ' ') + "</r>").string();
    // The tags take 3 + 4 = 7 bytes, so 4194304 - 7 blanks make exactly 4 MiB, and the 4194304 - 6
    // above make 4194305.
    const std::string limit = dir.Write("limit.xml", "<r>" + std::string(4 * 1024 * 1024 - 7, ' ') + "</r>").string();
    // A link may name a target that does not exist yet, so the first can be made before the second
    // closes the circle.
    std::filesystem::create_symlink(folder + "/loop-b", folder + "/loop-a");
    std::filesystem::create_symlink(folder + "/loop-a", folder + "/loop-b");
    struct Case {
        const char* name;
        std::string arguments;
        int exitCode;
        std::string out;
    };
    const Case cases[] = {
        {"TooLarge", "lint - <'" + over + "'", 2, "<stdin>: error: the file will not load: larger than 4 MiB\n"},
        {"AtTheLimit", "lint - <'" + limit + "'", 0, ""},
        // A folder opens, and then every read of it fails.
        {"ReadError", "lint - <'" + folder + "'", 2,
         "<stdin>: error: the file will not load: cannot be read (Is a directory)\n"},
        {"SymlinkLoop", "lint '" + folder + "/loop-a'", 2,
         folder + "/loop-a: error: the file will not load: cannot be read (Too many levels of symbolic links)\n"},
    };
    // The redirection truncates the output file for each case, so a case that writes nothing is
    // compared with an empty file, not with the text of the case before.
    for (const Case& c : cases) {
        const ShellResult result = Shell(dir, c.arguments + " >'" + out + "'");
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name << ": " << result.err;
        EXPECT_EQ(FileText(out), c.out) << c.name;
    }
}

}  // namespace
