// Files on which the Linux and the Windows builds once disagreed, or agreed
// on a wrong answer: each platform must give the answer and the rows listed.
// Where Wine's code pages differ from the platform's own and no code of ours
// can mend it, the case is skipped under Wine with the reason, never passed.
#include "Installation.h"
#include "support/CaseName.h"
#include "support/TestPlatform.h"

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

struct PlatformCase {
    const char* name;
    std::string file;
    std::vector<std::u16string> subApps;  // module file names, in Unicode
    std::int32_t answer;
    std::size_t rows;  // 0: the file is refused
    const char* wineLimit = nullptr;  // why Wine, and not the platform, may answer otherwise
};

class PlatformTest : public InstallationTest, public ::testing::WithParamInterface<PlatformCase> {};

TEST_P(PlatformTest, GivesTheSameAnswerOnEveryPlatform)
{
    const PlatformCase& c = GetParam();
    WritePortalVer(c.file);
    int code = 0;
    for (const std::u16string& name : c.subApps) {
        std::u16string path = u"C:\\x\\";
        path += name;
        AddSubApp(std::to_string(++code), WideToAnsi(path));
    }
    TInnerVerReading reading;
    const std::int32_t answer = DetectInnerVerBySubApps(root(), &reading);
    const std::size_t rows = reading.Loaded ? PortalVerTable.Rows.size() : 0;
    if ((answer != c.answer || rows != c.rows) && c.wineLimit != nullptr && UnderWine()) {
        GTEST_SKIP() << "a limit of the test platform: " << c.wineLimit;
    }
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(rows, c.rows);
}

std::string Utf16(const std::u16string& text)
{
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) bytes += std::string{static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    return bytes;
}

std::string Repeated(const std::string& piece, int n)
{
    std::string text;
    for (int i = 0; i < n; ++i) text += piece;
    return text;
}

std::u16string Repeated16(const std::u16string& piece, int n)
{
    std::u16string text;
    for (int i = 0; i < n; ++i) text += piece;
    return text;
}

// A file in encoding whose one row is named name + ".dll", with version 2.
std::string Declared(const std::string& encoding, const std::string& name)
{
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?><r><m name=\"" + name + ".dll\" ver=\"2\"/></r>";
}

// ASCII text in EBCDIC (code page 37): letters, digits and the markup here.
std::string Ebcdic(const std::string& ascii)
{
    const std::string from = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789<>?=\"/. -";
    const std::string to = "\x81\x82\x83\x84\x85\x86\x87\x88\x89\x91\x92\x93\x94\x95\x96\x97\x98\x99\xA2\xA3\xA4\xA5"
                           "\xA6\xA7\xA8\xA9\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xD1\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9"
                           "\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\x4C\x6E\x6F\x7E"
                           "\x7F\x61\x4B\x40\x60";
    std::string bytes;
    for (const char c : ascii) bytes += to[from.find(c)];
    return bytes;
}

// A row, then elements nested to levels in all, the document element counted.
std::string Nested(int levels)
{
    std::string text = "<r><m name=\"a.dll\" ver=\"2\"/>";
    for (int i = 1; i < levels; ++i) text += "<n>";
    for (int i = 1; i < levels; ++i) text += "</n>";
    return text + "</r>";
}

// A GBK file whose name holds a two-byte character (中) at bytes 213 and 214,
// and that name in Unicode.
const std::string kGbkHead = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<r>\n<m name=\"a.dll\" ver=\"1\"/>\n<m name=\"";
const std::size_t kGbkPad = 212 - kGbkHead.size();
std::string GbkFile() { return kGbkHead + std::string(kGbkPad, 'x') + "\xD6\xD0.dll\" ver=\"2\"/>\n</r>\n"; }
std::u16string GbkName() { return std::u16string(kGbkPad, u'x') + u"\u4E2D.dll"; }

INSTANTIATE_TEST_SUITE_P(
    Platforms, PlatformTest,
    ::testing::Values(
        // No look-alike: a fullwidth or subscript two is no "2", a fullwidth one no "1".
        PlatformCase{"FullwidthTwo", "<r><m name=\"a.dll\" ver=\"\xEF\xBC\x92\"/></r>", {u"a.dll"}, 1, 1},
        PlatformCase{"SubscriptTwo", "<r><m name=\"a.dll\" ver=\"\xE2\x82\x82\"/></r>", {u"a.dll"}, 1, 1},
        PlatformCase{"FullwidthOneBesideTwo",
                     "<r><m name=\"a.dll\" ver=\"\xEF\xBC\x91\"/><m name=\"b.dll\" ver=\"2\"/></r>",
                     {u"a.dll", u"b.dll"}, 2, 2},
        PlatformCase{"FullwidthName", "<r><m name=\"\xEF\xBC\xAB\xEF\xBD\x98.dll\" ver=\"2\"/></r>", {u"Kx.dll"}, 1, 1},
        // Names are qualified names; an undeclared prefix breaks the
        // namespaces rule, and so do two attributes of one expanded name.
        PlatformCase{"UndeclaredPrefixBesideVer", "<r><m name=\"a.dll\" u:ver=\"2\" ver=\"1\"/></r>", {u"a.dll"}, 1,
                     0},
        PlatformCase{"UndeclaredPrefixBesideName", "<r><m u:name=\"x\" name=\"a.dll\" ver=\"2\"/></r>", {u"a.dll"}, 1,
                     0},
        PlatformCase{"DeclaredPrefixIsAnotherName",
                     "<r xmlns:u=\"urn:u\"><m u:name=\"x\" name=\"a.dll\" ver=\"2\"/></r>", {u"a.dll"}, 2, 1},
        PlatformCase{"DeclaredPrefixAfterTheNamesIsAnotherName",
                     "<r xmlns:u=\"urn:u\"><m name=\"a.dll\" ver=\"2\" u:name=\"x\" u:ver=\"1\"/></r>", {u"a.dll"}, 2,
                     1},
        PlatformCase{"TwoPrefixesOfOneNamespace",
                     "<r xmlns:p=\"urn:a\" xmlns:q=\"urn:a\"><m name=\"a.dll\" ver=\"2\" p:x=\"1\" q:x=\"2\"/></r>",
                     {u"a.dll"}, 1, 0},
        // A row's own namespace declarations are attributes of no interest,
        // also where their local name is name or ver.
        PlatformCase{"DefaultNamespaceOnARowWithoutVer",
                     "<r><m name=\"a.dll\" ver=\"2\"/><R xmlns=\"urn:d\" name=\"b.dll\"/></r>", {u"a.dll", u"b.dll"},
                     2, 2},
        PlatformCase{"DefaultNamespaceOnARow", "<r><m xmlns=\"urn:d\" name=\"a.dll\" ver=\"2\"/></r>", {u"a.dll"}, 2,
                     1},
        PlatformCase{"PrefixDeclaredOnARow", "<r><p:m xmlns:p=\"urn:p\" p:ver=\"1\" name=\"a.dll\" ver=\"2\"/></r>",
                     {u"a.dll"}, 2, 1},
        PlatformCase{"DeclarationsNamedNameAndVer",
                     "<r><m xmlns:name=\"urn:n\" xmlns:ver=\"urn:v\" name=\"a.dll\" ver=\"2\"/></r>", {u"a.dll"}, 2,
                     1},
        PlatformCase{"DeclarationNamedVerOnARowWithoutVer",
                     "<r><m name=\"a.dll\" ver=\"2\"/><m xmlns:ver=\"1\" name=\"b.dll\"/></r>", {u"a.dll", u"b.dll"},
                     2, 2},
        PlatformCase{"DeclarationNamedNameOnARowWithoutName",
                     "<r><m name=\"a.dll\" ver=\"2\"/><m xmlns:name=\"b.dll\" ver=\"1\"/></r>",
                     {u"a.dll", u"b.dll"}, 2, 2},
        // Values as written: blanks are kept, however they are written
        // (a tab or line break as such is a blank by the rules of XML).
        PlatformCase{"BlankName", "<r><m name=\" \" ver=\"2\"/></r>", {u" "}, 2, 1},
        PlatformCase{"BlankNameIsNoEmptyName", "<r><m name=\" \" ver=\"2\"/></r>", {u""}, 1, 1},
        PlatformCase{"SpaceReferenceName", "<r><m name=\"&#32;\" ver=\"2\"/></r>", {u" "}, 2, 1},
        PlatformCase{"TabReferenceName", "<r><m name=\"&#9;\" ver=\"2\"/></r>", {u"\t"}, 2, 1},
        PlatformCase{"NewlineReferenceName", "<r><m name=\"&#10;\" ver=\"2\"/></r>", {u"\n"}, 2, 1},
        PlatformCase{"TabName", "<r><m name=\"\t\" ver=\"2\"/></r>", {u" "}, 2, 1},
        PlatformCase{"NewlineName", "<r><m name=\"\n\" ver=\"2\"/></r>", {u" "}, 2, 1},
        PlatformCase{"BlanksAroundAName", "<r><m name=\" a.dll&#9;\" ver=\"2\"/></r>", {u"a.dll"}, 1, 1},
        PlatformCase{"BlankBeforeVer1", "<r><m name=\"a.dll\" ver=\" 1\"/><m name=\"b.dll\" ver=\"2\"/></r>",
                     {u"a.dll", u"b.dll"}, 2, 2},
        PlatformCase{"TabAfterVer1", "<r><m name=\"a.dll\" ver=\"1&#9;\"/><m name=\"b.dll\" ver=\"2\"/></r>",
                     {u"a.dll", u"b.dll"}, 2, 2},
        PlatformCase{"BlankVer2", "<r><m name=\"a.dll\" ver=\"2&#10;\"/></r>", {u"a.dll"}, 1, 1},
        // A well-formed file is the whole file.
        PlatformCase{"NulAfterTheDocumentElement", "<r><m name=\"a.dll\" ver=\"2\"/></r>\0<!DOCTYPE r>"s, {u"a.dll"}, 1,
                     0},
        PlatformCase{"NulInUtf16", Utf16(u"<r><m name=\"a.dll\" ver=\"2\"/></r>"s + u'\0'), {u"a.dll"}, 1, 0},
        PlatformCase{"Utf16", Utf16(u"<r><m name=\"a.dll\" ver=\"2\"/></r>"), {u"a.dll"}, 2, 1},
        // The nesting limit.
        PlatformCase{"Levels256", Nested(256), {u"a.dll"}, 2, 2},
        PlatformCase{"Levels257", Nested(257), {u"a.dll"}, 1, 0},
        PlatformCase{"EmptyElementAtLevel257", "<r><m name=\"a.dll\" ver=\"2\"/>" + Repeated("<n>", 255) + "<e/>" +
                                                   Repeated("</n>", 255) + "</r>",
                     {u"a.dll"}, 1, 0},
        // The scan reads a processing instruction to its "?>": what follows
        // is checked, however the instruction looks.
        PlatformCase{"AttributesAfterAProcessingInstruction",
                     "<?x > <!-- ?><r><m name=\"a.dll\" ver=\"2\"" + Repeated(" a=\"\"", 100) + "/></r><!-- -->",
                     {u"a.dll"}, 1, 0},
        PlatformCase{"TagsInAProcessingInstruction",
                     "<?x > " + Repeated("<b>", 257) + " ?><r><m name=\"a.dll\" ver=\"2\"/></r>", {u"a.dll"}, 2, 1},
        // Encodings that do not write ASCII as ASCII are refused, whatever
        // they hold.
        PlatformCase{"Utf7", "<?xml version=\"1.0\" encoding=\"UTF-7\"?>+ADw-r+AD4-+ADw-m name+AD0AIg-a.dll+ACI- "
                             "ver+AD0AIg-2+ACI-/+AD4-+ADw-/r+AD4-",
                     {u"a.dll"}, 1, 0},
        PlatformCase{"Ebcdic", Ebcdic("<?xml version=\"1.0\" encoding=\"IBM037\"?><r><m name=\"a.dll\" ver=\"2\"/></r>"),
                     {u"a.dll"}, 1, 0},
        // Each CDATA section is a row.
        PlatformCase{"AdjacentCData", "<r><m name=\"a.dll\" ver=\"2\"/><![CDATA[a]]><![CDATA[b]]></r>", {u"a.dll"}, 2,
                     3},
        // Declared encodings.
        PlatformCase{"Latin1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><m name=\"caf\xE9.dll\" ver=\"2\"/></r>",
                     {u"caf\u00E9.dll"}, 2, 1},
        PlatformCase{"GbkTwoByteCharacterAtByte213", GbkFile(), {GbkName()}, 2, 2},
        // Bytes that the file's encoding cannot decode, after the document
        // element, where libxml2 would drop them unseen.
        PlatformCase{"GbkUndecodableAfterTheDocumentElement",
                     "<?xml version=\"1.0\" encoding=\"GBK\"?><r><m name=\"a.dll\" ver=\"2\"/></r>\x81\x7F",
                     {u"a.dll"}, 1, 0},
        PlatformCase{"Latin1Alias", "<?xml version=\"1.0\" encoding=\"latin1\"?><r><m name=\"a.dll\" ver=\"2\"/></r>",
                     {u"a.dll"}, 2, 1},
        PlatformCase{"ShiftJis", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r><m name=\"a.dll\" ver=\"2\"/></r>",
                     {u"a.dll"}, 2, 1},
        // Each encoding that docs/file-format.md lists loads on both platforms.
        PlatformCase{"Koi8R", Declared("KOI8-R", "\xE1"), {u"\u0410.dll"}, 2, 1},
        PlatformCase{"Gb2312", Declared("GB2312", "\xD6\xD0"), {u"\u4E2D.dll"}, 2, 1},
        PlatformCase{"Big5", Declared("Big5", "\xA4\xA4"), {u"\u4E2D.dll"}, 2, 1},
        PlatformCase{"EucKr", Declared("EUC-KR", "\xB0\xA1"), {u"\uAC00.dll"}, 2, 1},
        PlatformCase{"EucJp", Declared("EUC-JP", "\xA4\xA2"), {u"\u3042.dll"}, 2, 1},
        PlatformCase{"ShiftJisHalfWidthKatakana", Declared("Shift_JIS", "\xB1"), {u"\uFF71.dll"}, 2, 1},
        PlatformCase{"Gb18030", Declared("GB18030", "\x81\x30\x89\x38"), {u"\u00DF.dll"}, 2, 1,
                     "Wine lacks code page 54936"},
        // UTF-16 declared in the other byte order: a parser left to itself
        // would read on in that order, past the limits.
        PlatformCase{"Utf16MarkDeclaredTheOtherByteOrder",
                     Utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16BE\"?><r><m name=\"a.dll\" ver=\"2\"/>" +
                           Repeated16(u"<n>", 257) + u"</r>"),
                     {u"a.dll"}, 1, 0},
        PlatformCase{"Utf16DeclaredTheOtherByteOrder",
                     Utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16BE\"?><r><m name=\"a.dll\" ver=\"2\"/></r>")
                         .substr(2),
                     {u"a.dll"}, 1, 0},
        // In EUC-KR a byte 0x80 to 0x9F leads a character: before "]]>" it
        // is no text, on both platforms.
        PlatformCase{"EucKrC1BeforeCDataEnd",
                     "<?xml version=\"1.0\" encoding=\"EUC-KR\"?><r><m name=\"a.dll\" ver=\"2\"/><![CDATA[\x81]]>" +
                         Repeated("<n>", 257) + "]]></r>",
                     {u"a.dll"}, 1, 0},
        // Spellings outside IANA's names and aliases.
        PlatformCase{"Utf8WithoutTheDash", Declared("UTF8", "a"), {u"a.dll"}, 1, 0},
        PlatformCase{"AsciiShort", Declared("ASCII", "a"), {u"a.dll"}, 1, 0}),
    CaseName());

}  // namespace
