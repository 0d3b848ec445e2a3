// portalver on the files within the limits that cost the most, each as its
// own process: it answers, or refuses the file, within the time and the
// memory that a host can afford.
#include "NameKey.h"
#include "support/CaseName.h"
#include "support/Run.h"
#include "support/TempDir.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace {

constexpr std::size_t kFileBytes = 4 * 1024 * 1024;
constexpr std::size_t kMiB = 1024 * 1024;

// Each part of a file as it is written: ASCII as itself, or in UTF-16.
enum class Written { AsIs, Utf16 };

struct BoundCase {
    const char* name;
    std::string piece;  // repeated to fill the file
    const char* answer;
    std::string head = "<r><m name=\"a.dll\" ver=\"2\"/>", tail = "</r>";
    Written written = Written::AsIs;
};

// In UTF-16LE, each byte as a unit: ASCII as itself, and the byte 0x01 as
// U+4E2D, a character that takes three bytes in UTF-8.
std::string Write(const std::string& text, Written written)
{
    if (written == Written::AsIs) return text;
    std::string bytes;
    for (const char c : text) bytes += c == '\x01' ? std::string("\x2D\x4E") : std::string{c, '\0'};
    return bytes;
}

const std::string kGbkHead = "<?xml version=\"1.0\" encoding=\"GBK\"?><r><m name=\"a.dll\" ver=\"2\"/>";
const std::string kShiftJisHead = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r><m name=\"a.dll\" ver=\"2\"/>";

class BoundsTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(BoundsTest, AnswersWithinTheBounds)
{
    const BoundCase& c = GetParam();
    const TempDir dir;
    const std::string piece = Write(c.piece, c.written), tail = Write(c.tail, c.written);
    std::string file = c.written == Written::Utf16 ? "\xFF\xFE" + Write(c.head, c.written) : c.head;
    file.reserve(kFileBytes);
    while (file.size() + piece.size() + tail.size() <= kFileBytes) file += piece;
    file += tail;
    dir.Write("AppComs/Main/PortalVer.cfg", file);
    dir.Write("AppComs/Main/KXStatic.cfg", "[StaticInfo]\n");
    dir.Write("AppComs/Main/SubApps.ini", "[SubApps]\nA=C:\\Kx\\a.dll\n");

    const auto start = std::chrono::steady_clock::now();
    const RunResult result = RunProgram({KX_PORTALVER, dir.path().string()}, {"MODULELIB_TRACE", "MODULELIB_APP_PATH"});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The same time under Wine, and more memory there, where some 30 MiB of
    // a process is Wine's own; the costliest of these takes some 44 MiB on
    // Linux.
    EXPECT_LT(took, std::chrono::seconds(2));
    EXPECT_GT(result.peakBytes, 0u);
    EXPECT_LT(result.peakBytes, (UnderWine() ? 100 : 52) * kMiB) << result.peakBytes / kMiB << " MiB";
    EXPECT_EQ(result.out, std::string(c.answer) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Portalver, BoundsTest,
    ::testing::Values(BoundCase{"TextAndElements", "x<a/>", "2"},
                      // A text row after each row that the scan counts, and one more:
                      // as many rows as a document of that count can hold.
                      BoundCase{"TextAndElementsClosedByText", "x<a/>", "1", "<r>", "x</r>"},
                      BoundCase{"EmptyElements", "<a/>", "2"},
                      BoundCase{"TextAndProcessingInstructions", "x<?a?>", "2"},
                      BoundCase{"TextAndComments", "x<!---->", "2"},
                      BoundCase{"TextAndCDataSections", "x<![CDATA[]]>", "2"},
                      BoundCase{"NestedElements", "<a><b/></a>", "2"},
                      BoundCase{"RowsOfTheirOwn", "<m name=\"b.dll\" ver=\"1\"/>", "2"},
                      BoundCase{"ManyAttributesAfterAProcessingInstruction", " a=\"\"", "1",
                                "<?x > <!-- ?><r><m name=\"a.dll\" ver=\"2\"", "/></r><!-- -->"},
                      BoundCase{"DeepAfterAProcessingInstruction", "<a>", "1", "<?x > <!-- ?><r>", "</r><!-- -->"},
                      // Decoded at the door: the text may take more than the file.
                      BoundCase{"Utf16EmptyElements", "<a/>", "2", "<r><m name=\"a.dll\" ver=\"2\"/>", "</r>",
                                Written::Utf16},
                      BoundCase{"Utf16TextAndElements", "\x01<a/>", "2", "<r><m name=\"a.dll\" ver=\"2\"/>", "</r>",
                                Written::Utf16},
                      BoundCase{"Utf16Text", "\x01", "2", "<r><m name=\"a.dll\" ver=\"2\"/>", "</r>", Written::Utf16},
                      BoundCase{"Utf16RowsOfTheirOwn", "<m name=\"\x01.dll\" ver=\"1\"/>", "2",
                                "<r><m name=\"a.dll\" ver=\"2\"/>", "</r>", Written::Utf16},
                      BoundCase{"GbkText", "\xD6\xD0", "2", kGbkHead},
                      BoundCase{"GbkTextAndElements", "\xD6\xD0<a/>", "2", kGbkHead},
                      BoundCase{"GbkRowsOfTheirOwn", "<m name=\"\xD6\xD0.dll\" ver=\"1\"/>", "2", kGbkHead},
                      BoundCase{"ShiftJisText", "\x88\x9F", "2", kShiftJisHead},
                      // Each byte three in UTF-8: 12 MB of text in one node.
                      BoundCase{"ShiftJisHalfWidthKatakana", "\xB1", "2", kShiftJisHead}),
    CaseName());

// A file whose rows share the key of the one module that every
// sub-application has, under keys that the test knows: it chose them. With
// the keys that portalver draws for itself, the rows are as many rows of
// other keys, and the query costs what it costs on names picked at random.
// Names are found by trying counted ones; each of the 250 found stands in
// 200 rows, as costly as 50,000 names found.
constexpr std::uint64_t kKnownSeed = 0;
constexpr std::size_t kRows = 50000, kAimedNames = 250, kSubApps = 16000;
const std::string kModule = "KxQuoteLevel2.dll";

// Names as long as the module's, none of them equal to it.
std::string Numbered(std::uint64_t n)
{
    char name[32];
    std::snprintf(name, sizeof name, "Kx%011llX.dll", static_cast<unsigned long long>(n));
    return name;
}

std::string Installation(const std::vector<std::string>& names)
{
    std::string file = "<r>";
    for (std::size_t i = 0; i < kRows; ++i) file += "<m name=\"" + names[i % names.size()] + "\" ver=\"1\"/>";
    // Found last: every lookup passes every row.
    return file + "<m name=\"" + kModule + "\" ver=\"2\"/></r>";
}

// The shortest of three runs, in turn with the other file's.
TEST(KeyBounds, RowsAimedAtOneKeyCostWhatRowsPickedAtRandomCost)
{
    SeedNameKeys(kKnownSeed);
    const std::uint16_t key = NameKey(kModule);
    std::vector<std::string> aimed;
    for (std::uint64_t n = 0; aimed.size() < kAimedNames; ++n) {
        if (NameKey(Numbered(n)) == key) aimed.push_back(Numbered(n));
    }
    std::mt19937_64 random(1);
    std::vector<std::string> picked;
    for (std::size_t i = 0; i < kRows; ++i) picked.push_back(Numbered(random() >> 20));
    DrawNameKeys();

    std::string subApps = "[SubApps]\n";
    for (std::size_t i = 0; i < kSubApps; ++i) subApps += "S" + std::to_string(i) + "=C:\\Kx\\" + kModule + "\n";
    const TempDir aimedDir, pickedDir;
    for (const auto& [dir, names] : {std::pair{&aimedDir, &aimed}, std::pair{&pickedDir, &picked}}) {
        dir->Write("AppComs/Main/PortalVer.cfg", Installation(*names));
        dir->Write("AppComs/Main/KXStatic.cfg", "[StaticInfo]\n");
        dir->Write("AppComs/Main/SubApps.ini", subApps);
    }
    const auto run = [](const TempDir& dir) {
        const auto start = std::chrono::steady_clock::now();
        const RunResult result = RunProgram({KX_PORTALVER, dir.path().string()}, {"MODULELIB_TRACE", "MODULELIB_APP_PATH"});
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, "2\n");
        return took.count();
    };
    double aimedTook = 1e9, pickedTook = 1e9;
    for (int round = 0; round < 3; ++round) {
        aimedTook = std::min(aimedTook, run(aimedDir));
        pickedTook = std::min(pickedTook, run(pickedDir));
    }
    // Rows of the module's key under the known keys would cost 800 million
    // comparisons of names: seconds, many times the picked rows' time.
    EXPECT_LT(aimedTook, UnderWine() ? 10 : 2);
    EXPECT_LT(aimedTook, pickedTook * 1.5 + 0.25) << "picked at random: " << pickedTook << " s";
}

}  // namespace
