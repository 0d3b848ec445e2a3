// The host's 8-bit text, stepped through a character at a time in the
// host's locale: the trail byte of a double-byte character, 0x5C in GBK's
// and Shift_JIS's, is never a '\'. Run in locales generated into
// KX_LOCALE_DIR.
#include "runtime/NativeFile.h"
#include "runtime/Runtime.h"
#include "runtime/posix/CodePage.h"
#include "support/CaseName.h"
#include "support/TempDir.h"
#include "support/WindowsLeadBytes.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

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
    // A folder whose name is 表 in Shift_JIS, its last byte '\'.
    const TempDir dir;
    dir.Write("\x95\\/f.txt", "x");
    const std::string inside = dir.prefix() + "\x95\\\\f.txt";
    {
        const InLocale locale("ja_JP.SHIFT_JIS");
        ASSERT_TRUE(locale.ok());
        EXPECT_TRUE(FileExists(inside));
        EXPECT_EQ(ReadRegularFile(inside, 16), "x");
        EXPECT_TRUE(StampOf(inside).has_value());
        EXPECT_EQ(WhyUnreachable(inside), "");
    }
    // Where every '\' is one, the same bytes name a folder 0x95 that does
    // not exist.
    EXPECT_FALSE(FileExists(inside));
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
