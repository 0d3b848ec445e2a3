// portalver explain and portalver lint, on whole installations and files.
#include "support/CaseName.h"
#include "support/Run.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace {

std::string Fixture(const std::string& name) { return std::string(KX_FIXTURES) + "/" + name; }

// args is a copy, so the program's path can go in front while a caller keeps its own list as it
// was and can extend it for a second run.
RunResult Portalver(std::vector<std::string> args)
{
    args.insert(args.begin(), KX_PORTALVER);
    return RunProgram(args, {"MODULELIB_TRACE", "MODULELIB_APP_PATH"});
}

struct ExplainCase {
    const char* name;
    std::string appDir;
    int answer;
    const char* reason;  // how the reason begins
};

class ExplainTest : public ::testing::TestWithParam<ExplainCase> {};

// Runs each case twice, as text and as JSON, since both forms must carry the same answer and the
// same reason. The reason is compared by its beginning only, so a case can stop before details
// that it does not want to pin down.
TEST_P(ExplainTest, GivesTheLibrarysAnswerAndWhy)
{
    // The plain answer on each of these installations is AnswerTest's; and
    // explain checks its answer against the export's itself.
    const ExplainCase& c = GetParam();
    const RunResult text = Portalver({"explain", c.appDir});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // The heading, the answer and the reason are looked for as one piece, such as "Answer", a line
    // end and "  3: UserType is 1", so that a number elsewhere in the report cannot pass for the
    // answer.
    EXPECT_NE(text.out.find("Answer\n  " + std::to_string(c.answer) + ": " + c.reason), std::string::npos) << text.out;

    const RunResult json = Portalver({"explain", "--json", c.appDir});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const nlohmann::json parsed = nlohmann::json::parse(json.out);
    EXPECT_EQ(parsed["answer"], c.answer) << json.out;
    EXPECT_TRUE(parsed["reason"].get<std::string>().starts_with(c.reason)) << json.out;
}

// The reasons fall into three kinds: a setting that decides, the versions that the
// sub-applications are listed with, and a portal version file that did not load, which gives 1.
// The broken file's reason stops after "not well-formed", which leaves the position and the
// parser's words open.
INSTANTIATE_TEST_SUITE_P(
    Explain, ExplainTest,
    ::testing::Values(
        ExplainCase{"UserType", Fixture("installations/user-type-1"), 3, "UserType is 1"},
        ExplainCase{"ConfiguredInnerVer1", Fixture("installations/inner-ver-1"), 1, "InnerVerType is 1"},
        ExplainCase{"ConfiguredInnerVer2", Fixture("installations/inner-ver-2"), 2, "InnerVerType is 2"},
        ExplainCase{"ScanGives2", KX_EXAMPLE, 2,
                    "sub-applications QUOTE and TRADE are listed with version 2 and none with version 1"},
        ExplainCase{"ScanGives1", Fixture("installations/version-1-among-2"), 1,
                    "sub-application CHART is listed with version 1"},
        ExplainCase{"NoPortalVersionFile", Fixture("installations/no-portal-version"), 1,
                    "the portal version file did not load (missing)"},
        ExplainCase{"BrokenPortalVersionFile", Fixture("installations/broken-portal-version"), 1,
                    "the portal version file did not load (not well-formed"}),
    CaseName());

TEST(Explain, ListsEachSubApplicationWithItsVersion)
{
    const RunResult result = Portalver({"explain", KX_EXAMPLE});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The blanks are part of the check: NEWS has three after it and QUOTE two, so that the paths
    // start in the same column. A change to the example installation has to be followed here and
    // in the JSON test of the same sub-applications.
    for (const char* line : {"  UserType      0, which settles nothing\n", "  loaded, 3 rows\n",
                             "  QUOTE  C:\\Program Files\\Kx\\AppComs\\Quote\\KxQuote.dll  KxQuote.dll  2        2\n",
                             "  NEWS   C:\\Program Files\\Kx\\AppComs\\News\\KxNews.dll    KxNews.dll   unKnow   neither\n"}) {
        EXPECT_NE(result.out.find(line), std::string::npos) << line << "\nin\n" << result.out;
    }
}

TEST(Explain, AFailureOfTheModuleLibraryIsReported)
{
    const RunResult result = Portalver({"explain", Fixture("installations/long-module-path")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("portalver: the query failed: ModuleLib:")) << result.err;
}

// The expected report of a lint fixture. It is stored with FILE where the report names the file,
// because that path depends on where the fixtures lie. A golden file that cannot be opened reads
// as empty text, which then differs from a report that has lines.
std::string Golden(const std::string& name, const std::string& file)
{
    std::ifstream in(Fixture("lint/" + name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string expected = text.str();
    for (std::size_t at; (at = expected.find("FILE")) != std::string::npos;) expected.replace(at, 4, file);
    return expected;
}

TEST(Lint, ReportsEachFaultOnceAtItsLine)
{
    const std::string file = Fixture("lint/every_fault.xml");
    const RunResult result = Portalver({"lint", file});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, Golden("every_fault.expected", file));
    // The file's faults are all warnings, which leave the exit code at 0; --strict turns the same
    // findings into 1.
    EXPECT_EQ(Portalver({"lint", "--strict", file}).exitCode, 1);
}

// Exit code 2 is kept apart from the 1 that --strict gives for warnings: the file could not be
// checked at all.
TEST(Lint, AFileThatWillNotLoadIsAnError)
{
    const std::string file = Fixture("lint/broken.xml");
    const RunResult result = Portalver({"lint", file});
    EXPECT_EQ(result.exitCode, 2);
    // One line, at where the parser stopped, with the parser's own words.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << result.out;
    // The position stands there twice, once in the FILE:LINE:COLUMN form of every diagnostic with
    // a position and once in the reason, and the two must agree.
    const std::string expected = file + ":3:13: error: the file will not load: not well-formed at line 3 column 13: ";
    EXPECT_TRUE(result.out.starts_with(expected)) << result.out;
    // The line end alone makes the output one character longer than expected, so only a greater
    // length shows that words of the parser follow.
    EXPECT_GT(result.out.size(), expected.size() + 1) << result.out;

    // A file that is missing has no position, so only the message is looked for.
    const RunResult missing = Portalver({"lint", Fixture("lint/no-such-file.xml")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.out.find("error: the file will not load: missing"), std::string::npos) << missing.out;
}

// With --strict a single warning would give 1, so 0 together with empty output means that nothing
// was found.
TEST(Lint, TheExampleAndACleanFileAreClean)
{
    for (const std::string& file :
         {Fixture("lint/clean.xml"), std::string(KX_EXAMPLE) + "/AppComs/Main/PortalVer.cfg"}) {
        const RunResult result = Portalver({"lint", "--strict", file});
        EXPECT_EQ(result.exitCode, 0) << file;
        EXPECT_EQ(result.out, "") << file;
    }
}

TEST(Lint, JsonCountsWhatItFound)
{
    const RunResult result = Portalver({"lint", "--json", Fixture("lint/every_fault.xml")});
    EXPECT_EQ(result.exitCode, 0);
    const nlohmann::json parsed = nlohmann::json::parse(result.out);
    EXPECT_EQ(parsed["errors"], 0);
    // The same fixture as in the text report above: a fault added to it changes these counts and
    // the golden file together.
    EXPECT_EQ(parsed["warnings"], 12);
    ASSERT_EQ(parsed["diagnostics"].size(), 12u);
    const auto& all = parsed["diagnostics"];
    // Found by its message and not by its index, so the test does not depend on how many
    // diagnostics come before it.
    const auto ver3 = std::find_if(all.begin(), all.end(),
                                   [](const nlohmann::json& d) { return d["message"] == "ver \"3\" is read as \"1\""; });
    // Must be an ASSERT: the lines below dereference the iterator, which the end does not allow.
    ASSERT_NE(ver3, all.end()) << result.out;
    EXPECT_EQ((*ver3)["severity"], "warning");
    EXPECT_EQ((*ver3)["line"], 8) << result.out;
    EXPECT_EQ((*ver3)["column"], 3) << result.out;
}

TEST(Lint, JsonEscapesAndGivesNullWhereThereIsNoPosition)
{
    const TempDir dir;
    // The name holds a backslash and the message puts it in quotes, both of which JSON must
    // escape. A bare \x is no JSON escape, so parse would throw on it and the test would fail.
    const std::string file = dir.Write("PortalVer.cfg", "<r><m name=\"C:\\x.dll\" ver=\"2\"/></r>").string();
    const RunResult result = Portalver({"lint", "--json", file});
    const nlohmann::json parsed = nlohmann::json::parse(result.out);
    EXPECT_EQ(parsed["file"], file);
    ASSERT_EQ(parsed["diagnostics"].size(), 1u);
    EXPECT_NE(parsed["diagnostics"][0]["message"].get<std::string>().find("\"C:\\x.dll\""), std::string::npos);

    // With no file there is no line or column: both must be null, not 0, which a reader could take
    // for a position.
    const RunResult missing = Portalver({"lint", "--json", (dir.path() / "missing.xml").string()});
    EXPECT_EQ(missing.exitCode, 2);
    const nlohmann::json error = nlohmann::json::parse(missing.out);
    EXPECT_TRUE(error["diagnostics"][0]["line"].is_null());
    EXPECT_TRUE(error["diagnostics"][0]["column"].is_null());
}

// countsFor is the number 1 or 2, or null for a version that is neither, such as the "unKnow" of
// NEWS. The indexes rely on the sub-applications coming in the order QUOTE, one more, NEWS.
TEST(Explain, JsonGivesEachSubApplicationsCountAndNullForNeither)
{
    const RunResult result = Portalver({"explain", "--json", KX_EXAMPLE});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const nlohmann::json parsed = nlohmann::json::parse(result.out);
    ASSERT_EQ(parsed["subApps"].size(), 3u) << result.out;
    EXPECT_EQ(parsed["subApps"][0]["code"], "QUOTE");
    EXPECT_EQ(parsed["subApps"][0]["countsFor"], 2);
    EXPECT_EQ(parsed["subApps"][2]["code"], "NEWS");
    EXPECT_EQ(parsed["subApps"][2]["version"], "unKnow");
    EXPECT_TRUE(parsed["subApps"][2]["countsFor"].is_null()) << result.out;
    EXPECT_EQ(parsed["portalVersion"]["rows"], 3);
}

// A copy of the example whose portal version file holds text.
std::string InstallationWithPortalVer(const TempDir& dir, const std::string& portalVer)
{
    const std::string main = std::string(KX_EXAMPLE) + "/AppComs/Main/";
    // Only these two files are copied; the portal version file is the caller's text. Binary mode
    // keeps their line ends as they are on every platform.
    for (const char* name : {"KXStatic.cfg", "SubApps.ini"}) {
        std::ifstream in(main + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        dir.Write(std::string("AppComs/Main/") + name, text.str());
    }
    dir.Write("AppComs/Main/PortalVer.cfg", portalVer);
    return dir.path().string();
}

TEST(Explain, SaysWhyTheFileDidNotLoadWithAPositionOnlyWhereOneIsKnown)
{
    // The length 22 counts the NUL. Without it the string would be built up to the NUL only, 13
    // characters, and the file would be refused for being cut short instead.
    const TempDir dir;
    // Refused before it is parsed: there is no position to give.
    const std::string app = InstallationWithPortalVer(dir, std::string("<r><m name=\"a\0b\"/></r>", 22));
    const RunResult text = Portalver({"explain", app});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("  did not load: not well-formed: a NUL character\n"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("line 0"), std::string::npos) << text.out;
    const RunResult json = Portalver({"explain", "--json", app});
    const nlohmann::json parsed = nlohmann::json::parse(json.out);
    EXPECT_EQ(parsed["portalVersion"]["error"], "not well-formed: a NUL character");
    EXPECT_EQ(parsed["reason"], "the portal version file did not load (not well-formed: a NUL character)");
}

TEST(Lint, FollowsTheUsualOptionConventions)
{
    const TempDir dir;
    // The wrong command lines below mostly name this file, which exists and is well-formed, so
    // their exit code 2 comes from the options and not from the file.
    const std::string clean = "<r><m name=\"a.dll\" ver=\"2\"/></r>";
    dir.Write("--json", clean);
    dir.Write("-x.xml", "<r><m name=\"a.dll\"/></r>");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        // Empty with exit code 2 marks a wrong command line, which the loop then holds to one line
        // on standard error and no output. Empty with exit code 0 leaves the output unchecked,
        // since every text starts with the empty one.
        std::string out;  // how the output begins
    };
    // A path that starts with the folder does not start with a dash, so folder + "--json" is a
    // file even without "--". The bare "--json" after "--" is looked up in the working directory
    // instead, where it is expected to be missing.
    const std::string folder = dir.path().string() + "/";
    const Case cases[] = {
        // After "--", what looks like an option is the FILE.
        {{"lint", "--", folder + "-x.xml"}, 0, folder + "-x.xml:1:4: warning: row without a ver"},
        {{"lint", "--strict", "--", "--json"}, 2, "--json: error: the file will not load: missing"},
        {{"lint", "--max-diagnostics", "0", "--", folder + "-x.xml"}, 0, ""},
        {{"lint", "--max-diagnostics"}, 2, ""},
        {{"lint", "--max-diagnostics", "-1", folder + "--json"}, 2, ""},
        {{"lint", "--max-diagnostics", "2x", folder + "--json"}, 2, ""},
        {{"lint", "--root", "x", folder + "--json"}, 2, ""},
        {{"lint", folder + "--json", folder + "-x.xml"}, 2, ""},
        {{"lint"}, 2, ""},
    };
    for (const Case& c : cases) {
        const RunResult result = Portalver(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args.back() << "\n" << result.out << result.err;
        EXPECT_TRUE(result.out.starts_with(c.out)) << c.args.back() << "\n" << result.out;
        // A wrong command line is one line on standard error, and no report.
        if (c.out.empty() && c.exitCode == 2) {
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        }
    }
}

// n rows that lack both attributes: two warnings each.
std::string BareRows(int n)
{
    std::string text = "<r>\n";
    for (int i = 0; i < n; ++i) text += "<m/>\n";
    return text + "</r>\n";
}

TEST(Lint, StopsAfterTheLimitAndSaysHowManyMoreThereWere)
{
    const TempDir dir;
    // 60 rows of two warnings each give 120, which is more than the 100 shown when no limit is
    // given.
    const std::string file = dir.Write("PortalVer.cfg", BareRows(60)).string();
    struct Case {
        std::vector<std::string> options;
        std::size_t shown;
    };
    // 0 lifts the limit. 120 is the edge at which nothing is left out and no note may appear; 119
    // leaves out exactly one, which needs the singular.
    for (const Case& c : {Case{{}, 100}, Case{{"--max-diagnostics", "7"}, 7}, Case{{"--max-diagnostics", "0"}, 120},
                          Case{{"--max-diagnostics", "120"}, 120}, Case{{"--max-diagnostics", "119"}, 119}}) {
        std::vector<std::string> args{"lint", "--strict"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(file);
        const RunResult text = Portalver(args);
        EXPECT_EQ(text.exitCode, 1);
        const std::size_t lines = static_cast<std::size_t>(std::count(text.out.begin(), text.out.end(), '\n'));
        const std::size_t more = 120 - c.shown;
        // The note takes a line of its own beyond the limit: with 7 shown there are 8 lines, the
        // last one telling of 113 more.
        EXPECT_EQ(lines, c.shown + (more > 0 ? 1 : 0)) << text.out;
        if (more > 0) {
            // The output ends in a line end, so the search starts one character before it and
            // finds the end of the line above; what follows is the last line.
            const std::string last = text.out.substr(text.out.rfind('\n', text.out.size() - 2) + 1);
            EXPECT_TRUE(last.starts_with(file + ": note: " + std::to_string(more) +
                                         (more == 1 ? " more diagnostic not shown" : " more diagnostics not shown")))
                << last;
        }

        // Goes in right after "lint", leaving the other options and the file in place for the
        // second run.
        args.insert(args.begin() + 1, "--json");
        const RunResult json = Portalver(args);
        EXPECT_EQ(json.exitCode, 1);
        const nlohmann::json parsed = nlohmann::json::parse(json.out);
        // The limit cuts the list only: warnings still counts all 120, and notShown is the
        // difference, 0 when everything is listed.
        EXPECT_EQ(parsed["diagnostics"].size(), c.shown);
        EXPECT_EQ(parsed["warnings"], 120);
        EXPECT_EQ(parsed["notShown"], more);
    }
}

TEST(Lint, EachMessageIsOneLineAtWhereItsNodeStarts)
{
    const TempDir dir;
    // Two rows on one line, and a value whose character reference is a line end.
    const std::string file =
        dir.Write("PortalVer.cfg", "<r>\n  <m name=\"a.dll\"/><m name=\"b\n.dll\" ver=\"&#10;2&#13;\"/>\n   text\n</r>\n")
            .string();
    const RunResult result = Portalver({"lint", file});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out,
              file + ":2:3: warning: row without a ver attribute: its ver is empty and counts for neither version\n" +
                  file + ":2:20: warning: ver \" 2 \" counts for neither version: only \"1\" and \"2\" do\n" + file +
                  ":4:4: warning: text among the rows is a row of its own, with an empty name, which matches only a "
                  "module path that ends in a separator\n");
}


TEST(Lint, ALineEndInAQuotedValueIsOneBlank)
{
    // A CRLF is one line end; one after a blank adds none.
    const TempDir dir;
    // The line ends are written as character references because an XML parser turns raw ones in an
    // attribute value into blanks by itself; references reach the value as CR and LF.
    const std::string file = dir.Write("PortalVer.cfg", "<r>\n<m name=\"a.dll\" ver=\"1&#13;&#10;2\"/>\n"
                                                        "<m name=\"b.dll\" ver=\"1 &#10;2\"/>\n</r>\n")
                                 .string();
    const RunResult result = Portalver({"lint", file});
    EXPECT_EQ(result.exitCode, 0);
    const std::string warning = " warning: ver \"1 2\" counts for neither version: only \"1\" and \"2\" do\n";
    // Both values come out as "1 2", so the two warnings differ only in their line.
    EXPECT_EQ(result.out, file + ":2:1:" + warning + file + ":3:1:" + warning);
}

}  // namespace
