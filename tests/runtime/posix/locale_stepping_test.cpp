// The host's 8-bit text, stepped through a character at a time in the
// host's locale: the trail byte of a double-byte character, 0x5C in GBK's
// and Shift_JIS's, is never a '\'. Run in locales generated into
// KX_LOCALE_DIR.
#include "runtime/NativeFile.h"
#include "runtime/Runtime.h"
#include "runtime/posix/CodePage.h"
#include "runtime/posix/LeadBytes.h"
#include "support/CaseName.h"
#include "support/TempDir.h"
#include "support/WindowsLeadBytes.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The process in locale for as long as it lives, then in "C" again.
class InLocale {
public:
    explicit InLocale(const char* locale)
    {
        setenv("LOCPATH", KX_LOCALE_DIR, 1);
        ok_ = std::setlocale(LC_ALL, locale) != nullptr;
    }
    ~InLocale()
    {
        std::setlocale(LC_ALL, "C");
        unsetenv("LOCPATH");
    }
    InLocale(const InLocale&) = delete;
    InLocale& operator=(const InLocale&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

struct SteppingCase {
    const char* name;
    const char* locale;
    std::string path;
    std::string fileName;  // as ExtractFileName gives it
};

class SteppingTest : public ::testing::TestWithParam<SteppingCase> {};

TEST_P(SteppingTest, ExtractFileNameStepsOverWholeCharacters)
{
    const SteppingCase& c = GetParam();
    const InLocale locale(c.locale);
    ASSERT_TRUE(locale.ok()) << c.locale;
    EXPECT_EQ(ExtractFileName(c.path), c.fileName);
}

// 乗 in GBK and 表 in Shift_JIS: a lead byte, then 0x5C.
INSTANTIATE_TEST_SUITE_P(
    Locale, SteppingTest,
    ::testing::Values(
        SteppingCase{"GbkTrailBackslashInName", "zh_CN.GBK", "C:\\P\\\x81\\.dll", "\x81\\.dll"},
        SteppingCase{"GbkTrailBackslashInFolder", "zh_CN.GBK", "C:\\\x81\\\\b.dll", "b.dll"},
        SteppingCase{"GbkPlainName", "zh_CN.GBK", "D:\\\xD6\xD0.dll", "\xD6\xD0.dll"},
        SteppingCase{"GbkLeadByteLast", "zh_CN.GBK", "C:\\a\x81", "a\x81"},
        // 0x3A continues no GBK character; the Windows build's code page
        // still reads it as the lead byte's second.
        SteppingCase{"GbkLeadBeforeAColon", "zh_CN.GBK", "C:\\P\\\x81:a.dll", "\x81:a.dll"},
        SteppingCase{"ShiftJisTrailBackslashInName", "ja_JP.SHIFT_JIS", "C:\\P\\\x95\\.dll", "\x95\\.dll"},
        SteppingCase{"ShiftJisTrailBackslashInFolder", "ja_JP.SHIFT_JIS", "C:\\\x95\\\\b.dll", "b.dll"},
        // Half-width katakana are single bytes of their own: the '\' after
        // one is a separator.
        SteppingCase{"ShiftJisHalfWidthKatakana", "ja_JP.SHIFT_JIS", "C:\\\xB1\\b.dll", "b.dll"},
        SteppingCase{"ShiftJisAsciiTilde", "ja_JP.SHIFT_JIS", "C:\\PROGRA~1\\Kx~1.dll", "Kx~1.dll"},
        // The C library's own stepping, in code pages that Windows names no
        // lead bytes for: À in GB18030's four bytes, then 乗 in two, 0x5C
        // last; 丂 in EUC-JP's three from 0x8F, then a '\' of its own.
        SteppingCase{"Gb18030TrailBackslashAfterFourBytes", "zh_CN.GB18030", "C:\\P\\\x81\x30\x86\x38\x81\\.dll",
                     "\x81\x30\x86\x38\x81\\.dll"},
        SteppingCase{"EucJpBackslashAfterThreeBytes", "ja_JP.EUC-JP", "C:\\P\\\x8F\xB0\xA1\\b.dll", "b.dll"},
        SteppingCase{"Latin1EveryBackslash", "fr_FR.ISO-8859-1", "C:\\Kx\\\x81\\a.dll", "a.dll"},
        SteppingCase{"CEveryBackslash", "C", "C:\\P\\\x81\\.dll", ".dll"}),
    CaseName());

// Every byte from 0x80 before a delimiter, in the locale of each double-byte
// code page: it takes the delimiter where Windows' code page has it lead,
// also where the C library's converter for the locale has no such lead byte
// (Shift_JIS 0xEB to 0xFC, EUC-KR 0x81 to 0xA0 and 0xFF, Big5 0x81 to 0xA0
// and 0xFA to 0xFE) or would take 0x7C for no trail byte.
class LeadByteTest : public ::testing::TestWithParam<DoubleByteCodePage> {};

TEST_P(LeadByteTest, EachLeadByteTakesTheByteAfterItAsWindowsDoes)
{
    const DoubleByteCodePage& page = GetParam();
    const InLocale locale(page.locale);
    ASSERT_TRUE(locale.ok()) << page.locale;
    ASSERT_FALSE(HostAsciiStandsAlone());
    for (const char delimiter : {'\\', '|'}) {
        for (const LeadByteCase& c : LeadByteCases(delimiter)) {
            const bool leads = page.Leads(c.byte);
            EXPECT_EQ(LastDelimiter(std::string(1, delimiter), c.text), leads ? c.afterLead : c.afterSingle)
                << std::hex << c.byte << " before " << delimiter;
        }
    }
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
        const bool leads = page.Leads(byte);
        const std::string lead(1, static_cast<char>(byte));
        EXPECT_EQ(ExtractFileName("C:\\P\\" + lead + "\\.dll"), leads ? lead + "\\.dll" : ".dll") << std::hex << byte;
        // A lead byte at the end has nothing to take.
        EXPECT_EQ(ExtractFileName("C:\\a" + lead), "a" + lead) << std::hex << byte;
        EXPECT_EQ(HostCharacterLength(lead + "\\", 0), leads ? 2u : 1u) << std::hex << byte;
        EXPECT_EQ(WithSeparator("/i/" + lead + "\\"), "/i/" + lead + (leads ? "\\/" : "\\")) << std::hex << byte;
    }
}

INSTANTIATE_TEST_SUITE_P(Locale, LeadByteTest, ::testing::ValuesIn(DoubleByteCodePages()), CaseName());

TEST(Stepping, UpperCasingChangesTrailBytesToo)
{
    // Byte by byte in every code page, as the lookup compares: ソ and ゾ
    // keep their trail bytes 0x5C and 0x5D; 0x82 0x61, a trail byte in 'a'
    // to 'z', becomes 0x82 0x41.
    const InLocale locale("ja_JP.SHIFT_JIS");
    ASSERT_TRUE(locale.ok());
    EXPECT_EQ(UpperCase("\x83\\\x83]\x82" "a.dll"), "\x83\\\x83]\x82" "A.DLL");
    EXPECT_TRUE(SameTextAscii("\x82" "a", "\x82" "A"));
}

TEST(Stepping, AFolderEndingInATrailBackslashGetsASeparator)
{
    const InLocale locale("ja_JP.SHIFT_JIS");
    ASSERT_TRUE(locale.ok());
    EXPECT_EQ(WithSeparator("/i/\x95\\"), "/i/\x95\\/");
    EXPECT_EQ(WithSeparator("/i/\x95\\\\"), "/i/\x95\\\\");
    EXPECT_EQ(WithSeparator("/i/\xB1\\"), "/i/\xB1\\");
    EXPECT_EQ(WithSeparator("/i/a/"), "/i/a/");
}

TEST(Stepping, ATrailBackslashNamesNoFolder)
{
    // A folder whose name's last byte is '\': 表 in Shift_JIS, stepped by
    // Windows' lead bytes, and 乗 in GB18030, as the C library reads it.
    struct Case {
        const char* locale;
        std::string folder;
    };
    for (const Case& c : {Case{"ja_JP.SHIFT_JIS", "\x95\\"}, Case{"zh_CN.GB18030", "\x81\\"}}) {
        const TempDir dir;
        dir.Write(c.folder + "/f.txt", "x");
        const std::string inside = dir.prefix() + c.folder + "\\f.txt";
        {
            const InLocale locale(c.locale);
            ASSERT_TRUE(locale.ok()) << c.locale;
            EXPECT_TRUE(FileExists(inside)) << c.locale;
            EXPECT_EQ(ReadRegularFile(inside, 16), "x") << c.locale;
            EXPECT_TRUE(StampOf(inside).has_value()) << c.locale;
            EXPECT_EQ(WhyUnreachable(inside), "") << c.locale;
        }
        // Where every '\' is one, the same bytes name a folder of the lead
        // byte alone, which does not exist.
        EXPECT_FALSE(FileExists(inside)) << c.locale;
    }
}

TEST(Stepping, CharacterLengthsInShiftJis)
{
    const InLocale locale("ja_JP.SHIFT_JIS");
    ASSERT_TRUE(locale.ok());
    EXPECT_FALSE(HostAsciiStandsAlone());
    EXPECT_EQ(HostCharacterLength("\x95\\", 0), 2u);
    EXPECT_EQ(HostCharacterLength("\xB1\\", 0), 1u);
    EXPECT_EQ(HostCharacterLength("a\\", 0), 1u);
    EXPECT_EQ(HostCharacterLength(std::string_view("\0a", 2), 0), 1u);
    EXPECT_EQ(HostCharacterLength("\x95", 0), 1u);
    EXPECT_EQ(HostCharacterLength("\x95\x10", 0), 2u);
}

// Where Windows names no lead bytes for the locale's code set, each
// character is as long as the C library reads it: the steps from the first
// byte to the last, and where the text after the last of the delimiters
// begins.
struct LocaleLengthCase {
    const char* name;
    const char* locale;
    std::string text;
    std::vector<std::size_t> steps;
    const char* delimiters;
    std::size_t pastLast;  // as LastDelimiter gives it
};

class LocaleLengthTest : public ::testing::TestWithParam<LocaleLengthCase> {};

TEST_P(LocaleLengthTest, StepsAsTheCLibraryReadsEachCharacter)
{
    const LocaleLengthCase& c = GetParam();
    const InLocale locale(c.locale);
    ASSERT_TRUE(locale.ok()) << c.locale;
    // Neither ASCII alone nor a table of lead bytes: the C library's length.
    ASSERT_FALSE(HostAsciiStandsAlone());
    ASSERT_EQ(WindowsLeadBytes(HostCodePage()), nullptr) << HostCodePage();
    std::vector<std::size_t> steps;
    for (std::size_t i = 0; i < c.text.size();) {
        const std::size_t length = HostCharacterLength(c.text, i);
        steps.push_back(length);
        ASSERT_TRUE(length >= 1 && length <= c.text.size() - i) << length << " at " << i;
        i += length;
    }
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(LastDelimiter(c.delimiters, c.text), c.pastLast);
}

// In GB18030 À is 81 30 86 38, ก 81 32 CE 39, 😀 94 39 FC 36 and 乗 81 5C;
// in EUC-JP 丂 is 8F B0 A1, あ A4 A2 and ｱ 8E B1. A lead byte takes the byte
// after it even where the two make no character, and a byte that begins
// none is one of its own.
INSTANTIATE_TEST_SUITE_P(
    Locale, LocaleLengthTest,
    ::testing::Values(
        LocaleLengthCase{"Gb18030FourBytesThenTrailBackslash", "zh_CN.GB18030", "\x81\x30\x86\x38\x81\\a", {4, 2, 1},
                         "\\", 0},
        LocaleLengthCase{"Gb18030FourBytesThenBackslash", "zh_CN.GB18030", "\x81\x30\x86\x38\\a", {4, 1, 1}, "\\", 5},
        LocaleLengthCase{"Gb18030FourBytesThrice", "zh_CN.GB18030", "\x81\x32\xCE\x39\x94\x39\xFC\x36\\:\x81\x30\x86\x38",
                         {4, 4, 1, 1, 4}, "\\:", 10},
        LocaleLengthCase{"Gb18030FourBytesBrokenByABackslash", "zh_CN.GB18030", "\x81\x30\\a", {2, 1, 1}, "\\", 3},
        // The C library calls 81 30 5C cut off, as it does every three bytes
        // that a four-byte form could begin with: the last '\' stands alone.
        LocaleLengthCase{"Gb18030FourBytesBrokenByTheLastBackslash", "zh_CN.GB18030", "a\x81\x30\\", {1, 2, 1}, "\\",
                         4},
        // Cut off at the end: the lead byte takes the byte after it, and
        // what is after those two is stepped through on its own.
        LocaleLengthCase{"Gb18030FourBytesCutOff", "zh_CN.GB18030", "\x81\\\\\x81\x30\x86", {2, 1, 2, 1}, "\\", 3},
        LocaleLengthCase{"Gb18030LeadCutOff", "zh_CN.GB18030", "\x81\\\\\x81", {2, 1, 1}, "\\", 3},
        LocaleLengthCase{"Gb18030BytesThatBeginNone", "zh_CN.GB18030", "\x80\\\xFF\\a", {1, 1, 1, 1, 1}, "\\", 4},
        LocaleLengthCase{"Gb18030Nul", "zh_CN.GB18030", std::string("\x81\x30\x86\x38\0\\a", 7), {4, 1, 1, 1}, "\\",
                         6},
        LocaleLengthCase{"EucJpThreeBytesThenBackslash", "ja_JP.EUC-JP", "\x8F\xB0\xA1\\a", {3, 1, 1}, "\\", 4},
        LocaleLengthCase{"EucJpThreeBytesBrokenByABackslash", "ja_JP.EUC-JP", "\x8F\xB0\\a", {2, 1, 1}, "\\", 3},
        LocaleLengthCase{"EucJpLeadBeforeABackslash", "ja_JP.EUC-JP", "\xA4\\a", {2, 1}, "\\", 0},
        LocaleLengthCase{"EucJpLeadBeforeASlash", "ja_JP.EUC-JP", "\xA4/\xA4\xA2/a", {2, 2, 1, 1}, "/", 5},
        LocaleLengthCase{"EucJpHalfWidthKatakana", "ja_JP.EUC-JP", "\x8E\xB1\\a", {2, 1, 1}, "\\", 3},
        LocaleLengthCase{"EucJpThreeBytesCutOff", "ja_JP.EUC-JP", "\xA4\xA2\\\x8F\xB0", {2, 1, 2}, "\\", 3},
        LocaleLengthCase{"EucJpLeadCutOff", "ja_JP.EUC-JP", "\xA4\xA2\\\xA4", {2, 1, 1}, "\\", 3},
        LocaleLengthCase{"EucJpByteThatBeginsNone", "ja_JP.EUC-JP", "\xFF\\a", {1, 1, 1}, "\\", 2}),
    CaseName());

TEST(Stepping, AsciiStandsAloneInSingleByteAndUtf8Locales)
{
    for (const char* name : {"C", "fr_FR.ISO-8859-1"}) {
        const InLocale locale(name);
        ASSERT_TRUE(locale.ok()) << name;
        EXPECT_TRUE(HostAsciiStandsAlone()) << name;
    }
    const InLocale locale("zh_CN.GBK");
    ASSERT_TRUE(locale.ok());
    EXPECT_FALSE(HostAsciiStandsAlone());
}

}  // namespace
