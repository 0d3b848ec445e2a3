// The stand-in module library, through the operations it exports.
#include "ModuleLib.h"
#include "runtime/NativeFile.h"
#include "support/CaptureStderr.h"
#include "support/CaseName.h"
#include "support/Env.h"
#include "support/FileTime.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <climits>
#include <filesystem>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// One ini text and what reading UserType from its StaticInfo section must give. An empty expected
// asks for two things: the call returns false, and the caller's variable keeps what it held.
struct IniCase {
    const char* name;
    const char* text;
    std::optional<std::int32_t> expected;  // nullopt: false
};

class ReadIniValueIntTest : public ::testing::TestWithParam<IniCase> {};

TEST_P(ReadIniValueIntTest, ReadsUserType)
{
    const TempDir dir;
    const std::string file = dir.Write("KXStatic.cfg", GetParam().text).string();
    // A number no case expects, so a write on the failing path shows up. For MissingKey the
    // variable must still be -12345 afterwards, not the 0 passed as the fourth argument.
    std::int32_t value = -12345;
    const bool result = ReadIniValueInt(file, "StaticInfo", "UserType", 0, &value);
    EXPECT_EQ(result, GetParam().expected.has_value());
    EXPECT_EQ(value, GetParam().expected.value_or(-12345));
}

// Several cases work in pairs. 2147483647 is read and 2147483648 refused, likewise at the lower
// end, so a value out of range is neither wrapped nor clamped. FirstSectionWins and
// LaterRepeatOfTheSection together say that the search runs through repeated sections until the
// key turns up, and stops at the first hit. In LongCommentHidesNoKey the comment line itself ends
// in UserType=1: a reader that cut long lines into pieces could take that tail for a key and
// answer 1 instead of 2.
INSTANTIATE_TEST_SUITE_P(
    ModuleLib, ReadIniValueIntTest,
    ::testing::Values(
        IniCase{"Plain", "[StaticInfo]\nUserType=1\n", 1},
        IniCase{"NamesIgnoreCase", "[staticinfo]\nUSERTYPE=2\n", 2},
        IniCase{"BlanksTrimmed", "  [ StaticInfo ]  \n\t UserType \t=\t 7 \t\n", 7},
        IniCase{"IndentedAfterAnotherKey", "[StaticInfo]\nInnerVerType=2\n    UserType = 1\n", 1},
        IniCase{"Crlf", "[StaticInfo]\r\nUserType=3\r\n", 3},
        IniCase{"ByteOrderMark", "\xEF\xBB\xBF[StaticInfo]\nUserType=4\n", 4},
        IniCase{"NoFinalLineEnd", "[StaticInfo]\nUserType=5", 5},
        IniCase{"Negative", "[StaticInfo]\nUserType=-1\n", -1},
        IniCase{"PlusSign", "[StaticInfo]\nUserType=+1\n", 1},
        IniCase{"Int32Max", "[StaticInfo]\nUserType=2147483647\n", INT_MAX},
        IniCase{"Int32Min", "[StaticInfo]\nUserType=-2147483648\n", INT_MIN},
        IniCase{"FirstOccurrenceWins", "[StaticInfo]\nUserType=1\nUserType=2\n", 1},
        IniCase{"FirstSectionWins", "[StaticInfo]\nUserType=1\n[StaticInfo]\nUserType=2\n", 1},
        IniCase{"LaterRepeatOfTheSection", "[StaticInfo]\nA=1\n[Other]\nUserType=9\n[StaticInfo]\nUserType=2\n", 2},
        IniCase{"CommentsSkipped", "[StaticInfo]\n;UserType=1\n#UserType=2\nUserType=3\n", 3},
        IniCase{"LongCommentHidesNoKey",
                "[StaticInfo]\n;" "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                "UserType=1\nUserType=2\n", 2},
        IniCase{"OtherSection", "[Other]\nUserType=1\n", std::nullopt},
        IniCase{"NoSection", "UserType=1\n", std::nullopt},
        IniCase{"MissingKey", "[StaticInfo]\nInnerVerType=1\n", std::nullopt},
        IniCase{"Empty", "", std::nullopt},
        IniCase{"EmptyValue", "[StaticInfo]\nUserType=\n", std::nullopt},
        IniCase{"Text", "[StaticInfo]\nUserType=abc\n", std::nullopt},
        IniCase{"Fraction", "[StaticInfo]\nUserType=1.0\n", std::nullopt},
        IniCase{"Hexadecimal", "[StaticInfo]\nUserType=0x1\n", std::nullopt},
        IniCase{"TrailingText", "[StaticInfo]\nUserType=1 ; admin\n", std::nullopt},
        IniCase{"BlankInside", "[StaticInfo]\nUserType=1 2\n", std::nullopt},
        IniCase{"SignOnly", "[StaticInfo]\nUserType=-\n", std::nullopt},
        IniCase{"TwoSigns", "[StaticInfo]\nUserType=+-1\n", std::nullopt},
        IniCase{"TooLarge", "[StaticInfo]\nUserType=2147483648\n", std::nullopt},
        IniCase{"TooSmall", "[StaticInfo]\nUserType=-2147483649\n", std::nullopt},
        IniCase{"KeyWithoutEquals", "[StaticInfo]\nUserType\n", std::nullopt},
        IniCase{"UnclosedSectionIsNoSection", "[StaticInfo\nUserType=1\n", std::nullopt}),
    CaseName());

// A read that fails must return false without throwing and without touching the caller's variable,
// hence the 7 checked once after both calls.
TEST(ModuleLib, ReadIniValueIntFailsForFilesItCannotRead)
{
    const TempDir dir;
    std::int32_t value = 7;
    EXPECT_FALSE(ReadIniValueInt(dir.prefix() + "missing.cfg", "StaticInfo", "UserType", 0, &value));
    // The path is the folder itself. On POSIX systems a folder can be opened for reading and only
    // the read fails, so this takes another way to failure than the missing file above.
    EXPECT_FALSE(ReadIniValueInt(dir.path().string(), "StaticInfo", "UserType", 0, &value));
    EXPECT_EQ(value, 7);
}

// The file is created with forward slashes and opened with backslashes. Outside Windows a
// backslash is an ordinary character in a file name, so the call succeeds only if the library
// translates the path first.
TEST(ModuleLib, ReadIniValueIntOpensBackslashPaths)
{
    const TempDir dir;
    dir.Write("AppComs/Main/KXStatic.cfg", "[StaticInfo]\nInnerVerType=2\n");
    std::int32_t value = 0;
    EXPECT_TRUE(ReadIniValueInt(dir.prefix() + "AppComs\\Main\\KXStatic.cfg", "StaticInfo", "InnerVerType", 0, &value));
    EXPECT_EQ(value, 2);
}

TEST(ModuleLib, GetAppPathEndsInASeparator)
{
    {
        // No separator at the end: the platform's own is added.
        const ScopedEnv env("MODULELIB_APP_PATH", "/opt/kx");
        EXPECT_EQ(GetAppPath(), std::string("/opt/kx") + kPathSeparator);
    }
    {
        // A path that already ends in a backslash comes back as it is, also where kPathSeparator
        // is another character. Adding a second separator would alter every path built on the
        // result.
        const ScopedEnv env("MODULELIB_APP_PATH", "C:\\Kx\\");
        EXPECT_EQ(GetAppPath(), "C:\\Kx\\");
    }
    // With the variable unset the path comes from elsewhere, so the test can't name it and checks
    // only its form: not empty, ending in the separator, and an existing folder.
    const ScopedEnv env("MODULELIB_APP_PATH", std::nullopt);
    const std::string programFolder = GetAppPath();
    // An assertion that ends the test, because back() on an empty string is undefined.
    ASSERT_FALSE(programFolder.empty());
    EXPECT_EQ(programFolder.back(), kPathSeparator);
    EXPECT_TRUE(std::filesystem::is_directory(programFolder)) << programFolder;
}

class SubAppsTest : public ::testing::Test {
protected:
    void Write(const std::string& text) const { dir.Write("AppComs/Main/SubApps.ini", text); }
    // Runs one full query, which is the moment the library looks at the file. After Write, a test
    // must call this before ModulePath, or the record may still come from the list read earlier.
    std::vector<std::string> Codes() const
    {
        TStringList list;
        GetALLSubAppCodeList(&list);
        std::vector<std::string> codes;
        for (int i = 0; i < list.Count(); ++i) codes.push_back(list[i]);
        return codes;
    }
    // Keeps two answers apart: nullopt for a code without a record, and an empty string for a code
    // whose line has nothing after the equals sign. The path is copied out at once, so no test
    // holds the library's pointer across a later query.
    std::optional<std::string> ModulePath(const std::string& code) const
    {
        const TSubAppInfo* info = GetpSubAppInfo(code);
        return info == nullptr ? std::nullopt : std::optional(FromShortString(info->ModulePath));
    }

    // Must stay declared before appPath, whose initializer calls dir.prefix(). Members are
    // destroyed in reverse order, so the variable is put back before the folder goes.
    TempDir dir;
    ScopedEnv appPath{"MODULELIB_APP_PATH", dir.prefix()};
};

// The list keeps duplicates and goes on in the second section, since [subapps] matches [SubApps]
// whatever the case. Codes are stricter: "quote" finds nothing. TRADE is listed twice, but its
// record is that of the first line, C:\Kx\Trade.dll.
TEST_F(SubAppsTest, ListsEveryLineOfTheSectionInFileOrder)
{
    Write("[Other]\nX=x.dll\n[SubApps]\nTRADE=C:\\Kx\\Trade.dll\nQUOTE=C:\\Kx\\Quote.dll\nTRADE=D:\\Trade.dll\n"
          "; NEWS=News.dll\n# OLD=Old.dll\n[subapps]\nEMPTY=\n");
    EXPECT_EQ(Codes(), (std::vector<std::string>{"TRADE", "QUOTE", "TRADE", "EMPTY"}));
    EXPECT_EQ(ModulePath("QUOTE"), "C:\\Kx\\Quote.dll");
    EXPECT_EQ(ModulePath("TRADE"), "C:\\Kx\\Trade.dll");
    EXPECT_EQ(ModulePath("EMPTY"), "");
    EXPECT_EQ(ModulePath("X"), std::nullopt);
    EXPECT_EQ(ModulePath("quote"), std::nullopt);
}

TEST_F(SubAppsTest, TheListIsReadAgainWhenTheFileChanges)
{
    const std::filesystem::path file = dir.path() / "AppComs/Main/SubApps.ini";
    Write("[SubApps]\nA=a.dll\n");
    EXPECT_EQ(Codes(), std::vector<std::string>{"A"});
    // The base for the times set below. An hour before it differs from the time of any write made
    // during the test, so the step that uses it doesn't depend on how finely the file system keeps
    // time.
    const auto written = std::filesystem::last_write_time(file);

    // Another size.
    Write("[SubApps]\nA=a.dll\nB=b.dll\n");
    EXPECT_EQ(Codes(), (std::vector<std::string>{"A", "B"}));
    // The same size, written at another time.
    Write("[SubApps]\nC=c.dll\nD=d.dll\n");
    // Both texts are 26 bytes long, so the time alone has to give the change away. It is set after
    // Write, because writing renews it.
    std::filesystem::last_write_time(file, written - std::chrono::hours(1));
    EXPECT_EQ(Codes(), (std::vector<std::string>{"C", "D"}));
    EXPECT_EQ(ModulePath("D"), "d.dll");
    // The same size and time: what was read before still answers.
    Write("[SubApps]\nE=e.dll\nF=f.dll\n");
    // Puts back exactly the time of the last read. With the size equal too, the library has
    // nothing to tell the texts apart by and answers C and D, though the file now holds E and F.
    std::filesystem::last_write_time(file, written - std::chrono::hours(1));
    EXPECT_EQ(Codes(), (std::vector<std::string>{"C", "D"}));
    // Gone: no sub-applications.
    std::filesystem::remove(file);
    EXPECT_TRUE(Codes().empty());
}

TEST_F(SubAppsTest, TheStampTellsEveryRewriteFromTheLastRead)
{
    const std::string file = (dir.path() / "AppComs/Main/SubApps.ini").string();
    // Well inside one second, and a time no file of the test has.
    const std::int64_t second = 1700000000;
    const std::int32_t first = 300000000;
    struct Case {
        const char* name;
        const char* rewrite;
        std::int32_t written;  // nanoseconds into the second
        std::vector<std::string> codes;
    };
    // The starting text is 18 bytes. The rewrites with C are also 18, the one with CC is 19. The
    // times are 0.3 s into the second for the last read and 0.5 s for the first rewrite, so that
    // case passes only if the fraction of the second is compared.
    const Case cases[] = {
        // Within one second: a stamp of whole seconds would keep the old list.
        {"SameSizeWithinTheSameSecond", "[SubApps]\nC=c.dll\n", first + 200000000, {"C"}},
        // The time put back: only the size tells.
        {"OtherSizeAtTheSameTime", "[SubApps]\nCC=c.dll\n", first, {"CC"}},
        {"SameSizeAtTheSameTime", "[SubApps]\nC=c.dll\n", first, {"A"}},
    };
    for (const Case& c : cases) {
        Write("[SubApps]\nA=a.dll\n");
        // A second earlier than any time a case ends with, so the list left by the case before
        // can't answer and A is really read from the file.
        ASSERT_TRUE(SetWriteTime(file, second - 1, 0));
        ASSERT_EQ(Codes(), std::vector<std::string>{"A"}) << c.name;
        ASSERT_TRUE(SetWriteTime(file, second, first));
        // This query makes the library hold the stamp that the rewrite is measured against.
        // Without it the held time would still be one second earlier, and SameSizeAtTheSameTime
        // would read the file again and find C instead of A.
        ASSERT_EQ(Codes(), std::vector<std::string>{"A"}) << c.name;
        Write(c.rewrite);
        ASSERT_TRUE(SetWriteTime(file, second, c.written));
        EXPECT_EQ(Codes(), c.codes) << c.name;
        // The records follow the list, not the file: in the last case A still has one although the
        // file now names C.
        EXPECT_TRUE(ModulePath(c.codes[0]).has_value()) << c.name;
    }
}

// A missing file is an ordinary state, giving an empty list and no record. It must not throw,
// unlike a file that is there but can't be read.
TEST_F(SubAppsTest, NoFileMeansNoSubApps)
{
    EXPECT_TRUE(Codes().empty());
    EXPECT_EQ(ModulePath("QUOTE"), std::nullopt);
}

TEST_F(SubAppsTest, AModulePathOf255BytesFitsTheRecord)
{
    // 3 + 248 + 4 = 255 bytes, the most a short string can hold, as its length is kept in one
    // byte.
    const std::string path = "C:\\" + std::string(248, 'p') + ".dll";
    ASSERT_EQ(path.size(), 255u);
    Write("[SubApps]\nLONG=" + path + "\n");
    EXPECT_EQ(Codes(), std::vector<std::string>{"LONG"});
    EXPECT_EQ(ModulePath("LONG"), path);
}

TEST_F(SubAppsTest, ALongerModulePathIsAnErrorNamingTheCodeAndTheFile)
{
    // 3 + 253 = 256 bytes, one more than fits. QUOTE comes first and is fine by itself, yet the
    // list must be empty after the error, so a caller never gets half a list.
    Write("[SubApps]\nQUOTE=Quote.dll\nLONG=C:\\" + std::string(253, 'p') + "\n");
    TStringList list;
    try {
        GetALLSubAppCodeList(&list);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("LONG"), std::string::npos) << message;
        EXPECT_NE(message.find(dir.prefix() + "AppComs\\Main\\SubApps.ini"), std::string::npos) << message;
    }
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(SubAppsTest, AnUnreadableListIsAnError)
{
    // Writing a file beneath SubApps.ini makes that name a folder: it exists, so it doesn't count
    // as missing, but no list can be read from it.
    dir.Write("AppComs/Main/SubApps.ini/inside", "");
    EXPECT_THROW(Codes(), std::runtime_error);
}

TEST(ModuleLib, TracesEachCallOnOneLine)
{
    const TempDir dir;
    dir.Write("AppComs/Main/KXStatic.cfg", "[StaticInfo]\nUserType=1\n");
    dir.Write("AppComs/Main/SubApps.ini", "[SubApps]\nQUOTE=C:\\Kx\\Quote.dll\nTRADE=Trade.dll\n");
    const ScopedEnv appPath("MODULELIB_APP_PATH", dir.prefix());
    const ScopedEnv trace("MODULELIB_TRACE", "1");
    const std::string settings = dir.prefix() + "AppComs\\Main\\KXStatic.cfg";

    // Capturing starts once the files and variables are set up, and the text is compared whole, so
    // any extra line from a call fails the test. A failed read is traced without a value, and
    // paths appear as the caller gave them, backslashes undoubled.
    CaptureStderr captured;
    std::int32_t value = 0;
    GetAppPath();
    ReadIniValueInt(settings, "StaticInfo", "UserType", 0, &value);
    ReadIniValueInt(settings, "StaticInfo", "InnerVerType", 0, &value);
    TStringList list;
    GetALLSubAppCodeList(&list);
    GetpSubAppInfo("QUOTE");
    GetpSubAppInfo("NONE");
    EXPECT_EQ(captured.Text(),
              "ModuleLib.GetAppPath() -> \"" + dir.prefix() + "\"\n"
              "ModuleLib.ReadIniValueInt(\"" + settings + "\", \"StaticInfo\", \"UserType\", 0) -> true, 1\n"
              "ModuleLib.ReadIniValueInt(\"" + settings + "\", \"StaticInfo\", \"InnerVerType\", 0) -> false\n"
              "ModuleLib.GetALLSubAppCodeList() -> 2 codes: QUOTE, TRADE\n"
              "ModuleLib.GetpSubAppInfo(\"QUOTE\") -> \"C:\\Kx\\Quote.dll\"\n"
              "ModuleLib.GetpSubAppInfo(\"NONE\") -> null\n");
}

TEST(ModuleLib, SaysNothingWithoutTrace)
{
    // Unsets the variable for the test, so that tracing turned on in the surrounding environment
    // doesn't make it fail.
    const ScopedEnv trace("MODULELIB_TRACE", std::nullopt);
    CaptureStderr captured;
    GetAppPath();
    TStringList list;
    GetALLSubAppCodeList(&list);
    EXPECT_EQ(captured.Text(), "");
}

}  // namespace

namespace {

// Runs the stored fuzz inputs through the reader as a plain test. What each one should yield isn't
// known here, so a successful read is not checked further; a failed one must leave the variable
// alone.
TEST(ModuleLib, FuzzInputsStillReadSafely)
{
    int files = 0;
    for (const char* folder : {"regressions/ini", "corpus/ini"}) {
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(KX_FUZZ_DIR) / folder)) {
            std::int32_t value = 12345;
            if (!ReadIniValueInt(entry.path().string(), "StaticInfo", "UserType", 0, &value)) {
                EXPECT_EQ(value, 12345) << entry.path();
            }
            ++files;
        }
    }
    // Guards against folders that are there but hold next to nothing, where the loop would pass
    // without testing anything.
    EXPECT_GT(files, 2);
}

}  // namespace

namespace {

// Section and key names match whatever the case of their ASCII letters,
// and only of those: a letter outside ASCII whose capital differs from it
// by the same bit, in Latin-1 as in UTF-8, is another name.
TEST(ModuleLib, ReadIniValueIntFoldsTheCaseOfAsciiLettersAlone)
{
    struct Case {
        const char* text;
        const char* section;
        const char* key;
        bool found;
    };
    // 0xA9 and 0x89, like 0xE9 and 0xC9, differ by 0x20, just as 'a' (0x61) and 'A' (0x41) do.
    // Folding that bit in every byte would make the cases marked false match. The cases marked
    // true mix both: the ASCII letters change case while the other bytes stay equal.
    const Case cases[] = {
        {"[Stat\xC3\xA9]\nK\xC3\xA9y=1\n", "STAT\xC3\xA9", "k\xC3\xA9Y", true},
        {"[Stat\xC3\xA9]\nKey=1\n", "Stat\xC3\x89", "Key", false},
        {"[Static]\nK\xC3\xA9y=1\n", "Static", "K\xC3\x89y", false},
        {"[Stat\xE9]\nK\xE9y=1\n", "sTAT\xE9", "K\xE9Y", true},
        {"[Stat\xE9]\nKey=1\n", "Stat\xC9", "Key", false},
        {"[Static]\nK\xC9y=1\n", "Static", "K\xE9y", false},
    };
    const TempDir dir;
    for (const Case& c : cases) {
        const std::string file = dir.Write("KXStatic.cfg", c.text).string();
        std::int32_t value = -12345;
        EXPECT_EQ(ReadIniValueInt(file, c.section, c.key, 0, &value), c.found) << c.text;
        // Each text holds the value 1, so a hit must give 1 and a miss must leave the starting
        // number.
        EXPECT_EQ(value, c.found ? 1 : -12345) << c.text;
    }
}

}  // namespace
