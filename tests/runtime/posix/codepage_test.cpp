// Code pages on POSIX systems, through iconv.
#include "runtime/posix/CodePage.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

namespace {

TEST(CodePage, TheCLocaleMeansUtf8)
{
    std::setlocale(LC_CTYPE, "C");
    EXPECT_STREQ(HostCodePage(), "UTF-8");
    EXPECT_EQ(AnsiToWide("\xE4\xB8\xAD.dll"), u"\u4E2D.dll");
    EXPECT_EQ(WideToAnsi(u"\u4E2D.dll"), "\xE4\xB8\xAD.dll");
}

TEST(CodePage, ConvertsInTheNamedCodePage)
{
    // 中文 in GBK.
    EXPECT_EQ(CodePageToWide("\xD6\xD0\xCE\xC4.dll", "GBK"), u"\u4E2D\u6587.dll");
    EXPECT_EQ(WideToCodePage(u"\u4E2D\u6587.dll", "GBK"), "\xD6\xD0\xCE\xC4.dll");
    EXPECT_EQ(WideToCodePage(u"caf\u00E9", "ISO-8859-1"), "caf\xE9");
}

TEST(CodePage, WhatTheCodePageCannotHoldBecomesAQuestionMark)
{
    EXPECT_EQ(WideToCodePage(u"a\u4E2Db", "ISO-8859-1"), "a?b");
    // A character beyond the basic plane is one '?', not two.
    EXPECT_EQ(WideToCodePage(u"a\U0001F600b", "GBK"), "a?b");
    // A lone surrogate is no character at all.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ(WideToCodePage(lone, "UTF-8"), "a?b");
    // Bytes that are not text in the code page.
    EXPECT_EQ(CodePageToWide("a\xFF" "b", "UTF-8"), u"a?b");
    EXPECT_EQ(CodePageToWide("a\xD6", "GBK"), u"a?");
    // No look-alike: fullwidth and subscript digits are no digits.
    EXPECT_EQ(WideToCodePage(u"\uFF12", "CP1252"), "?");
    EXPECT_EQ(WideToCodePage(u"\u2082", "CP1252"), "?");
    EXPECT_EQ(WideToCodePage(u"\uFF2B\uFF58.dll", "CP1252"), "??.dll");
    EXPECT_EQ(WideToCodePage(u"\uFF12", "GBK"), "\xA3\xB2");
}

TEST(CodePage, Utf8ConvertsStraightToTheCodePage)
{
    Utf8ToCodePage gbk("GBK");
    EXPECT_EQ(gbk("\xE4\xB8\xAD.dll"), "\xD6\xD0.dll");
    EXPECT_EQ(gbk("a\xF0\x9F\x98\x80" "b"), "a?b");
    EXPECT_EQ(gbk("a\xFF" "b"), "a?b");
    EXPECT_EQ(gbk("plain.dll"), "plain.dll");
    Utf8ToCodePage western("CP1252");
    EXPECT_EQ(western("\xEF\xBC\x92"), "?");  // a fullwidth two
    EXPECT_EQ(western("caf\xC3\xA9"), "caf\xE9");
    Utf8ToCodePage utf8("UTF-8");
    EXPECT_EQ(utf8("\xEF\xBC\x92"), "\xEF\xBC\x92");
}

// The edges of each UTF-8 length, both ways, and one '?' for each byte that
// is no text, whichever converter meets it.
TEST(CodePage, Utf8AtTheEdgesOfEachLength)
{
    struct Case {
        char16_t unit;
        const char* utf8;
        const char* latin1;
    };
    Utf8ToCodePage latin1("ISO-8859-1");
    for (const Case c : {Case{0x7F, "\x7F", "\x7F"}, Case{0x80, "\xC2\x80", "\x80"}, Case{0x7FF, "\xDF\xBF", "?"},
                         Case{0x800, "\xE0\xA0\x80", "?"}, Case{0xFFFF, "\xEF\xBF\xBF", "?"}}) {
        const std::u16string wide = {u'a', c.unit};
        EXPECT_EQ(WideToCodePage(wide, "UTF-8"), std::string("a") + c.utf8) << c.utf8;
        EXPECT_EQ(CodePageToWide(std::string("a") + c.utf8, "UTF-8"), wide) << c.utf8;
        EXPECT_EQ(latin1(std::string("a") + c.utf8), std::string("a") + c.latin1) << c.utf8;
        EXPECT_EQ(WideToCodePage(wide, "ISO-8859-1"), std::string("a") + c.latin1) << c.utf8;
    }
}

TEST(CodePage, EachByteThatIsNoTextIsOneQuestionMark)
{
    struct Case {
        const char* bytes;
        const char* latin1;
    };
    for (const Case c : {Case{"a\xE4\xB8" "b", "a??b"}, Case{"a\xE4\xB8", "a??"}, Case{"\xC0\xAF", "??"},
                         Case{"\xC1\xBF", "??"}, Case{"\xE0\x80\xAF", "???"}, Case{"\xED\xA0\x80", "???"},
                         Case{"\xF0\x80\x80\xAF", "????"}, Case{"\xF4\x90\x80\x80", "????"},
                         Case{"\xF5\x80", "??"}, Case{"\x80" "a", "?a"}, Case{"\xC3\xA9\xC3", "\xE9?"}}) {
        Utf8ToCodePage latin1("ISO-8859-1");
        EXPECT_EQ(latin1(c.bytes), c.latin1) << c.bytes;
        const std::string expected = c.latin1;
        std::u16string wide(expected.begin(), expected.end());
        for (char16_t& unit : wide) unit = static_cast<unsigned char>(unit);
        EXPECT_EQ(CodePageToWide(c.bytes, "UTF-8"), wide) << c.bytes;
    }
}

// Shift_JIS's single bytes 0x5C and 0x7E are ¥ and ‾ as glibc reads them;
// written, both those and ASCII's backslash and tilde become those bytes, so
// that ASCII text passes unconverted.
TEST(CodePage, ShiftJisReadsBackslashAndTildeAsYenAndOverline)
{
    EXPECT_EQ(CodePageToWide("C:\\Kx~1", "SHIFT_JIS"), u"C:\u00A5Kx\u203E1");
    EXPECT_EQ(WideToCodePage(u"\\~\u00A5\u203E", "SHIFT_JIS"), "\\~\\~");
    Utf8ToCodePage sjis("SHIFT_JIS");
    EXPECT_EQ(sjis("Kx~1\\a.dll"), "Kx~1\\a.dll");
    // 表~¥
    EXPECT_EQ(sjis("\xE8\xA1\xA8~\xC2\xA5"), "\x95\\~\\");
}

// In the Roman set of JIS X 0201, where Shift_JIS's single bytes come from,
// backslash and tilde have no byte at all: ASCII text is converted there too.
TEST(CodePage, AsciiThatTheCodePageDoesNotHoldIsConverted)
{
    Utf8ToCodePage roman("JIS_C6220-1969-RO");
    EXPECT_EQ(roman("C:\\Kx~1.dll"), "C:?Kx?1.dll");
    EXPECT_EQ(roman("plain.dll"), "plain.dll");
    EXPECT_EQ(WideToCodePage(u"C:\\Kx~1.dll", "JIS_C6220-1969-RO"), "C:?Kx?1.dll");
}

// What a reader may store as it is: only text that the code page holds as
// itself, and ASCII only where the code page holds all of ASCII as itself.
TEST(CodePage, Utf8PassesUnchangedOnlyWhereNothingConverts)
{
    struct Case {
        const char* codePage;
        const char* utf8;
        bool unchanged;
    };
    for (const Case c : {Case{"UTF-8", "plain.dll", true}, Case{"UTF-8", "caf\xC3\xA9", true},
                         Case{"UTF-8", "a\xFF", true}, Case{"ISO-8859-1", "plain.dll", true},
                         Case{"ISO-8859-1", "", true}, Case{"ISO-8859-1", "caf\xC3\xA9", false},
                         Case{"ISO-8859-1", "\x80", false}, Case{"GBK", "\xE4\xB8\xAD", false},
                         Case{"SHIFT_JIS", "Kx~1\\a.dll", true}, Case{"JIS_C6220-1969-RO", "plain.dll", false}}) {
        Utf8ToCodePage toCodePage(c.codePage);
        EXPECT_EQ(toCodePage.PassesUnchanged(c.utf8), c.unchanged) << c.codePage << ": " << c.utf8;
        if (c.unchanged) {
            EXPECT_EQ(toCodePage(c.utf8), c.utf8) << c.codePage;
        }
    }
}

TEST(CodePage, Utf8BeyondTheBasicPlaneIsASurrogatePair)
{
    EXPECT_EQ(CodePageToWide("a\xF0\x9F\x98\x80" "b", "UTF-8"), u"a\U0001F600b");
    EXPECT_EQ(CodePageToWide("\xF4\x8F\xBF\xBF", "UTF-8"), u"\U0010FFFF");
}

TEST(CodePage, AnUnknownCodePageIsAnError)
{
    EXPECT_THROW(WideToCodePage(u"a", "NO-SUCH-CODE-PAGE"), std::runtime_error);
    EXPECT_THROW(CodePageToWide("a", "NO-SUCH-CODE-PAGE"), std::runtime_error);
}

TEST(CodePage, LongTextConvertsWhole)
{
    const std::string ascii(100000, 'x');
    EXPECT_EQ(WideToAnsi(AnsiToWide(ascii)), ascii);
    const std::u16string wide(50000, u'\u4E2D');
    EXPECT_EQ(CodePageToWide(WideToCodePage(wide, "GBK"), "GBK"), wide);
}

}  // namespace
