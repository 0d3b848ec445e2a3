// The exported query: the order in which the settings and the scan decide,
// and exactly what it asks of the module library.
#include "Installation.h"
#include "support/CaseName.h"

#include <climits>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// The step of the decision that gives the answer.
enum class Step { UserType, InnerVerType, Scan };

// One combination of the two settings and the scan, with the answer and the step it must come
// from.
struct DecisionCase {
    const char* name;
    std::optional<IniAnswer> userType;      // nullopt: the key is not there
    std::optional<IniAnswer> innerVerType;
    // Either 1 or 2. Where a setting settles the answer this differs from expected, so a query
    // that wrongly took the scan's answer would fail the case.
    std::int32_t scanGives;                 // what the sub-applications say
    std::int32_t expected;
    Step settledBy;
};

// The file that most scans here read: a module named a.dll gives 2, and one named b.dll gives 1.
const char* const kTwoRows = R"(<r><m name="a.dll" ver="2"/><m name="b.dll" ver="1"/></r>)";

class DecisionTest : public InstallationTest, public ::testing::WithParamInterface<DecisionCase> {};

// Runs each case twice, through the exported function and through DecideInnerVer, which also
// reports what was read. The fake's answers are not used up, so both runs see the same
// installation.
TEST_P(DecisionTest, SettingsFirstThenTheScan)
{
    const DecisionCase& c = GetParam();
    WriteSettings();
    if (c.userType) Fake().ini["UserType"] = *c.userType;
    if (c.innerVerType) Fake().ini["InnerVerType"] = *c.innerVerType;
    WritePortalVer(kTwoRows);
    // The folder part must not matter: the rows hold bare file names, and x\a.dll still has to
    // match a.dll.
    AddSubApp("A", c.scanGives == 2 ? "x\\a.dll" : "x\\b.dll");

    EXPECT_EQ(Query(), c.expected);

    // The same routine, asked what it read: it went as far as the step that
    // settled the answer, and no further.
    TInnerVerReading reading;
    EXPECT_EQ(DecideInnerVer(root().c_str(), &reading), c.expected);
    EXPECT_EQ(reading.Answer, c.expected);
    EXPECT_TRUE(reading.UserType.Asked);
    EXPECT_EQ(reading.InnerVerType.Asked, c.settledBy != Step::UserType);
    EXPECT_EQ(reading.Scanned, c.settledBy == Step::Scan);
    // A value stored by a read that returned false must not show. With IniAnswer{false, 1} the
    // fake stores 1, yet 0 is expected here.
    EXPECT_EQ(reading.UserType.Value, c.userType && c.userType->result ? c.userType->stored : 0);
    // When UserType has settled the answer, InnerVerType was never asked, so there is no value to
    // compare.
    if (c.settledBy != Step::UserType) {
        EXPECT_EQ(reading.InnerVerType.Value, c.innerVerType && c.innerVerType->result ? c.innerVerType->stored : 0);
    }
    EXPECT_EQ(reading.SubApps.size(), c.settledBy == Step::Scan ? 1u : 0u);
}

// UserType settles only at 1, and then gives 3. InnerVerType settles at 1 or 2 and gives that
// number. Any other value, or a failed read, passes the decision on: with UserType 0 and
// InnerVerType 3 the scan answers, and b.dll makes it 1.
INSTANTIATE_TEST_SUITE_P(
    Query, DecisionTest,
    ::testing::Values(
        DecisionCase{"UserType1Gives3", IniAnswer{true, 1}, IniAnswer{true, 2}, 2, 3, Step::UserType},
        DecisionCase{"UserType1WinsOverInnerVer1", IniAnswer{true, 1}, IniAnswer{true, 1}, 1, 3, Step::UserType},
        DecisionCase{"InnerVer1WithUserType0", IniAnswer{true, 0}, IniAnswer{true, 1}, 2, 1, Step::InnerVerType},
        DecisionCase{"InnerVer2WithUserType2", IniAnswer{true, 2}, IniAnswer{true, 2}, 1, 2, Step::InnerVerType},
        DecisionCase{"InnerVer1WithUserTypeMinus1", IniAnswer{true, -1}, IniAnswer{true, 1}, 2, 1, Step::InnerVerType},
        DecisionCase{"NeitherSettlesScanGives2", IniAnswer{true, 0}, IniAnswer{true, 0}, 2, 2, Step::Scan},
        DecisionCase{"NeitherSettlesScanGives1", IniAnswer{true, 0}, IniAnswer{true, 0}, 1, 1, Step::Scan},
        DecisionCase{"InnerVer3IsNotAnAnswer", IniAnswer{true, 0}, IniAnswer{true, 3}, 1, 1, Step::Scan},
        DecisionCase{"InnerVerMinus1LeavesItToTheScan", IniAnswer{true, 0}, IniAnswer{true, -1}, 2, 2, Step::Scan},
        DecisionCase{"InnerVerIntMinLeavesItToTheScan", IniAnswer{true, 0}, IniAnswer{true, INT_MIN}, 2, 2, Step::Scan},
        DecisionCase{"InnerVerIntMaxLeavesItToTheScan", IniAnswer{true, 0}, IniAnswer{true, INT_MAX}, 1, 1, Step::Scan},
        DecisionCase{"UserType3DecidesNothing", IniAnswer{true, 3}, IniAnswer{true, 0}, 2, 2, Step::Scan},
        DecisionCase{"UnreadableUserTypeCountsAs0", std::nullopt, IniAnswer{true, 2}, 1, 2, Step::InnerVerType},
        DecisionCase{"FalseAfterStoring1CountsAs0", IniAnswer{false, 1}, IniAnswer{true, 0}, 2, 2, Step::Scan},
        DecisionCase{"FalseAfterStoringInnerVer2CountsAs0", IniAnswer{true, 0}, IniAnswer{false, 2}, 1, 1, Step::Scan},
        DecisionCase{"NothingReadableLeavesItToTheScan", std::nullopt, std::nullopt, 2, 2, Step::Scan}),
    CaseName());

// No portal version file is written, so a scan could only answer 1. The 3 and the 2 must therefore
// come from the settings.
TEST_F(InstallationTest, SettingsThatSettleAskNoMore)
{
    WriteSettings();
    SetSetting("UserType", true, 1);
    SetSetting("InnerVerType", true, 2);

    EXPECT_EQ(Query(), 3);
    // The last argument logged is what the variable held before the call, so "*0" also checks that
    // it starts at zero.
    EXPECT_EQ(Fake().calls, (Calls{"GetAppPath()", "ReadIniValueInt(" + settingsPath() + ", StaticInfo, UserType, 0, *0)"}));

    // The reset also clears the path that SetUp gave and the script for UserType. The settings
    // file stays on disk, so both keys are still asked, and UserType now counts as 0.
    ResetFake();
    Fake().appPath = dir.prefix();
    SetSetting("InnerVerType", true, 2);
    EXPECT_EQ(Query(), 2);
    EXPECT_EQ(CallCount("ReadIniValueInt"), 2);
    EXPECT_EQ(CallCount("GetALLSubAppCodeList"), 0);
}

TEST_F(InstallationTest, ARootThatIsNeverReadMayBeAnything)
{
    WriteSettings();
    SetSetting("UserType", true, 1);
    // Reading through either address would crash the test.
    EXPECT_EQ(getPortalInVersion(nullptr, 0), 3);
    // The root is needed only for the scan, so a setting that settles the answer must leave the
    // pointer alone. UserType does so here, InnerVerType in the last call.
    EXPECT_EQ(getPortalInVersion(reinterpret_cast<const char*>(16), 0), 3);

    SetSetting("UserType", true, 0);
    SetSetting("InnerVerType", true, 1);
    EXPECT_EQ(getPortalInVersion(reinterpret_cast<const char*>(16), -1), 1);
}

TEST_F(InstallationTest, ReachingTheScanCallsTheModuleLibraryInOrder)
{
    WriteSettingsThatSettleNothing();
    WritePortalVer(kTwoRows);
    AddSubApp("QUOTE", "C:\\Kx\\a.dll");
    AddSubApp("TRADE", "C:\\Kx\\c.dll");

    EXPECT_EQ(Query(), 2);
    // The path is asked for once per setting. The first module already matches a row with version
    // 2, yet the second is still looked up; it has no row and does not change the answer.
    EXPECT_EQ(Fake().calls, (Calls{
                                "GetAppPath()",
                                "ReadIniValueInt(" + settingsPath() + ", StaticInfo, UserType, 0, *0)",
                                "GetAppPath()",
                                "ReadIniValueInt(" + settingsPath() + ", StaticInfo, InnerVerType, 0, *0)",
                                "GetALLSubAppCodeList(Count 0)",
                                "GetpSubAppInfo(QUOTE)",
                                "GetpSubAppInfo(TRADE)",
                            }));
}

TEST_F(InstallationTest, WithoutTheSettingsFileNoSettingIsRead)
{
    SetSetting("UserType", true, 1);  // would give 3 if it were asked
    WritePortalVer(kTwoRows);
    AddSubApp("QUOTE", "a.dll");

    EXPECT_EQ(Query(), 2);
    // The path is still asked for twice, since each setting looks for the file on its own before
    // reading.
    EXPECT_EQ(Fake().calls, (Calls{"GetAppPath()", "GetAppPath()", "GetALLSubAppCodeList(Count 0)",
                                   "GetpSubAppInfo(QUOTE)"}));
}

TEST_F(InstallationTest, AFolderNamedLikeTheSettingsFileIsNoSettingsFile)
{
    // Writing a file below that name makes KXStatic.cfg a folder. If it passed for the settings
    // file, UserType would give 3.
    dir.Write("AppComs/Main/KXStatic.cfg/inside", "");
    SetSetting("UserType", true, 1);
    EXPECT_EQ(Query(), 1);
    EXPECT_EQ(CallCount("ReadIniValueInt"), 0);
}

TEST_F(InstallationTest, EachQueryReadsTheSettingsAnew)
{
    WriteSettings();
    SetSetting("UserType", true, 1);
    EXPECT_EQ(Query(), 3);
    SetSetting("UserType", true, 0);
    SetSetting("InnerVerType", true, 2);
    EXPECT_EQ(Query(), 2);
    std::filesystem::remove(dir.path() / "AppComs/Main/KXStatic.cfg");
    EXPECT_EQ(Query(), 1);
    // The first query stops at UserType and asks for the path once. The second goes on to
    // InnerVerType and asks twice, and so does the third, though the file is gone: 1 + 2 + 2.
    EXPECT_EQ(CallCount("GetAppPath"), 5);
}

TEST_F(InstallationTest, WithoutAPortalVersionFileTheListIsNotAsked)
{
    AddSubApp("QUOTE", "a.dll");
    EXPECT_EQ(Query(), 1);
    EXPECT_EQ(CallCount("GetALLSubAppCodeList"), 0);
    EXPECT_EQ(CallCount("GetpSubAppInfo"), 0);
}

TEST_F(InstallationTest, ANullRootAnswers1WithoutReadingOrAsking)
{
    WritePortalVer(kTwoRows);
    AddSubApp("QUOTE", "a.dll");
    EXPECT_EQ(getPortalInVersion(nullptr, 0), 1);
    // The settings come first even with a null root, which accounts for these two calls; nothing
    // is asked for the scan.
    EXPECT_EQ(Fake().calls, (Calls{"GetAppPath()", "GetAppPath()"}));
    // SetUp emptied the table, so a row here would mean that a file had been loaded.
    EXPECT_TRUE(PortalVerTable.Rows.empty());
}

TEST_F(InstallationTest, TheRootIsJoinedWithoutASeparator)
{
    // "<dir>/inst" names the file "<dir>/instAppComs\Main\PortalVer.cfg".
    dir.Write("instAppComs/Main/PortalVer.cfg", kTwoRows);
    AddSubApp("QUOTE", "a.dll");
    // The string has no separator at its end, unlike dir.prefix(), which the other tests pass as
    // the root.
    const std::string root = (dir.path() / "inst").string();
    EXPECT_EQ(getPortalInVersion(root.c_str(), 0), 2);
}

TEST_F(InstallationTest, AnEmptyRootReadsTheRelativePath)
{
    dir.Write("AppComs/Main/PortalVer.cfg", kTwoRows);
    AddSubApp("QUOTE", "a.dll");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const std::int32_t answer = getPortalInVersion("", 0);
    // The working folder belongs to the whole process, so it is put back before anything is
    // checked; later tests would otherwise resolve relative paths in this one's folder.
    std::filesystem::current_path(previous);
    EXPECT_EQ(answer, 2);
}

TEST_F(InstallationTest, TheSecondArgumentChangesNothing)
{
    WritePortalVer(kTwoRows);
    AddSubApp("QUOTE", "a.dll");
    for (const std::int32_t reserved : {0, 1, -1, INT_MIN, INT_MAX}) EXPECT_EQ(Query(reserved), 2) << reserved;
}

TEST_F(InstallationTest, TheCallerStringIsCopiedNotKeptOrChanged)
{
    WritePortalVer(kTwoRows);
    AddSubApp("QUOTE", "a.dll");
    std::string root = dir.prefix();
    const std::string before = root;
    EXPECT_EQ(getPortalInVersion(root.c_str(), 0), 2);
    EXPECT_EQ(root, before);
}

class FailureTest : public InstallationTest, public ::testing::WithParamInterface<ModuleLibFailure> {};

// Both settings are 0 and there are three sub-applications, so that every call listed in
// kModuleLibFailures is reached, up to the third GetpSubAppInfo.
TEST_P(FailureTest, AModuleLibraryFailurePassesOutUnchanged)
{
    const ModuleLibFailure& c = GetParam();
    WriteSettingsThatSettleNothing();
    WritePortalVer(kTwoRows);
    AddSubApp("QUOTE", "a.dll");
    AddSubApp("TRADE", "a.dll");
    AddSubApp("NEWS", "a.dll");
    Fake().failOperation = c.operation;
    Fake().failCall = c.call;

    try {
        Query();
        // Reached only if the exception was swallowed on the way or the chosen call was never
        // made.
        ADD_FAILURE() << "the query returned";
    } catch (const HostFailure& failure) {
        EXPECT_EQ(failure.operation, c.operation);
        EXPECT_EQ(failure.call, c.call);
    }
    // The failed call is the last one made.
    EXPECT_EQ(Fake().calls.back().substr(0, std::string(c.operation).size()), c.operation);

    // The next query answers as if nothing had happened.
    Fake().failOperation.clear();
    // The counts run on from the failed query. With failOperation empty no call can match, so
    // failCall may keep its value.
    Fake().calls.clear();
    EXPECT_EQ(Query(), 2);
}

INSTANTIATE_TEST_SUITE_P(Query, FailureTest, ::testing::ValuesIn(kModuleLibFailures), CaseName());


TEST_F(InstallationTest, ANullRootReadsNoPortalVersionFileInTheWorkingFolder)
{
    // Where an empty root finds a file that answers 2.
    dir.Write("AppComs/Main/PortalVer.cfg", kTwoRows);
    AddSubApp("QUOTE", "a.dll");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    // The same setup as for the empty root, which answers 2. A null root treated as an empty
    // string would find this file too, so the 1 shows that the two are kept apart.
    const std::int32_t answer = getPortalInVersion(nullptr, 0);
    std::filesystem::current_path(previous);
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(PortalVerTable.Rows.empty());
}

}  // namespace
