// Files on which the Linux and the Windows builds once disagreed, or agreed
// on a wrong answer: each platform's reader must give the answer and the
// rows listed. Where Wine's reader differs from the platform's own and no
// code of ours can mend it, the case is skipped under Wine with the reason,
// never passed.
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
    const char* wineLimit = nullptr;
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
    const std::size_t rows = reading.Loaded ? PortalVerTable.size() : 0;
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
                     0, "Wine's MSXML drops an undeclared prefix and loads the file"},
        PlatformCase{"UndeclaredPrefixBesideName", "<r><m u:name=\"x\" name=\"a.dll\" ver=\"2\"/></r>", {u"a.dll"}, 1,
                     0, "Wine's MSXML drops an undeclared prefix and loads the file"},
        PlatformCase{"DeclaredPrefixIsAnotherName",
                     "<r xmlns:u=\"urn:u\"><m u:name=\"x\" name=\"a.dll\" ver=\"2\"/></r>", {u"a.dll"}, 2, 1},
        PlatformCase{"TwoPrefixesOfOneNamespace",
                     "<r xmlns:p=\"urn:a\" xmlns:q=\"urn:a\"><m name=\"a.dll\" ver=\"2\" p:x=\"1\" q:x=\"2\"/></r>",
                     {u"a.dll"}, 1, 0},
        // A well-formed file is the whole file.
        PlatformCase{"NulAfterTheDocumentElement", "<r><m name=\"a.dll\" ver=\"2\"/></r>\0<!DOCTYPE r>"s, {u"a.dll"}, 1,
                     0},
        PlatformCase{"NulInUtf16", Utf16(u"<r><m name=\"a.dll\" ver=\"2\"/></r>"s + u'\0'), {u"a.dll"}, 1, 0},
        PlatformCase{"Utf16", Utf16(u"<r><m name=\"a.dll\" ver=\"2\"/></r>"), {u"a.dll"}, 2, 1},
        // The nesting limit.
        PlatformCase{"Levels256", Nested(256), {u"a.dll"}, 2, 2},
        PlatformCase{"Levels257", Nested(257), {u"a.dll"}, 1, 0},
        // Each CDATA section is a row.
        PlatformCase{"AdjacentCData", "<r><m name=\"a.dll\" ver=\"2\"/><![CDATA[a]]><![CDATA[b]]></r>", {u"a.dll"}, 2,
                     3, "Wine's MSXML merges adjacent CDATA sections into one node"},
        // Declared encodings.
        PlatformCase{"Latin1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><m name=\"caf\xE9.dll\" ver=\"2\"/></r>",
                     {u"caf\u00E9.dll"}, 2, 1},
        PlatformCase{"GbkTwoByteCharacterAtByte213", GbkFile(), {GbkName()}, 2, 2},
        PlatformCase{"Latin1Alias", "<?xml version=\"1.0\" encoding=\"latin1\"?><r><m name=\"a.dll\" ver=\"2\"/></r>",
                     {u"a.dll"}, 2, 1, "Wine's MSXML does not load a file declared latin1"},
        PlatformCase{"ShiftJis", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r><m name=\"a.dll\" ver=\"2\"/></r>",
                     {u"a.dll"}, 2, 1, "Wine's MSXML does not load a file declared Shift_JIS"}),
    CaseName());

}  // namespace
