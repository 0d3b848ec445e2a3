// Code pages and file names on Windows.
#include "runtime/win32/CodePage.h"
#include "support/CaseName.h"
#include "support/WindowsLeadBytes.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>

namespace {

constexpr unsigned kGbk = 936;
constexpr unsigned kWestern = 1252;
constexpr unsigned kShiftJis = 932;

TEST(CodePage, ConvertsInTheNamedCodePage)
{
    EXPECT_EQ(CodePageToWide("\xD6\xD0\xCE\xC4.dll", kGbk), u"\u4E2D\u6587.dll");
    EXPECT_EQ(WideToCodePage(u"\u4E2D\u6587.dll", kGbk), "\xD6\xD0\xCE\xC4.dll");
    EXPECT_EQ(WideToCodePage(u"caf\u00E9", kWestern), "caf\xE9");
    EXPECT_EQ(WideToCodePage(u"\u4E2D.dll", CP_UTF8), "\xE4\xB8\xAD.dll");
}

// What a reader may store as it is: only text that the code page holds as
// itself.
TEST(CodePage, Utf8PassesUnchangedOnlyWhereNothingConverts)
{
    struct Case {
        unsigned codePage;
        const char* utf8;
        bool unchanged;
    };
    for (const Case c : {Case{CP_UTF8, "caf\xC3\xA9", true}, Case{kWestern, "plain.dll", true},
                         Case{kWestern, "caf\xC3\xA9", false}, Case{kGbk, "Kx.dll", true},
                         Case{kGbk, "\xE4\xB8\xAD", false}, Case{kShiftJis, "\xE8\xA1\xA8", false}}) {
        Utf8ToCodePage toCodePage(c.codePage);
        EXPECT_EQ(toCodePage.PassesUnchanged(c.utf8), c.unchanged) << c.codePage << ": " << c.utf8;
        if (c.unchanged) {
            EXPECT_EQ(toCodePage(c.utf8), c.utf8) << c.codePage;
        }
    }
}

TEST(CodePage, WhatTheCodePageCannotHoldBecomesAQuestionMark)
{
    for (const unsigned codePage : {kWestern, kGbk}) {
        EXPECT_EQ(WideToCodePage(u"a\u0E01b", codePage), "a?b") << codePage;
        // No look-alike: a fullwidth two is no "2".
        EXPECT_NE(WideToCodePage(u"\uFF12", codePage), "2") << codePage;
        // One for a character outside the BMP, and one for a lone half.
        EXPECT_EQ(WideToCodePage(u"a\U0001F600b", codePage), "a?b") << codePage;
        EXPECT_EQ(WideToCodePage(WideString{u'a', char16_t{0xD800}, u'b'}, codePage), "a?b") << codePage;
    }
    EXPECT_EQ(WideToCodePage(u"\uFF12", kWestern), "?");
    EXPECT_EQ(WideToCodePage(u"\u2082", kWestern), "?");
    EXPECT_EQ(WideToCodePage(u"\uFF2B\uFF58.dll", kWestern), "??.dll");
    EXPECT_EQ(WideToCodePage(u"\uFF12", kGbk), "\xA3\xB2");
}

TEST(CodePage, BytesThatAreNoTextBecomeAQuestionMark)
{
    EXPECT_EQ(CodePageToWide("a\xFF" "b", CP_UTF8), u"a?b");
    EXPECT_EQ(CodePageToWide("a\xE4\xB8" "b", CP_UTF8), u"a?" "?b");
    EXPECT_EQ(CodePageToWide("a\xD6", kGbk), u"a?");
    EXPECT_EQ(CodePageToWide("\xD6\xD0\xCE\xC4", kGbk), u"\u4E2D\u6587");
}

// Windows refuses flags and a default character for the code pages that
// hold every character; Wine does not, so the rule itself is tested.
TEST(CodePage, FlagsFollowTheRealCodePage)
{
    for (const unsigned whole : {65001u, 65000u, 54936u}) {
        EXPECT_EQ(FromUnicodeRuleFor(whole).flags, 0u) << whole;
        EXPECT_EQ(FromUnicodeRuleFor(whole).defaultCharacter, nullptr) << whole;
    }
    for (const unsigned partial : {1252u, 932u, 936u}) {
        EXPECT_EQ(FromUnicodeRuleFor(partial).flags, static_cast<unsigned long>(WC_NO_BEST_FIT_CHARS)) << partial;
        EXPECT_STREQ(FromUnicodeRuleFor(partial).defaultCharacter, "?") << partial;
    }
    EXPECT_EQ(FromUnicodeRuleFor(CP_ACP).flags, FromUnicodeRuleFor(GetACP()).flags);
    EXPECT_EQ(FromUnicodeRuleFor(CP_ACP).defaultCharacter, FromUnicodeRuleFor(GetACP()).defaultCharacter);
    EXPECT_EQ(RealCodePage(CP_ACP), GetACP());
    EXPECT_EQ(RealCodePage(CP_OEMCP), GetOEMCP());
    EXPECT_EQ(RealCodePage(1252), 1252u);
    EXPECT_NE(RealCodePage(CP_THREAD_ACP), static_cast<unsigned>(CP_THREAD_ACP));
}

TEST(CodePage, Utf8AtTheEdgesOfEachLength)
{
    struct Case {
        char16_t unit;
        const char* utf8;
        const char* western;
    };
    for (const Case c : {Case{0x7F, "\x7F", "\x7F"}, Case{0x80, "\xC2\x80", "?"}, Case{0xE9, "\xC3\xA9", "\xE9"},
                         Case{0x7FF, "\xDF\xBF", "?"}, Case{0x800, "\xE0\xA0\x80", "?"},
                         Case{0xFFFF, "\xEF\xBF\xBF", "?"}}) {
        const std::u16string wide = {u'a', c.unit};
        EXPECT_EQ(WideToCodePage(wide, CP_UTF8), std::string("a") + c.utf8) << c.utf8;
        EXPECT_EQ(CodePageToWide(std::string("a") + c.utf8, CP_UTF8), wide) << c.utf8;
        EXPECT_EQ(WideToCodePage(wide, kWestern), std::string("a") + c.western) << c.utf8;
    }
    // Overlong forms and surrogates are no text: one '?' a byte.
    EXPECT_EQ(CodePageToWide("\xC0\xAF\xE0\x80\xAF\xED\xA0\x80", CP_UTF8), u"????????");
}

// In the ANSI code page, whatever it is: under a Unicode-only locale that is
// UTF-8, where a conversion with the other code pages' flags would fail.
TEST(CodePage, TheAnsiCodePageConvertsWhateverItIs)
{
    // The test command runs this suite a second time in such a locale.
    if (const char* asked = std::getenv("KX_EXPECT_ACP")) {
        EXPECT_EQ(GetACP(), std::strtoul(asked, nullptr, 10));
    }
    const std::u16string text = u"Quote\u00E9.dll";
    const AnsiString ansi = WideToAnsi(text);
    if (GetACP() == CP_UTF8) {
        EXPECT_EQ(ansi, "Quote\xC3\xA9.dll");
        EXPECT_EQ(WideToAnsi(u"\u4E2D"), "\xE4\xB8\xAD");
        EXPECT_EQ(AnsiToWide("a\xE4\xB8\xAD\xFF"), u"a\u4E2D?");
    }
    EXPECT_EQ(AnsiToWide(ansi), text);
}

TEST(CodePage, AsciiIsTheSameInTheAnsiCodePage)
{
    EXPECT_EQ(AnsiToWide("Quote.dll"), u"Quote.dll");
    EXPECT_EQ(WideToAnsi(u"Quote.dll"), "Quote.dll");
}

struct DoubleByteCase {
    const char* name;
    unsigned codePage;
    const char* path;
    const char* fileName;
};

class DoubleByteFileNameTest : public ::testing::TestWithParam<DoubleByteCase> {};

TEST_P(DoubleByteFileNameTest, ATrailByteIsNoSeparator)
{
    const std::string path = GetParam().path;
    EXPECT_EQ(path.substr(LastDelimiterInCodePage("\\:", path, GetParam().codePage)), GetParam().fileName);
}

// 0x81 0x5C, 乗, is one GBK character whose second byte has the value of a
// backslash; 0x95 0x5C is 表 in Shift_JIS.
INSTANTIATE_TEST_SUITE_P(
    CodePage, DoubleByteFileNameTest,
    ::testing::Values(DoubleByteCase{"TrailBackslashInName", kGbk, "C:\\Kx\\\x81\\a.dll", "\x81\\a.dll"},
                      DoubleByteCase{"TrailBackslashInFolder", kGbk, "C:\\\x81\\\\b.dll", "b.dll"},
                      DoubleByteCase{"PlainGbkName", kGbk, "D:\\\xD6\xD0.dll", "\xD6\xD0.dll"},
                      DoubleByteCase{"LeadByteLast", kGbk, "C:\\a\x81", "a\x81"},
                      // The lead byte takes the byte after it, which
                      // continues no character.
                      DoubleByteCase{"LeadBeforeAColon", kGbk, "C:\\P\\\x81:a.dll", "\x81:a.dll"},
                      DoubleByteCase{"ShiftJisTrailBackslash", kShiftJis, "C:\\P\\\x95\\.dll", "\x95\\.dll"},
                      // Each end of every range of lead bytes: Shift_JIS has two.
                      DoubleByteCase{"ShiftJisSecondRange", kShiftJis, "C:\\P\\\xE0\\.dll", "\xE0\\.dll"},
                      DoubleByteCase{"ShiftJisLastLead", kShiftJis, "C:\\P\\\xFC\\.dll", "\xFC\\.dll"},
                      DoubleByteCase{"ShiftJisNoLeadBetween", kShiftJis, "C:\\P\\\xA0\\b.dll", "b.dll"},
                      DoubleByteCase{"GbkLastLead", kGbk, "C:\\\xFE\\b.dll", "\xFE\\b.dll"},
                      DoubleByteCase{"ShiftJisHalfWidthKatakana", kShiftJis, "C:\\\xB1\\b.dll", "b.dll"}),
    CaseName());

// Every byte from 0x80 before a delimiter, in each double-byte code page:
// the same lead bytes as a Linux host in the matching locale steps by.
class LeadByteTest : public ::testing::TestWithParam<DoubleByteCodePage> {};

TEST_P(LeadByteTest, EachLeadByteTakesTheByteAfterIt)
{
    const DoubleByteCodePage& page = GetParam();
    for (const char delimiter : {'\\', '|'}) {
        for (const LeadByteCase& c : LeadByteCases(delimiter)) {
            const bool leads = page.Leads(c.byte);
            EXPECT_EQ(LastDelimiterInCodePage(std::string(1, delimiter), c.text, page.codePage),
                      leads ? c.afterLead : c.afterSingle)
                << std::hex << c.byte << " before " << delimiter;
            EXPECT_EQ(IsDBCSLeadByteEx(page.codePage, static_cast<BYTE>(c.byte)) != 0, leads) << std::hex << c.byte;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CodePage, LeadByteTest, ::testing::ValuesIn(DoubleByteCodePages()), CaseName());

TEST(CodePage, AFolderEndingInATrailBackslashEndsInNoSeparator)
{
    EXPECT_EQ(LastDelimiterInCodePage("/\\", "C:\\\x95\\", kShiftJis), 3u);
    EXPECT_EQ(LastDelimiterInCodePage("/\\", "C:\\\x95\\\\", kShiftJis), 6u);
    EXPECT_EQ(LastDelimiterInCodePage("/\\", "C:\\\x95\\", kWestern), 5u);
}

// Code page 932 holds 0x5C and 0x7E as ASCII, where glibc's Shift_JIS reads
// ¥ and ‾; those two it does not hold.
TEST(CodePage, ShiftJisHoldsBackslashAndTildeAsAscii)
{
    EXPECT_EQ(CodePageToWide("C:\\Kx~1", kShiftJis), u"C:\\Kx~1");
    EXPECT_EQ(WideToCodePage(u"C:\\Kx~1", kShiftJis), "C:\\Kx~1");
    EXPECT_EQ(WideToCodePage(u"\u00A5\u203E", kShiftJis), "??");
    EXPECT_EQ(CodePageToWide("\x95\\", kShiftJis), u"\u8868");
}

TEST(CodePage, SingleByteCodePagesSplitAtEveryBackslash)
{
    const std::string path = "C:\\Kx\\\x81\\a.dll";
    EXPECT_EQ(path.substr(LastDelimiterInCodePage("\\:", path, kWestern)), "a.dll");
}

}  // namespace
