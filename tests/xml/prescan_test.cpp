// The decoding at the door and the scan of the decoded text before the
// parse: what they follow as XML does, and the rule each refused file breaks.
#include "xml/Encodings.h"
#include "xml/Prescan.h"
#include "xml/XmlReader.h"
#include "support/CaseName.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

namespace {

using namespace std::string_literals;

// One element with n attributes, each value holding the characters that a
// scan could mistake for markup.
std::string Attributes(int n, char quote = '"')
{
    std::string tag = "<m";
    for (int i = 0; i < n; ++i) tag += " a" + std::to_string(i) + "=" + quote + "=/>" + quote;
    return tag + "/>";
}

// The same start tag, left open where its attributes end.
std::string Unclosed(int n)
{
    const std::string tag = Attributes(n);
    return tag.substr(0, tag.size() - 2);
}

std::string Repeated(const std::string& piece, int n)
{
    std::string text;
    for (int i = 0; i < n; ++i) text += piece;
    return text;
}

// levels of <a> in all, the document element counted, the innermost empty.
std::string Nested(int levels) { return Repeated("<a>", levels - 1) + "<d/>" + Repeated("</a>", levels - 1); }

std::string Utf16(const std::string& ascii, bool littleEndian, bool byteOrderMark)
{
    std::string bytes = byteOrderMark ? (littleEndian ? "\xFF\xFE" : "\xFE\xFF") : "";
    for (const char c : ascii) bytes += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
    return bytes;
}

std::string Declared(const std::string& encoding, const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>" + body;
}

struct ScanCase {
    const char* name;
    std::string file;
    std::optional<xml::Rule> refused;  // nullopt: let through
    const char* wineLimit = nullptr;   // why Wine, and not the platform, may answer otherwise
};

// Why the file is refused at the door or by the scan of its text.
std::optional<xml::Refusal> Refusal(const std::string& file)
{
    const auto decoded = xml::Decode(file);
    if (const auto* refusal = std::get_if<xml::Refusal>(&decoded)) return *refusal;
    return xml::Prescan(std::get<xml::DecodedText>(decoded).text());
}

class PrescanTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(PrescanTest, RefusesByTheRuleTheFileBreaks)
{
    std::optional<xml::Refusal> refusal;
    try {
        refusal = Refusal(GetParam().file);
    } catch (const ConverterFailure& failure) {
        // A code page that the system lacks fails as the system's, not as
        // the file's.
        if (GetParam().wineLimit != nullptr && UnderWine()) {
            GTEST_SKIP() << "a limit of the test platform: " << GetParam().wineLimit << " (" << failure.what() << ")";
        }
        throw;
    }
    if (GetParam().wineLimit != nullptr && UnderWine() && refusal.has_value() != GetParam().refused.has_value()) {
        GTEST_SKIP() << "a limit of the test platform: " << GetParam().wineLimit;
    }
    ASSERT_EQ(refusal.has_value(), GetParam().refused.has_value()) << (refusal ? refusal->reason : "let through");
    if (refusal) {
        EXPECT_EQ(refusal->rule, *GetParam().refused) << refusal->reason;
    }
}

const std::string kMany = "<r>" + Attributes(xml::kMaxAttributes + 1) + "</r>";
const std::string kAtLimit = "<r>" + Attributes(xml::kMaxAttributes) + "</r>";

INSTANTIATE_TEST_SUITE_P(
    Markup, PrescanTest,
    ::testing::Values(
        ScanCase{"AttributesAtTheLimit", kAtLimit, std::nullopt},
        ScanCase{"AttributesOverTheLimit", kMany, xml::Rule::Attributes},
        ScanCase{"SingleQuotedValuesAtTheLimit", "<r>" + Attributes(xml::kMaxAttributes, '\'') + "</r>", std::nullopt},
        ScanCase{"SingleQuotedValuesOverTheLimit", "<r>" + Attributes(xml::kMaxAttributes + 1, '\'') + "</r>",
                 xml::Rule::Attributes},
        // Each '=' outside the quotes is an attribute to the scan, whether
        // or not a value follows it.
        ScanCase{"BareEqualsAtTheLimit", "<r><m" + Repeated("=", 64) + "/></r>", std::nullopt},
        ScanCase{"BareEqualsOverTheLimit", "<r><m" + Repeated("=", 65) + "/></r>", xml::Rule::Attributes},
        ScanCase{"EqualsRightAfterTheLessThanOverTheLimit", "<r><" + Repeated("=", 65) + "/></r>",
                 xml::Rule::Attributes},
        ScanCase{"EqualsAfterTheLastValueOverTheLimit", "<r><m a=''" + Repeated("=", 64) + "/></r>",
                 xml::Rule::Attributes},
        // Too many attributes are refused before whatever follows them.
        ScanCase{"AttributesOverTheLimitThenLessThan", "<r>" + Unclosed(65) + " <n/></r>", xml::Rule::Attributes},
        ScanCase{"AttributesOverTheLimitThenTheEnd", "<r>" + Unclosed(65), xml::Rule::Attributes},
        ScanCase{"AttributesOverTheLimitThenAnUnclosedValue", "<r>" + Unclosed(64) + " b='=", xml::Rule::Attributes},
        ScanCase{"AttributesAtTheLimitThenAnUnclosedValue", "<r>" + Unclosed(63) + " b='=", std::nullopt},
        ScanCase{"AttributesOverTheLimitAtLevel257", Repeated("<a>", 256) + Attributes(65), xml::Rule::Attributes},
        // A processing instruction ends at "?>", not at its first '>'.
        ScanCase{"ProcessingInstructionHidesNoComment", "<?x > <!-- ?>" + kMany + "<!-- -->", xml::Rule::Attributes},
        ScanCase{"ProcessingInstructionHoldingTags", "<?x > " + Repeated("<b>", 257) + " ?><r/>", std::nullopt},
        ScanCase{"ProcessingInstructionHoldingEquals", "<r><?x > " + Repeated("=", 65) + "?></r>", std::nullopt},
        ScanCase{"DeclarationThenAttributesOverTheLimit", "<?xml version=\"1.0\"?>" + kMany, xml::Rule::Attributes},
        // A comment ends at "-->", a CDATA section at "]]>".
        ScanCase{"CommentHoldingMarkup", "<r><!-- > " + Attributes(65) + " --></r>", std::nullopt},
        ScanCase{"CommentThenAttributesOverTheLimit", "<r><!-- > -->" + Attributes(65) + "</r>",
                 xml::Rule::Attributes},
        ScanCase{"CDataHoldingMarkup", "<r><![CDATA[ > ]> " + Attributes(65) + Nested(300) + " ]]></r>",
                 std::nullopt},
        ScanCase{"CDataThenAttributesOverTheLimit", "<r><![CDATA[ > ]]>" + Attributes(65) + "</r>",
                 xml::Rule::Attributes},
        // Levels, the document element the first, empty elements counted.
        ScanCase{"Levels256", Nested(256), std::nullopt},
        ScanCase{"Levels257", Nested(257), xml::Rule::Depth},
        ScanCase{"EmptyElementAtLevel257", Repeated("<a>", 256) + "<d/>" + Repeated("</a>", 256), xml::Rule::Depth},
        ScanCase{"ClosedElementsGiveTheirLevelBack", "<r>" + Repeated("<a></a><b/>", 1000) + "</r>", std::nullopt},
        ScanCase{"EndTagWithBlanks", "<r>" + Repeated("<a></a >", 300) + "</r >", std::nullopt},
        // An end tag ends at its first '>', whatever stands before it.
        ScanCase{"EndTagHoldingMarkup", "<r><a></a <!DOCTYPE r " + Attributes(65) + "</r>", std::nullopt},
        // Document types, wherever they start, and only there.
        ScanCase{"DocumentType", "<!DOCTYPE r><r/>", xml::Rule::DocumentType},
        ScanCase{"DocumentTypeAfterACommentInTheProlog", "<?xml version=\"1.0\"?><!-- x --><!DOCTYPE r><r/>",
                 xml::Rule::DocumentType},
        ScanCase{"DocumentTypeInAComment", "<!-- <!DOCTYPE r> --><r/>", std::nullopt},
        ScanCase{"DocumentTypeInAValue", "<r a='<!DOCTYPE r>'/>", std::nullopt},
        ScanCase{"MarkupDeclarationOutsideADocumentType", "<r><!ENTITY x 'y'>" + Attributes(65) + "</r>",
                 xml::Rule::Markup},
        ScanCase{"LessThanInsideATag", "<r><m a=\"\" <n " + Attributes(65) + "</r>", xml::Rule::Markup},
        ScanCase{"NulInText", "<r>a\0b</r>"s, xml::Rule::Nul},
        ScanCase{"NulAfterTheDocumentElement", "<r/>\0<!DOCTYPE r>"s, xml::Rule::Nul}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(
    Utf16, PrescanTest,
    ::testing::Values(
        ScanCase{"LittleEndianMarkAtTheLimit", Utf16(kAtLimit, true, true), std::nullopt},
        ScanCase{"LittleEndianMarkOverTheLimit", Utf16(kMany, true, true), xml::Rule::Attributes},
        ScanCase{"BigEndianMarkAtTheLimit", Utf16(kAtLimit, false, true), std::nullopt},
        ScanCase{"BigEndianMarkOverTheLimit", Utf16(kMany, false, true), xml::Rule::Attributes},
        ScanCase{"LittleEndianDeclarationAtTheLimit", Utf16("<?xml version=\"1.0\"?>" + kAtLimit, true, false),
                 std::nullopt},
        ScanCase{"LittleEndianDeclarationOverTheLimit", Utf16("<?xml version=\"1.0\"?>" + kMany, true, false),
                 xml::Rule::Attributes},
        ScanCase{"BigEndianDeclarationAtTheLimit", Utf16("<?xml version=\"1.0\"?>" + kAtLimit, false, false),
                 std::nullopt},
        ScanCase{"BigEndianDeclarationOverTheLimit", Utf16("<?xml version=\"1.0\"?>" + kMany, false, false),
                 xml::Rule::Attributes},
        ScanCase{"DeclaredUtf16", Utf16(Declared("UTF-16", "<r/>"), true, true), std::nullopt},
        // A unit that is not ASCII never reads as markup, whatever its low byte.
        ScanCase{"UnitsWithMarkupInTheirLowByte", "\xFF\xFE" + Utf16("<r>", true, false) + "\x3C\x01\x3D\x01" +
                                                      Utf16("</r>", true, false),
                 std::nullopt},
        ScanCase{"NulCharacter", Utf16("<r/>"s + '\0', true, true), xml::Rule::Nul},
        ScanCase{"WithoutMarkOrDeclaration", Utf16("<r/>", true, false), xml::Rule::Nul},
        ScanCase{"MarkDeclaredAByteEncoding", Utf16(Declared("ISO-8859-1", "<r/>"), true, true),
                 xml::Rule::MarkContradicts},
        ScanCase{"DeclaredAByteEncoding", Utf16(Declared("ISO-8859-1", "<r/>"), true, false), xml::Rule::Utf16Mismatch},
        // Declared in the other byte order, which a parser would switch to
        // after the declaration: the file is refused, with a mark or without.
        ScanCase{"LittleEndianMarkDeclaredBigEndian", Utf16(Declared("UTF-16BE", kMany), true, true),
                 xml::Rule::MarkContradicts},
        ScanCase{"BigEndianMarkDeclaredLittleEndian", Utf16(Declared("UTF-16LE", Nested(257)), false, true),
                 xml::Rule::MarkContradicts},
        ScanCase{"LittleEndianDeclaredBigEndian", Utf16(Declared("UTF-16BE", kMany), true, false),
                 xml::Rule::Utf16Mismatch},
        ScanCase{"BigEndianDeclaredLittleEndian", Utf16(Declared("UTF-16LE", Nested(257)), false, false),
                 xml::Rule::Utf16Mismatch},
        ScanCase{"LittleEndianDeclaredItself", Utf16(Declared("utf-16le", kAtLimit), true, false), std::nullopt},
        ScanCase{"BigEndianMarkDeclaredItself", Utf16(Declared("UTF-16BE", kAtLimit), false, true), std::nullopt},
        ScanCase{"LoneSurrogate", "\xFF\xFE" + Utf16("<r>", true, false) + "\x00\xD8"s + Utf16("</r>", true, false),
                 xml::Rule::Undecodable},
        // A low surrogate with no high one before it is no character: refused
        // at the door, before the parser could refuse it for another reason.
        ScanCase{"LoneLowSurrogate", "\xFF\xFE" + Utf16("<r>", true, false) + "\x00\xDC"s + Utf16("</r>", true, false),
                 xml::Rule::Undecodable},
        ScanCase{"LowSurrogateBeforeAHighOne",
                 "\xFE\xFF" + Utf16("<r>", false, false) + "\xDC\x00\xD8\x00"s + Utf16("</r>", false, false),
                 xml::Rule::Undecodable},
        ScanCase{"OddByteAtTheEnd", Utf16("<r/>", true, true) + "x", xml::Rule::Undecodable},
        // Text before the markup, which only UTF-16's own decoding lets
        // through: the scan refuses it.
        ScanCase{"TextBeforeTheMarkup", Utf16("x<r/>", true, true), xml::Rule::Encoding},
        ScanCase{"Utf32WithMark", "\xFF\xFE\0\0<\0\0\0/\0\0\0>\0\0\0"s, xml::Rule::Encoding},
        ScanCase{"Utf32BigEndian", "\0\0\0<\0\0\0r\0\0\0/\0\0\0>"s, xml::Rule::Encoding}),
    CaseName());

// U+4E2D in GBK is D6 D0; 81 5D is one Shift_JIS character whose second
// byte has the value of ']'; 81 30 81 30 is one GB 18030 character.
INSTANTIATE_TEST_SUITE_P(
    Encodings, PrescanTest,
    ::testing::Values(
        ScanCase{"Undeclared", kAtLimit, std::nullopt},
        ScanCase{"Utf8WithMark", "\xEF\xBB\xBF" + Declared("utf-8", kAtLimit), std::nullopt},
        ScanCase{"Utf8MarkDeclaredAnother", "\xEF\xBB\xBF" + Declared("GBK", "<r/>"), xml::Rule::MarkContradicts},
        ScanCase{"Utf8MarkDeclaredUtf16", "\xEF\xBB\xBF" + Declared("UTF-16", "<r/>"), xml::Rule::MarkContradicts},
        ScanCase{"Utf8Undecodable", "<r a='\xC0\xAF'/>", xml::Rule::Undecodable},
        ScanCase{"Utf8Surrogate", "<r a='\xED\xA0\x80'/>", xml::Rule::Undecodable},
        ScanCase{"AsciiDeclaredHoldsMore", Declared("US-ASCII", "<r a='\xC3\xA9'/>"), xml::Rule::Undecodable},
        ScanCase{"AsciiAlias", Declared("ISO646-US", "<r/>"), std::nullopt},
        // Only IANA's names and aliases.
        ScanCase{"Utf8SpelledWithoutTheDash", Declared("UTF8", "<r/>"), xml::Rule::UnknownEncoding},
        ScanCase{"AsciiSpelledShort", Declared("ASCII", "<r/>"), xml::Rule::UnknownEncoding},
        // In EUC-KR, read through code page 949, a byte 0x80 to 0x9F is a
        // lead byte, and one before markup is no text.
        ScanCase{"EucKrC1BeforeCDataEnd", Declared("EUC-KR", "<r><![CDATA[\x81]]>" + Attributes(65) + "]]></r>"),
                 xml::Rule::Undecodable},
        ScanCase{"EucKrC1BeforeMarkup", Declared("EUC-KR", "<r>\x81<m/></r>"), xml::Rule::Undecodable},
        ScanCase{"EucKrTwoBytes", Declared("EUC-KR", "<r a='\xB0\xA1'/>"), std::nullopt},
        // Half-width katakana are single bytes 0xA1 to 0xDF in Shift_JIS.
        ScanCase{"ShiftJisHalfWidthKatakanaBeforeMarkup",
                 Declared("Shift_JIS", "<r a='\xB1'>\xB6<m b='\xDF'/>\xA1</r>"), std::nullopt},
        ScanCase{"Latin1", Declared("ISO-8859-1", "<r a='caf\xE9'/>"), std::nullopt},
        ScanCase{"Gbk", Declared("GBK", "<r a='\xD6\xD0'/>"), std::nullopt},
        ScanCase{"GbkOverTheLimit", Declared("GBK", "<r>\xD6\xD0" + Attributes(65) + "</r>"), xml::Rule::Attributes},
        ScanCase{"ShiftJisTrailByteIsNoMarkup",
                 Declared("Shift_JIS", "<r><![CDATA[\x81]]>" + Attributes(65) + "]]></r>"), std::nullopt},
        ScanCase{"ShiftJisOverTheLimit", Declared("Shift_JIS", "<r>\x81]" + Attributes(65) + "</r>"),
                 xml::Rule::Attributes},
        ScanCase{"Gb18030FourBytes", Declared("GB18030", "<r a='\x81\x30\x89\x38'/>"), std::nullopt,
                 "Wine lacks code page 54936"},
        ScanCase{"EucJpTwoBytes", Declared("EUC-JP", "<r a='\xA4\xA2'/>"), std::nullopt},
        // Bytes that Windows gives a C1 control or a private-use character
        // are no text.
        ScanCase{"Windows1252Undefined", Declared("windows-1252", "<r a='\x81'/>"), xml::Rule::Undecodable},
        ScanCase{"GbkUserDefined", Declared("GBK", "<r a='\xAA\xA1'/>"), xml::Rule::Undecodable},
        ScanCase{"Latin1Controls", Declared("ISO-8859-1", "<r a='\x85'/>"), std::nullopt},
        ScanCase{"LeadByteBeforeMarkup", Declared("GBK", "<r a='\x81'/>"), xml::Rule::Undecodable},
        ScanCase{"LeadByteLast", Declared("Big5", "<r/>\x81"), xml::Rule::Undecodable},
        ScanCase{"Ebcdic", "\x4C\x6F\xA7\x94\x93\x40\xA5\x85\x99\xA2\x89\x96\x95\x7E\x7F\xF1\x4B\xF0\x7F\x6F\x6E"s,
                 xml::Rule::Encoding},
        ScanCase{"Utf7", Declared("UTF-7", "<r>+ADw-m a=+ACIAIg- b=+ACIAIg-/+AD4-</r>"), xml::Rule::UnknownEncoding},
        ScanCase{"Iso2022Jp", Declared("ISO-2022-JP", "<r>\x1B$B$\"\x1B(B</r>"), xml::Rule::UnknownEncoding},
        ScanCase{"Hz", Declared("HZ-GB-2312", "<r>~{<:~}</r>"), xml::Rule::UnknownEncoding},
        ScanCase{"Ucs4Declared", Declared("UCS-4", "<r/>"), xml::Rule::UnknownEncoding},
        ScanCase{"UnknownName", Declared("x-no-such", "<r/>"), xml::Rule::UnknownEncoding},
        ScanCase{"Utf16DeclaredInBytes", Declared("UTF-16", "<r/>"), xml::Rule::Utf16Mismatch},
        ScanCase{"SingleQuotedDeclaration", "<?xml version='1.0' encoding = 'GBK' ?><r/>", std::nullopt},
        ScanCase{"UnquotedEncoding", "<?xml version=\"1.0\" encoding=GBK?><r/>", xml::Rule::Markup},
        ScanCase{"ProcessingInstructionNamedLikeTheDeclaration", "<?xml-stylesheet encoding=\"UTF-7\"?><r/>",
                 std::nullopt},
        ScanCase{"TextBeforeTheMarkup", "x<r/>", xml::Rule::Encoding}),
    CaseName());

// A UTF-16 file that does not start with markup is refused by the scan of
// its decoded text, with the scan's own reason and no position, not left
// to the parser to refuse in its own words.
TEST(Prescan, RefusesTextBeforeTheMarkupOfDecodedUtf16)
{
    for (const bool littleEndian : {true, false}) {
        const std::string file = Utf16(" \r\n\tx<r/>", littleEndian, true);
        const auto decoded = xml::Decode(file);
        ASSERT_TRUE(std::holds_alternative<xml::DecodedText>(decoded)) << std::get<xml::Refusal>(decoded).reason;
        const auto refusal = xml::Prescan(std::get<xml::DecodedText>(decoded).text());
        ASSERT_TRUE(refusal.has_value()) << littleEndian;
        EXPECT_EQ(refusal->rule, xml::Rule::Encoding);
        EXPECT_EQ(refusal->reason, "no markup where the document starts");
        xml::LoadStatus status;
        EXPECT_EQ(xml::ParseDocument(file, &status), nullptr);
        EXPECT_EQ(status.message, "no markup where the document starts");
        EXPECT_EQ(status.line, 0);
    }
}

// UTF-8 is read many bytes at a time while they are ASCII: a byte that is
// no text is found wherever it stands among them, and a character is not.
TEST(Decode, FindsABadByteAtEveryPlaceInALongText)
{
    const std::string ascii = "<r a='" + std::string(300, 'x') + "'/>";
    for (std::size_t at = 6; at < 306; ++at) {
        std::string bad = ascii;
        bad[at] = '\x80';
        const auto refusal = Refusal(bad);
        ASSERT_TRUE(refusal.has_value()) << at;
        EXPECT_EQ(refusal->rule, xml::Rule::Undecodable) << at;
        std::string good = ascii;
        good.replace(at, 2, "\xC3\xA9");
        EXPECT_FALSE(Refusal(good).has_value()) << at;
    }
}

// The scan counts the document element's rows for the reader to make room
// for: its elements, comments, processing instructions and CDATA sections,
// not what they hold, not text, and nothing outside it; values full of the
// bytes that steer the scan do not throw the count off, across its blocks.
TEST(Prescan, CountsTheRowsOfTheDocumentElement)
{
    const struct {
        std::string text;
        std::size_t rows;
    } cases[] = {
        {"<r/>", 0},
        {"<r></r>", 0},
        {"<?xml version='1.0'?><!--before--><r><a/><!--c--><?p x?><![CDATA[<x>]]>text<b><c/><!--in b--></b></r>"
         "<!--after-->",
         5},
        {"<r>" + Repeated("<a v='\">=\"&gt;' w=\"'>='\"/>\n", 100) + "</r>", 100},
    };
    for (const auto& c : cases) {
        std::size_t rows = 12345;
        EXPECT_FALSE(xml::Prescan(c.text, &rows).has_value()) << c.text;
        EXPECT_EQ(rows, c.rows) << c.text;
    }
}

}  // namespace
