// portalver on the files within the limits that cost the most, each as its
// own process: it answers, or refuses the file, within the time and the
// memory that a host can afford.
#include "support/CaseName.h"
#include "support/Run.h"
#include "support/TempDir.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

constexpr std::size_t kFileBytes = 4 * 1024 * 1024;
constexpr std::size_t kMiB = 1024 * 1024;

struct BoundCase {
    const char* name;
    std::string piece;  // repeated to fill the file
    const char* answer;
    std::string head = "<r><m name=\"a.dll\" ver=\"2\"/>", tail = "</r>";
};

class BoundsTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(BoundsTest, AnswersWithinTheBounds)
{
    const BoundCase& c = GetParam();
    const TempDir dir;
    std::string file = c.head;
    file.reserve(kFileBytes);
    while (file.size() + c.piece.size() + c.tail.size() <= kFileBytes) file += c.piece;
    file += c.tail;
    dir.Write("AppComs/Main/PortalVer.cfg", file);
    dir.Write("AppComs/Main/KXStatic.cfg", "[StaticInfo]\n");
    dir.Write("AppComs/Main/SubApps.ini", "[SubApps]\nA=C:\\Kx\\a.dll\n");

    const auto start = std::chrono::steady_clock::now();
    const RunResult result = RunProgram({KX_PORTALVER, dir.path().string()}, {"MODULELIB_TRACE", "MODULELIB_APP_PATH"});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, std::string(c.answer) + "\n");
    // Under Wine the tree of its MSXML and an emulated platform; a program
    // start alone takes a second there.
    EXPECT_LT(took, std::chrono::seconds(UnderWine() ? 10 : 2));
    EXPECT_GT(result.peakBytes, 0u);
    EXPECT_LT(result.peakBytes, (UnderWine() ? 400 : 100) * kMiB) << result.peakBytes / kMiB << " MiB";
}

INSTANTIATE_TEST_SUITE_P(
    Portalver, BoundsTest,
    ::testing::Values(BoundCase{"TextAndElements", "x<a/>", "2"}, BoundCase{"EmptyElements", "<a/>", "2"},
                      BoundCase{"TextAndProcessingInstructions", "x<?a?>", "2"},
                      BoundCase{"TextAndComments", "x<!---->", "2"},
                      BoundCase{"TextAndCDataSections", "x<![CDATA[]]>", "2"},
                      BoundCase{"NestedElements", "<a><b/></a>", "2"},
                      BoundCase{"RowsOfTheirOwn", "<m name=\"b.dll\" ver=\"1\"/>", "2"},
                      BoundCase{"ManyAttributesAfterAProcessingInstruction", " a=\"\"", "1",
                                "<?x > <!-- ?><r><m name=\"a.dll\" ver=\"2\"", "/></r><!-- -->"},
                      BoundCase{"DeepAfterAProcessingInstruction", "<a>", "1", "<?x > <!-- ?><r>", "</r><!-- -->"}),
    CaseName());

}  // namespace
