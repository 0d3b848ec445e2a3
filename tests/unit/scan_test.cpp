// The sub-application scan: which file name each sub-application is looked
// up by, and how the versions found decide between 1 and 2.
#include "Installation.h"
#include "support/CaseName.h"

#include <utility>
#include <vector>

namespace {

// Each test writes a portal version file, registers sub-applications with AddSubApp, and checks
// what DetectInnerVerBySubApps makes of the two. The scan loads the file first, then takes the
// part of each module path after the last backslash or drive colon and looks it up in the rows.
// The answer is 2 when some lookup gives "2" and none gives "1"; otherwise, a failed load
// included, it is 1. An optional TInnerVerReading receives the details of the same scan, which
// shows lookups that the answer alone cannot tell apart.
const char* const kTable = R"(<PortalVer>
  <m name="Quote.dll" ver="2"/>
  <m name="trade.dll" ver="2"/>
  <m name="Old.dll" ver="1"/>
  <m name="Padded.dll" ver="01"/>
  <m name="name.dll" ver="2"/>
</PortalVer>)";

using SubApps = std::vector<std::pair<std::string, std::optional<std::string>>>;

// One scan: the sub-applications in the order they are registered, and the answer expected. A path
// of nullopt stands for a sub-application without a record, which is not the same as an empty
// path.
struct ScanCase {
    const char* name;
    SubApps subApps;
    std::int32_t expected;
    // Stands last with a default, so that a case names a table only where kTable does not suit it.
    const char* table = kTable;
};

class ScanTest : public InstallationTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(ScanTest, Decides)
{
    const ScanCase& c = GetParam();
    WritePortalVer(c.table);
    // The order of registration matters: the Version1 cases place the same "1" first, in the
    // middle and last, and the answer must be 1 each time.
    for (const auto& [code, path] : c.subApps) AddSubApp(code, path);

    EXPECT_EQ(DetectInnerVerBySubApps(root()), c.expected);
    // Every entry is looked at, whatever came before it.
    EXPECT_EQ(CallCount("GetpSubAppInfo"), static_cast<int>(c.subApps.size()));
}

// The file name decides, not the folder: "C:\Quote.dll\other.dll" looks up "other.dll", which has
// no row, so the answer is 1. "C:\Kx\" leaves an empty name, which matches a row whose name is
// empty but none of kTable's. "01" is compared as text, so it counts neither as 1 nor as 2.
INSTANTIATE_TEST_SUITE_P(
    Scan, ScanTest,
    ::testing::Values(
        ScanCase{"NoSubApps", {}, 1},
        ScanCase{"AllUnlisted", {{"A", "C:\\x\\a.dll"}, {"B", "C:\\x\\b.dll"}}, 1},
        ScanCase{"OnlyVersion2", {{"Q", "C:\\Kx\\Quote.dll"}, {"T", "C:\\Kx\\trade.dll"}}, 2},
        ScanCase{"Version2BesideUnlisted", {{"A", "a.dll"}, {"Q", "C:\\Kx\\Quote.dll"}, {"B", "b.dll"}}, 2},
        ScanCase{"Version1First", {{"O", "Old.dll"}, {"Q", "Quote.dll"}, {"T", "trade.dll"}}, 1},
        ScanCase{"Version1InTheMiddle", {{"Q", "Quote.dll"}, {"O", "Old.dll"}, {"T", "trade.dll"}}, 1},
        ScanCase{"Version1Last", {{"Q", "Quote.dll"}, {"T", "trade.dll"}, {"O", "Old.dll"}}, 1},
        ScanCase{"OnlyVersion1", {{"O", "D:\\Old.dll"}}, 1},
        ScanCase{"BareFileName", {{"Q", "Quote.dll"}}, 2},
        ScanCase{"DriveWithoutFolder", {{"N", "C:name.dll"}}, 2},
        ScanCase{"OnlyTheLastComponentCounts", {{"N", "C:\\Quote.dll\\other.dll"}}, 1},
        ScanCase{"ForwardSlashesAreNotSeparators", {{"Q", "C:/Kx/Quote.dll"}}, 1},
        ScanCase{"AsciiCaseIsIgnored", {{"Q", "C:\\KX\\QUOTE.DLL"}, {"T", "TrAdE.dLl"}}, 2},
        ScanCase{"SameCodeTwice", {{"Q", "Quote.dll"}, {"Q", "Quote.dll"}}, 2},
        ScanCase{"TwoCodesOneFileName", {{"Q", "C:\\a\\Quote.dll"}, {"R", "D:\\b\\quote.dll"}}, 2},
        ScanCase{"Version01CountsForNeither", {{"P", "Padded.dll"}}, 1},
        ScanCase{"Version01BesideVersion2", {{"P", "Padded.dll"}, {"Q", "Quote.dll"}}, 2},
        ScanCase{"NullRecordCountsForNeither", {{"Z", std::nullopt}, {"Q", "Quote.dll"}}, 2},
        ScanCase{"OnlyNullRecords", {{"Z", std::nullopt}}, 1},
        ScanCase{"TrailingBackslashLooksUpEmptyName", {{"E", "C:\\Kx\\"}}, 2, R"(<r><m name="" ver="2"/></r>)"},
        ScanCase{"EmptyRecordLooksUpEmptyName", {{"E", ""}}, 2, R"(<r><m name="" ver="2"/></r>)"},
        ScanCase{"EmptyNameFindsNoNamedRow", {{"E", "C:\\Kx\\"}}, 1},
        ScanCase{"EmptyTable", {{"Q", "Quote.dll"}}, 1, "<r/>"},
        ScanCase{"ALetterVersionCountsForNeither",
                 {{"A", "a.dll"}, {"Q", "Quote.dll"}},
                 2,
                 R"(<r><m name="a.dll" ver="a"/><m name="Quote.dll" ver="2"/></r>)"},
        ScanCase{"AdjacentCDataSectionsAreRows",
                 {{"X", "C:\\x.dll"}},
                 2,
                 R"(<P><r name="x.dll" ver="2"/><![CDATA[a]]><![CDATA[b]]></P>)"}),
    CaseName());

// 251 letters and ".dll" make 255 bytes. The second row has the same name without its first byte
// and version 1, so a text that lost a byte at the front would answer 1. A text cut at the end
// would match no row and answer 1 too.
TEST_F(InstallationTest, ARecordTextOf255BytesIsReadWhole)
{
    const std::string name = std::string(251, 'n') + ".dll";
    WritePortalVer("<r><m name=\"" + name + "\" ver=\"2\"/><m name=\"" + name.substr(1) + "\" ver=\"1\"/></r>");
    AddSubApp("LONG", name);
    EXPECT_EQ(DetectInnerVerBySubApps(root()), 2);
}

// The literal is split after \x9C because the b that follows is a hexadecimal digit and would
// otherwise become part of the escape.
TEST_F(InstallationTest, OnlyAsciiLettersAreMatchedInEitherCase)
{
    // The file is UTF-8; module paths are in the host's code page.
    WritePortalVer("<r><m name=\"\xC3\x9C" "bersicht.dll\" ver=\"2\"/><m name=\"Kx[1].dll\" ver=\"2\"/>"
                   "<m name=\"KxQuote.dll\" ver=\"2\"/></r>");
    // \u00FC and \u00DC differ outside ASCII; [ and { differ outside the letters.
    AddSubApp("U", WideToAnsi(u"C:\\Kx\\\u00FCBERSICHT.DLL"));
    // [ is 0x5B and { is 0x7B, the same distance of 0x20 as between A and a. A comparison that
    // ignored that bit in every byte would match them.
    AddSubApp("B", "C:\\Kx\\kx{1}.dll");
    EXPECT_EQ(DetectInnerVerBySubApps(root()), 1);
    // A name that differs in ASCII letters alone is found in the same table, so the 1 before came
    // from the names and not from a failed load.
    AddSubApp("Q", "C:\\Kx\\kXqUOTE.dLL");
    EXPECT_EQ(DetectInnerVerBySubApps(root()), 2);
    TInnerVerReading reading;
    AddSubApp("V", WideToAnsi(u"C:\\Kx\\\u00DCBERSICHT.DLL"));
    // Q already makes the answer 2, so only the reading can show whether V was found. Its entries
    // follow the order of registration: U, B, Q, V.
    EXPECT_EQ(DetectInnerVerBySubApps(root(), &reading), 2);
    ASSERT_EQ(reading.SubApps.size(), 4u);
    EXPECT_EQ(reading.SubApps[0].Ver, "unKnow");
    EXPECT_EQ(reading.SubApps[1].Ver, "unKnow");
    EXPECT_EQ(reading.SubApps[3].Ver, "2");
}

TEST_F(InstallationTest, TheFirstOfRowsThatDifferInAsciiCaseAloneCounts)
{
    // The second row has the exact spelling looked up, yet the first row wins, and its "1"
    // decides.
    WritePortalVer(R"(<r><m name="kxnews.dll" ver="1"/><m name="KxNews.dll" ver="2"/><m name="KXNEWS.DLL" ver="2"/></r>)");
    AddSubApp("N", "C:\\Kx\\KxNews.dll");
    EXPECT_EQ(DetectInnerVerBySubApps(root()), 1);
}

TEST_F(InstallationTest, AFailedLoadAnswers1WithoutAskingForTheList)
{
    // The row with "2" is complete before the text breaks off, but a file that fails to load gives
    // no rows to the scan.
    WritePortalVer("<r><m name=\"Quote.dll\" ver=\"2\">");  // cut off
    AddSubApp("Q", "Quote.dll");
    EXPECT_EQ(DetectInnerVerBySubApps(root()), 1);
    // No call at all reached the fake: the load comes before the list of sub-applications is asked
    // for.
    EXPECT_TRUE(Fake().calls.empty());
}

TEST_F(InstallationTest, ThePortalVersionFileIsReadAnewEachScan)
{
    AddSubApp("Q", "Quote.dll");
    WritePortalVer(R"(<r><m name="Quote.dll" ver="2"/></r>)");
    EXPECT_EQ(DetectInnerVerBySubApps(root()), 2);
    WritePortalVer(R"(<r><m name="Quote.dll" ver="1"/></r>)");
    EXPECT_EQ(DetectInnerVerBySubApps(root()), 1);
    // With no file left to load, the scan answers 1 and does not fail.
    std::filesystem::remove(dir.path() / "AppComs/Main/PortalVer.cfg");
    EXPECT_EQ(DetectInnerVerBySubApps(root()), 1);
}

TEST_F(InstallationTest, TheReadingHoldsEachLookupAsTheScanMadeIt)
{
    WritePortalVer(kTable);
    AddSubApp("Q", "C:\\Kx\\QUOTE.dll");
    AddSubApp("Z", std::nullopt);
    AddSubApp("P", "D:Padded.dll");
    AddSubApp("N", "C:\\Kx\\News.dll");
    TInnerVerReading reading;
    EXPECT_EQ(DetectInnerVerBySubApps(root(), &reading), 2);
    EXPECT_TRUE(reading.Scanned);
    EXPECT_TRUE(reading.Loaded);
    EXPECT_EQ(reading.PortalVerFile, root() + "AppComs\\Main\\PortalVer.cfg");
    // Must stop the test when it fails, since the loop below indexes four entries.
    ASSERT_EQ(reading.SubApps.size(), 4u);
    struct Expected {
        const char* code;
        bool hasRecord;
        const char* modulePath;
        const char* fileName;
        const char* ver;
        std::int32_t countsFor;
    };
    // ModulePath and FileName keep the case of the record, though the lookup ignores it. Z has no
    // record, so its Ver stays empty, while N was looked up in vain and holds "unKnow". Both count
    // for 0, as does the "01" of P.
    const Expected expected[] = {{"Q", true, "C:\\Kx\\QUOTE.dll", "QUOTE.dll", "2", 2},
                                 {"Z", false, "", "", "", 0},
                                 {"P", true, "D:Padded.dll", "Padded.dll", "01", 0},
                                 {"N", true, "C:\\Kx\\News.dll", "News.dll", "unKnow", 0}};
    for (std::size_t i = 0; i < 4; ++i) {
        const TSubAppLookup& got = reading.SubApps[i];
        EXPECT_EQ(got.Code, expected[i].code) << i;
        EXPECT_EQ(got.HasRecord, expected[i].hasRecord) << i;
        EXPECT_EQ(got.ModulePath, expected[i].modulePath) << i;
        EXPECT_EQ(got.FileName, expected[i].fileName) << i;
        EXPECT_EQ(got.Ver, expected[i].ver) << i;
        EXPECT_EQ(got.CountsFor, expected[i].countsFor) << i;
    }
}

TEST_F(InstallationTest, TheReadingSaysWhyTheFileDidNotLoad)
{
    // No file has been written yet, so this first scan meets a missing one.
    AddSubApp("Q", "Quote.dll");
    TInnerVerReading reading;
    EXPECT_EQ(DetectInnerVerBySubApps(root(), &reading), 1);
    EXPECT_TRUE(reading.Scanned);
    EXPECT_FALSE(reading.Loaded);
    EXPECT_EQ(reading.LoadStatus.error, xml::LoadError::Missing);
    EXPECT_TRUE(reading.SubApps.empty());

    WritePortalVer("<r><m name=\"Quote.dll\" ver=\"2\">");
    // Cleared so that nothing from the first scan can pass for a result of the second.
    reading = {};
    EXPECT_EQ(DetectInnerVerBySubApps(root(), &reading), 1);
    EXPECT_EQ(reading.LoadStatus.error, xml::LoadError::NotWellFormed);
    // Covers both scans: neither failed load went on to ask for the sub-applications.
    EXPECT_TRUE(Fake().calls.empty());
}

}  // namespace
