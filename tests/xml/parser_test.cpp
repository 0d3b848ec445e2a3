// The parse itself, on every platform: where it places each node and the
// error it stops at, the parser's own limits it keeps, the state of libxml2
// that it leaves to the host, and the checks behind the scan.
#include "xml/ReaderTest.h"
#include "xml/DocumentFile.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

namespace {

Loaded LoadText(const TempDir& dir, const std::string& xmlText)
{
    return LoadQuietly(dir.Write("PortalVer.cfg", xmlText).string());
}

TEST(XmlParser, ReportsTheLineWhereParsingStopped)
{
    const TempDir dir;
    for (const MalformedCase& c : kMalformed) {
        const Loaded loaded = LoadQuietly(dir.Write("PortalVer.cfg", c.text).string());
        EXPECT_EQ(loaded.status.line, c.line) << c.name;
        EXPECT_GT(loaded.status.column, 0) << c.name;
    }
}

int hostErrors = 0;
void HostGenericError(void*, const char*, ...) { ++hostErrors; }
void HostStructuredError(void*, xmlErrorPtr) { ++hostErrors; }

TEST(XmlParser, NeitherUsesNorChangesTheHostsErrorHandlers)
{
    int context = 0;
    xmlSetGenericErrorFunc(&context, HostGenericError);
    xmlSetStructuredErrorFunc(&context, HostStructuredError);
    const TempDir dir;
    LoadQuietly(dir.Write("PortalVer.cfg", "<r>").string());
    LoadQuietly(dir.Write("PortalVer.cfg", "<?xml version=\"1.0\" encoding=\"NO-SUCH\"?><r/>").string());
    LoadQuietly(Fixture("doctype_internal_entity.xml"));

    EXPECT_EQ(hostErrors, 0);
    EXPECT_EQ(xmlGenericError, HostGenericError);
    EXPECT_EQ(xmlGenericErrorContext, &context);
    EXPECT_EQ(xmlStructuredError, HostStructuredError);
    EXPECT_EQ(xmlStructuredErrorContext, &context);
    xmlSetGenericErrorFunc(nullptr, nullptr);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
}

TEST(XmlParser, LiftsTheParsersLimitOnNames)
{
    // Without its "huge" mode libxml2 refuses a name of more than 50,000
    // characters.
    const TempDir dir;
    for (const std::size_t length : {std::size_t{50000}, std::size_t{50001}, std::size_t{3000000}}) {
        const std::string name(length, 'n');
        const Loaded element = LoadText(dir, "<r><" + name + "/></r>");
        EXPECT_TRUE(element.document) << length << ": " << element.status.message;
        const Loaded attribute = LoadText(dir, "<r><m " + name + "=\"x\"/></r>");
        EXPECT_TRUE(attribute.document) << length << ": " << attribute.status.message;
    }
}

TEST(XmlParser, GivesTheLineAndColumnWhereEachNodeStarts)
{
    // One document, its line ends written each way that XML allows: a file
    // without a carriage return has its lines counted another way.
    const std::string document =
        "<?xml version=\"1.0\"?>\n<r>\n  <m a=\">\"\n     b=\"\"/><m/><!--\n-->"
        "<?p\n?>\n\t<![CDATA[\n]]>\n  text\n<m>\n <n\n/><\u4E2D/></m>\u4E2D<m/>"
        "<m><n/></m>\n</r>\n";
    const auto position = [](const xml::Document& doc, const xml::Node* node) {
        return std::to_string(xml::LineOf(doc, *node)) + ":" + std::to_string(xml::ColumnOf(doc, *node));
    };
    const TempDir dir;
    for (const std::string lineEnd : {"\n", "\r\n", "\r"}) {
        std::string text;
        for (const char c : document) c == '\n' ? text.append(lineEnd) : text.append(1, c);
        const Loaded loaded = LoadText(dir, text);
        ASSERT_TRUE(loaded.document) << loaded.status.message;
        std::vector<std::string> rows;
        std::vector<std::string> nested;
        const xml::Document& placed = *loaded.document;
        EXPECT_EQ(position(placed, xml::DocumentElement(placed)), "2:1");
        for (const xml::Node* row : Rows(loaded)) {
            rows.push_back(position(placed, row));
            for (const xml::Node* child : xml::ChildNodes(placed, *row)) nested.push_back(position(placed, child));
        }
        // Columns count characters, not bytes, so the CJK character is one.
        EXPECT_EQ(rows, (std::vector<std::string>{"3:3", "4:12", "4:16", "5:4", "7:2", "9:3", "10:1", "12:11",
                                                  "12:12", "12:16"}))
            << testing::PrintToString(lineEnd);
        EXPECT_EQ(nested, (std::vector<std::string>{"11:2", "12:3", "12:19"})) << testing::PrintToString(lineEnd);

        // A load that skips them reads the same nodes, at no position.
        const xml::DocumentPtr unplaced = xml::ParseDocument(text, nullptr, xml::Positions::Skip);
        ASSERT_TRUE(unplaced);
        std::vector<std::string> none{position(*unplaced, xml::DocumentElement(*unplaced))};
        for (const xml::Node* row : xml::ChildNodes(*unplaced, *xml::DocumentElement(*unplaced))) {
            none.push_back(position(*unplaced, row));
            for (const xml::Node* child : xml::ChildNodes(*unplaced, *row)) none.push_back(position(*unplaced, child));
        }
        EXPECT_EQ(none, std::vector<std::string>(1 + rows.size() + nested.size(), "0:0"));
    }
}

TEST(XmlParser, GivesPositionsFarPastWhatTheParserReadsAtOnce)
{
    // The parser reads the file a piece at a time and lets go of what it
    // has read: positions still count from the file's start.
    std::string text = "<r>\n";
    constexpr int kRows = 5000;
    for (int i = 0; i < kRows; ++i) {
        text.append("  <m name=\"").append(static_cast<std::size_t>(i % 50), 'n').append("\"/>\n");
    }
    text.append("</r>\n");
    const TempDir dir;
    const Loaded loaded = LoadText(dir, text);
    ASSERT_TRUE(loaded.document) << loaded.status.message;
    const std::vector<const xml::Node*> rows = Rows(loaded);
    ASSERT_EQ(rows.size(), std::size_t{kRows});
    for (int i = 0; i < kRows; ++i) {
        ASSERT_EQ(xml::LineOf(*loaded.document, *rows[static_cast<std::size_t>(i)]), i + 2) << i;
        ASSERT_EQ(xml::ColumnOf(*loaded.document, *rows[static_cast<std::size_t>(i)]), 3) << i;
    }
}

// A file decoded at the door gives the positions of its characters: a
// double-byte character, or a UTF-16 unit, is one column.
TEST(XmlParser, GivesLinesAndColumnsInADecodedFile)
{
    const std::string gbk = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<r>\n  <m name=\"\xD6\xD0\"/><m/>\n</r>\n";
    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string("<r>\n  <m name=\"") ) utf16 += std::string{c, '\0'};
    utf16 += "\x2D\x4E";
    for (const char c : std::string("\"/><m/>\n</r>\n")) utf16 += std::string{c, '\0'};
    const TempDir dir;
    for (const auto& [file, line] : {std::pair{gbk, 3}, std::pair{utf16, 2}}) {
        const Loaded loaded = LoadQuietly(dir.Write("PortalVer.cfg", file).string());
        ASSERT_TRUE(loaded.document) << loaded.status.message;
        const auto rows = Rows(loaded);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(xml::LineOf(*loaded.document, *rows[0]), line);
        EXPECT_EQ(xml::ColumnOf(*loaded.document, *rows[0]), 3);
        EXPECT_EQ(xml::LineOf(*loaded.document, *rows[1]), line);
        EXPECT_EQ(xml::ColumnOf(*loaded.document, *rows[1]), 16);
    }
}

// The reader's own checks behind the scan, reached without it: a document
// type stops the parse at once, and so do the limits.
TEST(XmlParser, RefusesWhatTheScanRefusesWithoutIt)
{
    const auto parse = [](const std::string& text, xml::LoadStatus& status) {
        xml::DecodedText decoded;
        decoded.file = text;
        decoded.encoding = xml::FindEncoding("UTF-8");
        AnsiString values;
        const xml::RowReading reading{.names = {}, .row = [](void*, const xml::RowRead&) {}};
        return xml::ParseScanned(decoded, values, reading, &status, xml::Positions::Keep);
    };
    xml::LoadStatus status;
    EXPECT_FALSE(parse("<!DOCTYPE r [<!ENTITY e 'x'>]><r>&e;</r>", status));
    EXPECT_EQ(status.error, xml::LoadError::DocumentType);
    const auto repeated = [](const std::string& piece, int n) {
        std::string text;
        for (int i = 0; i < n; ++i) text += piece;
        return text;
    };
    // At the limit it loads; a level more, and the parse stops.
    EXPECT_TRUE(parse(repeated("<a>", xml::kMaxDepth) + repeated("</a>", xml::kMaxDepth), status));
    EXPECT_FALSE(parse(repeated("<a>", xml::kMaxDepth) + "<d/>" + repeated("</a>", xml::kMaxDepth), status));
    EXPECT_EQ(status.message, "elements nested too deeply");
    std::string wide = "<r><m";
    for (int i = 0; i < xml::kMaxAttributes; ++i) wide += " a" + std::to_string(i) + "=''";
    EXPECT_TRUE(parse(wide + "/></r>", status));
    EXPECT_FALSE(parse(wide + " b=''/></r>", status));
    EXPECT_EQ(status.message, "an element with too many attributes");
    // Namespace declarations are attributes too, counted with the rest.
    std::string declared = "<r><m";
    for (int i = 0; i + 1 < xml::kMaxAttributes; ++i) declared += " a" + std::to_string(i) + "=''";
    EXPECT_TRUE(parse(declared + " xmlns:x='urn:x'/></r>", status)) << status.message;
    EXPECT_FALSE(parse(declared + " xmlns:x='urn:x' xmlns='urn:y'/></r>", status));
    EXPECT_EQ(status.message, "an element with too many attributes");
}

}  // namespace
