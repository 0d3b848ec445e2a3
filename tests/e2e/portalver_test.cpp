// portalver on whole installations: the answer by each route, and the
// errors a person sees.
#include "runtime/NativeFile.h"
#include "support/CaseName.h"
#include "support/Run.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

namespace {

std::string Installation(const std::string& name) { return std::string(KX_FIXTURES) + "/installations/" + name; }

RunResult Portalver(std::vector<std::string> args, std::vector<std::string> env = {})
{
    args.insert(args.begin(), KX_PORTALVER);
    // Tests below compare err with an exact text or with nothing, so a trace setting or
    // application folder from the tester's own environment must not reach the program.
    env.emplace_back("MODULELIB_TRACE");
    env.emplace_back("MODULELIB_APP_PATH");
    return RunProgram(args, env);
}

// answer is the printed digit without its newline, which the test adds. appDir owns its string
// because Installation builds it at run time.
struct AnswerCase {
    const char* name;
    std::string appDir;
    const char* answer;
};

class AnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerTest, PrintsTheAnswerAlone)
{
    const RunResult result = Portalver({GetParam().appDir});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, std::string(GetParam().answer) + "\n");
    EXPECT_EQ(result.err, "");
}

// TheExample gets its 2 from the scan of sub-applications, since the trace test below shows both
// its settings reading 0; ConfiguredInnerVer2 covers the other way to a 2. An absent or broken
// portal version file is no error: the answer is 1 with exit code 0. TrailingSlashGiven repeats
// the inner-ver-2 folder with a slash added, which must not change its 2.
INSTANTIATE_TEST_SUITE_P(
    Portalver, AnswerTest,
    ::testing::Values(AnswerCase{"TheExample", KX_EXAMPLE, "2"},
                      AnswerCase{"UserType1", Installation("user-type-1"), "3"},
                      AnswerCase{"ConfiguredInnerVer1", Installation("inner-ver-1"), "1"},
                      AnswerCase{"ConfiguredInnerVer2", Installation("inner-ver-2"), "2"},
                      AnswerCase{"Version1AmongVersion2", Installation("version-1-among-2"), "1"},
                      AnswerCase{"NoPortalVersionFile", Installation("no-portal-version"), "1"},
                      AnswerCase{"BrokenPortalVersionFile", Installation("broken-portal-version"), "1"},
                      AnswerCase{"TrailingSlashGiven", Installation("inner-ver-2") + "/", "2"}),
    CaseName());

// On its own each of these two installations answers 1, as AnswerTest shows, so the 2 can only
// come from combining them. A --root that was ignored, or that also moved the settings and
// sub-applications, would give 1.
TEST(Portalver, TheRootIsTheFolderOfThePortalVersionFile)
{
    // The settings and sub-applications of one installation, the portal
    // version file of another.
    const RunResult result =
        Portalver({"--root", Installation("version-1-among-2") + "/", Installation("no-portal-version")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "2\n");

    // Passed exactly as typed: without its separator it names another file.
    EXPECT_EQ(Portalver({"--root", KX_EXAMPLE, KX_EXAMPLE}).out, "1\n");
}

TEST(Portalver, RunsInTheCurrentFolderByDefault)
{
    // The working folder belongs to the whole test process, so it is put back before anything is
    // checked and the tests that follow see the one they started with.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(KX_EXAMPLE);
    const RunResult result = Portalver({});
    std::filesystem::current_path(previous);
    EXPECT_EQ(result.out, "2\n");
}

// The trace goes to stderr and leaves stdout to the answer. The text is compared whole, so order
// and count matter: UserType is asked first, then InnerVerType, each after its own GetAppPath.
// With both at 0 the sub-applications are listed and then looked up, one call for each code.
TEST(Portalver, TraceShowsExactlyTheLibrarysCalls)
{
    const std::string app = std::string(KX_EXAMPLE) + kPathSeparator;
    const RunResult result = Portalver({"--trace", KX_EXAMPLE});
    EXPECT_EQ(result.out, "2\n");
    // This part is joined with backslashes on every platform, so the expected text keeps them even
    // where kPathSeparator is a slash.
    const std::string settings = app + "AppComs\\Main\\KXStatic.cfg";
    EXPECT_EQ(result.err,
              "ModuleLib.GetAppPath() -> \"" + app + "\"\n"
              "ModuleLib.ReadIniValueInt(\"" + settings + "\", \"StaticInfo\", \"UserType\", 0) -> true, 0\n"
              "ModuleLib.GetAppPath() -> \"" + app + "\"\n"
              "ModuleLib.ReadIniValueInt(\"" + settings + "\", \"StaticInfo\", \"InnerVerType\", 0) -> true, 0\n"
              "ModuleLib.GetALLSubAppCodeList() -> 3 codes: QUOTE, TRADE, NEWS\n"
              "ModuleLib.GetpSubAppInfo(\"QUOTE\") -> \"C:\\Program Files\\Kx\\AppComs\\Quote\\KxQuote.dll\"\n"
              "ModuleLib.GetpSubAppInfo(\"TRADE\") -> \"C:\\Program Files\\Kx\\AppComs\\Trade\\KxTrade.dll\"\n"
              "ModuleLib.GetpSubAppInfo(\"NEWS\") -> \"C:\\Program Files\\Kx\\AppComs\\News\\KxNews.dll\"\n");
}

TEST(Portalver, AFailureRaisedByTheModuleLibraryIsReportedWithoutAnAnswer)
{
    // An empty stdout and exit code 1 keep this failure apart from the answer 1, which is printed
    // on stdout with exit code 0.
    const RunResult result = Portalver({Installation("long-module-path")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("portalver: the query failed: ModuleLib: the module path of sub-application LONG"))
        << result.err;
    EXPECT_NE(result.err.find("SubApps.ini"), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
}

// Exit code 1 stands for a folder that cannot be used, 2 for a wrong command line. err is the
// complete text, its newline included, unlike the answer in AnswerCase.
struct ErrorCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string err;
};

class ErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorTest, SaysWhatWentWrongOnOneLine)
{
    const RunResult result = Portalver(GetParam().args);
    EXPECT_EQ(result.exitCode, GetParam().exitCode);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, GetParam().err);
}

// AFileIsNoFolder passes the program's own path, a file sure to exist.
// AfterTheOptionsADashIsAFolder expects 1 rather than 2 because -- ends the options and makes
// --trace a folder name. TwoFolders needs neither a nor b to exist: the command line is judged
// first, and the message names b, the first folder too many.
INSTANTIATE_TEST_SUITE_P(
    Portalver, ErrorTest,
    ::testing::Values(
        // In the system's words, which are not empty.
        ErrorCase{"MissingFolder",
                  {"/no/such/installation"},
                  1,
                  "portalver: /no/such/installation: " + WhyUnreachable("/no/such/installation") + "\n"},
        ErrorCase{"AFileIsNoFolder", {KX_PORTALVER}, 1, "portalver: " KX_PORTALVER ": not a folder\n"},
        ErrorCase{"AfterTheOptionsADashIsAFolder", {"--", "--trace"}, 1,
                  "portalver: --trace: " + WhyUnreachable("--trace") + "\n"},
        ErrorCase{"UnknownOption", {"--frobnicate"}, 2, "portalver: unknown option --frobnicate (see portalver --help)\n"},
        ErrorCase{"RootWithoutValue", {"--root"}, 2, "portalver: --root needs a value (see portalver --help)\n"},
        ErrorCase{"TwoFolders", {"a", "b"}, 2, "portalver: more than one APP_DIR: b (see portalver --help)\n"}),
    CaseName());

TEST(Portalver, HelpExplainsTheAnswers)
{
    const RunResult result = Portalver({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    for (const char* text : {"usage: portalver [--trace] [--root ROOT] [APP_DIR]", "\n  3  ", "\n  1  ", "\n  2  "}) {
        EXPECT_NE(result.out.find(text), std::string::npos) << text;
    }
    // As the README words the scan: 2 only when some sub-application is
    // listed with version 2 and none with version 1, 1 otherwise.
    const std::string words = std::regex_replace(result.out, std::regex("\\s+"), " ");
    // Searched in words, where each run of whitespace has become one space: the two spaces after
    // the 2 in the help are one here, and its line breaks may move without failing the test.
    for (const char* text : {"2 its configured inner version is 2, or else some sub-application is listed with version 2 "
                             "in AppComs/Main/PortalVer.cfg and none with version 1",
                             "1 in every other case"}) {
        EXPECT_NE(words.find(text), std::string::npos) << text;
    }
}

TEST(Portalver, VersionIsTheProjects)
{
    // The first list names its type because none can be deduced from a nested brace list; the
    // other two take theirs from it.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--version"}, {"explain", "--version"},
                                                 {"lint", "--version"}}) {
        const RunResult result = Portalver(args);
        EXPECT_EQ(result.exitCode, 0) << args[0];
        // The commit is checked against the source's own by version.commit.
        EXPECT_TRUE(std::regex_match(result.out, std::regex("portalver " KX_VERSION
                                                            R"( \(commit ([0-9a-f]{40}(-modified)?|unknown)\)\n)")))
            << result.out;
    }
}

TEST(Portalver, FollowsTheUsualOptionConventions)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-h"}, {"explain", "-h"}, {"lint", "--help"}}) {
        const RunResult result = Portalver(args);
        EXPECT_EQ(result.exitCode, 0) << args.back();
        EXPECT_TRUE(result.out.starts_with("usage: portalver")) << args.back();
    }
    // An option's value is a value, whatever it looks like: no help here,
    // and no portal version file under a root called --help.
    const RunResult root = Portalver({"--root", "--help", KX_EXAMPLE});
    EXPECT_EQ(root.exitCode, 0) << root.err;
    EXPECT_EQ(root.out, "1\n");
}

TEST(Portalver, ALibraryThatCannotBeLoadedIsReported)
{
    // A copy of the program, with the modules it needs to start where it
    // finds them, but without the library.
    const TempDir dir;
    const std::filesystem::path program(KX_PORTALVER);
    const std::filesystem::path library(KX_LIBRARY);
    const std::filesystem::path bin = dir.path() / "bin";
    // Replays the path from program to library, starting at the new bin. With the program in
    // build/bin and the library in build/lib the relative part is ../lib, and bin/../lib
    // normalises to lib in the temporary folder. When both share a folder, this is bin itself.
    const std::filesystem::path modules =
        (bin / library.parent_path().lexically_relative(program.parent_path())).lexically_normal();
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(modules);
    std::filesystem::copy_file(program, bin / program.filename());
    for (const auto& file : std::filesystem::directory_iterator(library.parent_path())) {
        const std::string name = file.path().filename().string();
        // The library is the one module held back, so the program still starts and fails only when
        // it loads the library.
        if ((name.ends_with(".dll") || name.ends_with(".so")) && name != KX_LIBRARY_NAME) {
            std::filesystem::copy_file(file.path(), modules / name);
        }
    }
    const RunResult result = RunProgram({(bin / program.filename()).string(), KX_EXAMPLE});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("portalver: cannot load " KX_LIBRARY_NAME ": ")) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
}

}  // namespace
