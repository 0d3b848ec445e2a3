// Code pages and file names on Windows.
#include "runtime/win32/CodePage.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

constexpr unsigned kGbk = 936;
constexpr unsigned kWestern = 1252;

TEST(CodePage, ConvertsInTheNamedCodePage)
{
    EXPECT_EQ(CodePageToWide("\xD6\xD0\xCE\xC4.dll", kGbk), u"\u4E2D\u6587.dll");
    EXPECT_EQ(WideToCodePage(u"\u4E2D\u6587.dll", kGbk), "\xD6\xD0\xCE\xC4.dll");
    EXPECT_EQ(WideToCodePage(u"caf\u00E9", kWestern), "caf\xE9");
    EXPECT_EQ(WideToCodePage(u"\u4E2D.dll", CP_UTF8), "\xE4\xB8\xAD.dll");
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

TEST(CodePage, AsciiIsTheSameInTheAnsiCodePage)
{
    EXPECT_EQ(AnsiToWide("Quote.dll"), u"Quote.dll");
    EXPECT_EQ(WideToAnsi(u"Quote.dll"), "Quote.dll");
}

struct DoubleByteCase {
    const char* name;
    const char* path;
    const char* fileName;
};

class DoubleByteFileNameTest : public ::testing::TestWithParam<DoubleByteCase> {};

TEST_P(DoubleByteFileNameTest, ATrailByteIsNoSeparator)
{
    EXPECT_EQ(ExtractFileNameInCodePage(GetParam().path, kGbk), GetParam().fileName);
}

// 0x81 0x5C is one GBK character whose second byte has the value of '\'.
INSTANTIATE_TEST_SUITE_P(CodePage, DoubleByteFileNameTest,
                         ::testing::Values(DoubleByteCase{"TrailBackslashInName", "C:\\Kx\\\x81\\a.dll", "\x81\\a.dll"},
                                           DoubleByteCase{"TrailBackslashInFolder", "C:\\\x81\\\\b.dll", "b.dll"},
                                           DoubleByteCase{"PlainGbkName", "D:\\\xD6\xD0.dll", "\xD6\xD0.dll"},
                                           DoubleByteCase{"LeadByteLast", "C:\\a\x81", "a\x81"}),
                         CaseName());

TEST(CodePage, SingleByteCodePagesSplitAtEveryBackslash)
{
    EXPECT_EQ(ExtractFileNameInCodePage("C:\\Kx\\\x81\\a.dll", kWestern), "a.dll");
}

}  // namespace
