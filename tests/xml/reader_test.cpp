// What the portal version table needs of the XML reader, on every platform.
#include "ReaderTest.h"
#include "support/CaseName.h"
#include "support/TestPlatform.h"
#include "xml/Encodings.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Runs the XML reader over small texts and fixture files and checks what comes back. Most texts
// pass through LoadText, which writes them to one file name in a temporary directory and loads
// that file; the tests then take the document element's children as rows and ask for their kinds,
// attributes and own children. Refusals are checked by the exact error in the load status, not
// merely by the absence of a document. Limits are tried at the last value that loads and again
// just past it. Where Wine's parser is known to differ, a test skips instead of failing.
Loaded LoadText(const TempDir& dir, const std::string& xmlText)
{
    return LoadQuietly(dir.Write("PortalVer.cfg", xmlText).string());
}

TEST(XmlReader, GivesEveryKindOfChildButBlankText)
{
    const TempDir dir;
    const Loaded loaded = LoadText(dir,
                                   "<?xml version=\"1.0\"?>\n<r a=\"1\">\n"
                                   "  <m name=\"a.dll\" ver=\"2\" other=\"x\"/>\n"
                                   "  <!-- comment -->\n  <?pi x?>\n  <![CDATA[ ]]>\n"
                                   "  <m><inner name=\"deep\"/></m>\n  tail text\n</r>\n");
    ASSERT_TRUE(loaded.document);
    const auto rows = Rows(loaded);
    // The six are the first m, the comment, the processing instruction, the CDATA section, the
    // second m and the tail text. The CDATA section counts although it holds only a blank; the
    // blank text between the rows does not.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(Attr(loaded, rows[0], "name"), Ansi(u"a.dll"));
    EXPECT_EQ(Attr(loaded, rows[0], "ver"), Ansi(u"2"));
    // Covers rows without attributes of any kind as well as the second m, whose nested element has
    // a name. That name must not surface as the row's own.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(Attr(loaded, rows[i], "name"), std::nullopt) << i;
    }
    // Nested elements are the row's own children, not rows.
    EXPECT_EQ(xml::ChildNodes(*loaded.document, *rows[4]).size(), 1u);
}

TEST(XmlReader, KeepsOfARowOnlyItsOwnElementChildren)
{
    const TempDir dir;
    // The first row has four children, n, text, a comment and n, of which the two elements are
    // kept. The deep and deeper elements must not raise that count.
    const Loaded loaded = LoadText(dir,
                                   "<r><m name=\"a\"><n><deep/><deep><deeper/></deep></n>text<!--c--><n/></m>"
                                   "<m><n/></m><m/></r>");
    ASSERT_TRUE(loaded.document) << loaded.status.message;
    const auto rows = Rows(loaded);
    ASSERT_EQ(rows.size(), 3u);
    // What lies below a row's children is neither theirs nor the row's.
    EXPECT_EQ(xml::ChildNodes(*loaded.document, *rows[0]).size(), 2u);
    EXPECT_EQ(xml::ChildNodes(*loaded.document, *rows[1]).size(), 1u);
    EXPECT_EQ(xml::ChildNodes(*loaded.document, *rows[2]).size(), 0u);
    for (const xml::Node* child : xml::ChildNodes(*loaded.document, *rows[0])) {
        EXPECT_EQ(xml::KindOf(*child), xml::NodeKind::Element);
    }
}

TEST(XmlReader, LoadsLongTextAndCData)
{
    const TempDir dir;
    const std::string longText(100000, 'x');
    const Loaded loaded = LoadText(dir, "<r><![CDATA[" + longText + "]]><!--" + longText + "--><?pi " + longText +
                                            "?>" + longText + "<m name=\"a\"/></r>");
    ASSERT_TRUE(loaded.document) << loaded.status.message;
    // Four long pieces and one element make five rows. A reader that gave a long piece out in
    // several nodes would return more.
    EXPECT_EQ(Rows(loaded).size(), 5u);
}

TEST(XmlReader, MatchesAttributeNamesExactly)
{
    const TempDir dir;
    const Loaded loaded =
        LoadText(dir, "<r xmlns:x=\"urn:x\"><m x:name=\"prefixed\" NAME=\"upper\" ver=\"\"/><m name=\"plain\"/>"
                      "<m nam=\"a\" names=\"b\" ve=\"1\" vers=\"2\" x:ver=\"2\"/></r>");
    ASSERT_TRUE(loaded.document);
    const auto rows = Rows(loaded);
    ASSERT_EQ(rows.size(), 3u);
    // No name is taken for a longer or shorter one.
    EXPECT_EQ(Attr(loaded, rows[2], "name"), std::nullopt);
    EXPECT_EQ(Attr(loaded, rows[2], "ver"), std::nullopt);
    EXPECT_EQ(Attr(loaded, rows[2], "vers"), Ansi(u"2"));
    EXPECT_EQ(Attr(loaded, rows[0], "name"), std::nullopt);
    // A prefixed attribute is found only by its full written name. Asking for "name" on this row
    // finds nothing, though both x:name and NAME are there.
    EXPECT_EQ(Attr(loaded, rows[0], "x:name"), Ansi(u"prefixed"));
    EXPECT_EQ(Attr(loaded, rows[0], "NAME"), Ansi(u"upper"));
    // An attribute written with an empty value is present and empty, which callers can tell from
    // the nullopt of an absent one, as for the second row's ver below.
    EXPECT_EQ(Attr(loaded, rows[0], "ver"), Ansi(u""));
    EXPECT_EQ(Attr(loaded, rows[1], "name"), Ansi(u"plain"));
    EXPECT_EQ(Attr(loaded, rows[1], "ver"), std::nullopt);
}

TEST(XmlReader, ExpandsCharacterReferencesAndKeepsBlanksInValues)
{
    const TempDir dir;
    // An escaped reference stays a reference's text: "&amp;#38;" is "&#38;".
    const Loaded loaded = LoadText(dir, "<r><m name=\"a&amp;b&#38;&amp;#38;&#x4E2D;.dll\" ver=\" 2\"/></r>");
    ASSERT_TRUE(loaded.document);
    const auto rows = Rows(loaded);
    ASSERT_EQ(rows.size(), 1u);
    // Piece by piece: &amp; gives &, &#38; gives &, &amp;#38; gives the five characters &#38;
    // because expansion happens once, and &#x4E2D; gives one character. A second expansion would
    // turn the middle part into a lone &.
    EXPECT_EQ(Attr(loaded, rows[0], "name"), Ansi(u"a&b&&#38;\u4E2D.dll"));
    EXPECT_EQ(Attr(loaded, rows[0], "ver"), Ansi(u" 2"));
}

// Values as the document holds them, blanks kept: a tab or line break
// written as such is a blank by the rules of XML, one written as a
// reference stays what it is. A row's own namespace declarations are no
// attributes of its own, whatever their local name, and never fail the load.
TEST(XmlReader, KeepsValuesAsWrittenAndNoNamespaceDeclarations)
{
    const TempDir dir;
    const Loaded loaded = LoadText(dir, "<r xmlns:x=\"urn:x\">\n"
                                        "<m name=\" \" ver=\"&#9;\"/>\n"
                                        "<m name=\"&#32;&#10;\" ver=\" 2 \"/>\n"
                                        "<m name=\"\t\n\" ver=\"\"/>\n"
                                        "<R xmlns=\"urn:d\" xmlns:p=\"urn:p\" p:a=\"1\" name=\"b.dll\"/>\n"
                                        "<m xmlns:name=\"urn:n\" xmlns:ver=\"urn:v\" ver=\"2\"/>\n"
                                        "</r>");
    ASSERT_TRUE(loaded.document) << loaded.status.message;
    const auto rows = Rows(loaded);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(Attr(loaded, rows[0], "name"), Ansi(u" "));
    // The tab was written as the reference &#9;, so it survives as a tab.
    EXPECT_EQ(Attr(loaded, rows[0], "ver"), Ansi(u"\t"));
    EXPECT_EQ(Attr(loaded, rows[1], "name"), Ansi(u" \n"));
    EXPECT_EQ(Attr(loaded, rows[1], "ver"), Ansi(u" 2 "));
    // Here the tab and the line feed stand in the file as themselves, so each becomes one blank,
    // giving two. Compare the row before, where &#10; stays a line feed.
    EXPECT_EQ(Attr(loaded, rows[2], "name"), Ansi(u"  "));
    EXPECT_EQ(Attr(loaded, rows[2], "ver"), Ansi(u""));
    // The names come in document order, with the default declaration and xmlns:p left out. The
    // prefixed p:a is an ordinary attribute and stays.
    EXPECT_EQ(xml::AttributeNames(*loaded.document, *rows[3]), (std::vector<AnsiString>{"p:a", "name"}));
    EXPECT_EQ(Attr(loaded, rows[3], "name"), Ansi(u"b.dll"));
    EXPECT_EQ(Attr(loaded, rows[3], "ver"), std::nullopt);
    EXPECT_EQ(Attr(loaded, rows[3], "xmlns"), std::nullopt);
    EXPECT_EQ(Attr(loaded, rows[3], "p:a"), Ansi(u"1"));
    EXPECT_EQ(xml::AttributeNames(*loaded.document, *rows[4]), (std::vector<AnsiString>{"ver"}));
    // The row declares a prefix that is itself called "name". A lookup by local name alone would
    // return the namespace address here instead of nothing.
    EXPECT_EQ(Attr(loaded, rows[4], "name"), std::nullopt);
    EXPECT_EQ(Attr(loaded, rows[4], "xmlns:name"), std::nullopt);
    EXPECT_EQ(Attr(loaded, rows[4], "ver"), Ansi(u"2"));
}

// The rows may be read in any order, with their children between them.
TEST(XmlReader, GivesEachRowInAnyOrder)
{
    const TempDir dir;
    constexpr int kRows = 40;
    std::string text = "<r>";
    for (int i = 0; i < kRows; ++i) {
        const std::string n = std::to_string(i);
        text.append("<m name=\"m").append(n).append("\">");
        // Child counts run 0, 1, 2, 3 and start again, so neighbouring rows differ: row 7 has
        // three children and row 20 has none. A reader that lost its place by one row would give a
        // wrong count.
        for (int k = 0; k < i % 4; ++k) text += "<n/>";
        text.append("</m><!-- ").append(n).append(" -->");
    }
    const Loaded loaded = LoadText(dir, text + "</r>");
    ASSERT_TRUE(loaded.document) << loaded.status.message;
    const auto rows = Rows(loaded);
    // Each element is followed by its comment, so 40 elements make 80 rows: element i sits at
    // index 2i and its comment at 2i + 1.
    ASSERT_EQ(rows.size(), 2u * kRows);
    std::vector<int> order;
    for (int i = kRows - 1; i >= 0; --i) order.push_back(i);                 // backwards
    for (int i = 0; i < kRows; i += 3) order.push_back(i);                   // forwards, skipping
    // The list touches both ends and asks for row 20 twice running, then steps back one and
    // forward two. Reading a row must therefore leave nothing behind that changes the next answer.
    for (const int i : {7, 0, 39, 1, 38, 20, 20, 19, 21}) order.push_back(i);  // jumping about
    for (const int i : order) {
        const xml::Node& row = *rows[2 * static_cast<std::size_t>(i)];
        EXPECT_EQ(xml::ChildNodes(*loaded.document, row).size(), static_cast<std::size_t>(i % 4)) << i;
        EXPECT_EQ(Attr(loaded, &row, "name"), AnsiString("m").append(std::to_string(i))) << i;
        EXPECT_EQ(xml::KindOf(*rows[2 * static_cast<std::size_t>(i) + 1]), xml::NodeKind::Comment) << i;
        EXPECT_EQ(Attr(loaded, rows[2 * static_cast<std::size_t>(i) + 1], "name"), std::nullopt) << i;
    }
}

// A load into a text of the caller's reads a file as one into the
// document's own, positions kept or not: the same rows, names and values,
// however many nodes the parser makes of text among the rows that the scan
// before it does not count, and the rest of the tree still read after the
// values; and the same failures, the caller's text left as it was.
// Files that the reader's ways of giving values must read alike: names in
// turning orders, prefixed and in other cases, rows of every kind, nested
// elements, many rows, and failures, some after rows whose values went in.
std::vector<std::string> ReadingCases()
{
    std::string many = "<r xml:space=\"preserve\">";
    for (int i = 0; i < 1000; ++i) {
        // Rows that give their names in turning orders, and some of their own.
        const std::string n = std::to_string(i);
        many.append(i % 3 == 0   ? "\n <m name=\"m" + n + "\" ver=\"2\"/>"
                    : i % 3 == 1 ? "\n <m ver=\"1\" a" + n + "=\"x\" name=\"m" + n + "\"/>"
                                 : "\n <m ver=\"\" name=\"&#x4E2D;" + n + "\"/>");
    }
    // Plain values, with no reference and no text among the rows, of every
    // length up to past the longest that is copied without a call, and more
    // of them than the room that gathers them holds; some rows lack a name
    // that the rows before them carry.
    std::string plain = "<r>";
    for (int i = 0; i < 400; ++i) {
        const std::string name(static_cast<std::size_t>(i % 71), static_cast<char>('a' + i % 26));
        const std::string ver(static_cast<std::size_t>(i % 5), '1');
        plain.append(i % 7 == 3    ? "\n <m name=\"" + name + "\"/>"
                     : i % 11 == 5 ? "\n <m ver=\"" + ver + "\" x=\"" + name + "\"/><!--c-->"
                                   : "\n <m name=\"" + name + "\" ver=\"" + ver + "\"/>");
    }
    std::vector<std::string> cases = {
        plain + "\n</r>",
        "<r xml:space=\"preserve\">\n <m name=\"a\" ver=\"1\"/>\n <m name=\"b\" ver=\"2\"/>\n</r>",
        "<r>head<m name=\"a\" ver=\"2\"/><!--c--><?p x?><![CDATA[d]]>tail &amp; more<m ver=\"1\"/>end</r>",
        "<r xmlns:p=\"urn:p\"><m p:name=\"x\" name=\"a\" ver=\"2\"/>text<p:m name=\"b\"/><m p:ver=\"1\"/></r>",
        "<r><m name=\"a\" ver=\"1\"><n name=\"z\"/><n/></m>x<m name=\"b\" ver=\"2\"><n/></m></r>",
        "<r><m name=\"a&amp;b\" ver=\"&#50;\" other=\"o\"/><m other=\"p\" name=\"\"/><m NAME=\"c\" Ver=\"2\"/></r>",
        "<r>only text</r>",
        "<r/>",
        many + "\n</r>",
        // Failures, some after rows whose values went in.
        "<r><m name=\"a\" ver=\"1\"/><m name=\"b\" ver=\"2\"/></s>",
        "<r><m name=\"a\" ver=\"1\"/><m name=\"b\" name=\"c\"/></r>",
        "<r><m name=\"a\" ver=\"1\"/><m p:name=\"b\"/></r>",
        "<r><m name=\"a\" ver=\"1\"/></r><!DOCTYPE r>",
        "<!DOCTYPE r><r><m name=\"a\"/></r>",
        "<r><m name=\"a\" ver=\"1\"/></r>\xFF",
        // Values past the room that gathers them before they go in.
        many + "\n</s>",
        "<r><m name=\"" + std::string(5000, 'a') + "\" ver=\"1\"/><m/></s>",
    };
    for (const MalformedCase& malformed : kMalformed) cases.emplace_back(malformed.text);
    return cases;
}

TEST(XmlReader, ReadsTheSameIntoACallersTextAsIntoItsOwn)
{
    const TempDir dir;
    const std::vector<std::string> cases = ReadingCases();
    for (const std::string& text : cases) {
        const std::string path = dir.Write("PortalVer.cfg", text).string();
        const Loaded own = LoadQuietly(path);
        for (const xml::Positions positions : {xml::Positions::Skip, xml::Positions::Keep}) {
            const std::string where = text + (positions == xml::Positions::Keep ? ", positions kept" : "");
            AnsiString values = "before";
            xml::LoadStatus status;
            const xml::DocumentPtr into = xml::LoadDocument(path, &status, positions, &values);
            ASSERT_EQ(static_cast<bool>(into), static_cast<bool>(own.document)) << where << ": " << status.message;
            if (!into) {
                EXPECT_EQ(status.error, own.status.error) << where;
                EXPECT_EQ(status.line, own.status.line) << where;
                EXPECT_EQ(status.column, own.status.column) << where;
                EXPECT_EQ(status.message, own.status.message) << where;
                EXPECT_EQ(values, "before") << where;
                continue;
            }
            EXPECT_TRUE(values.starts_with("before")) << where;
            EXPECT_EQ(ValuesText(*into).data(), values.data()) << where;
            const auto expected = Rows(own);
            const auto rows = xml::ChildNodes(*into, *xml::DocumentElement(*into));
            ASSERT_EQ(rows.size(), expected.size()) << where;
            // Every name the document has, and some it has not.
            std::vector<std::string_view> names = {"name", "ver", "NAME", "p:name", "x"};
            const std::vector<xml::NameId> ownIds = {
                xml::FindName(*own.document, "name"), xml::FindName(*own.document, "ver"),
                xml::FindName(*own.document, "NAME"), xml::FindName(*own.document, "p:name"),
                xml::FindName(*own.document, "x")};
            const std::vector<xml::NameId> intoIds = {xml::FindName(*into, "name"), xml::FindName(*into, "ver"),
                                                      xml::FindName(*into, "NAME"), xml::FindName(*into, "p:name"),
                                                      xml::FindName(*into, "x")};
            EXPECT_EQ(intoIds, ownIds) << where;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const std::vector<AnsiString> attributes = xml::AttributeNames(*into, *rows[i]);
                EXPECT_EQ(attributes, xml::AttributeNames(*own.document, *expected[i])) << where << ": row " << i;
                std::vector<std::string_view> asked = names;
                asked.insert(asked.end(), attributes.begin(), attributes.end());
                for (const std::string_view name : asked) {
                    EXPECT_EQ(xml::Attribute(*into, *rows[i], name), Attr(own, expected[i], name))
                        << where << ": row " << i << ", " << name;
                }
                if (xml::KindOf(*rows[i]) != xml::NodeKind::Element) {
                    EXPECT_TRUE(attributes.empty()) << where;
                }
            }
            for (std::size_t i = rows.size(); i-- > 0;) {
                EXPECT_EQ(xml::KindOf(*rows[i]), xml::KindOf(*expected[i])) << where << ": row " << i;
                EXPECT_EQ(xml::ChildNodes(*into, *rows[i]).size(),
                          xml::ChildNodes(*own.document, *expected[i]).size())
                    << where << ": row " << i;
                EXPECT_EQ(xml::LineOf(*into, *rows[i]),
                          positions == xml::Positions::Keep ? xml::LineOf(*own.document, *expected[i]) : 0)
                    << where << ": row " << i;
            }
        }
    }
}

// A row as a reading of rows was handed it, its values read once the load
// had returned.
struct RowHanded {
    xml::NodeKind kind;
    int line, column;
    std::vector<std::optional<xml::TextSpan>> found;
    std::size_t attributes;
    // Of the names that the row lacks, how many stood other than as an
    // empty span at 0.
    std::size_t missingNotEmpty;
};

void KeepRow(void* rows, const xml::RowRead& row)
{
    RowHanded handed{row.kind, row.line, row.column, {}, row.attributes.size(), 0};
    for (std::size_t k = 0; k < row.found.size(); ++k) {
        handed.found.push_back(row.Found(k));
        const xml::TextSpan span = row.found[k];
        if (!handed.found.back() && (span.at != 0 || span.length != 0)) ++handed.missingNotEmpty;
    }
    static_cast<std::vector<RowHanded>*>(rows)->push_back(std::move(handed));
}

// Each row handed over, of every kind and in document order, carries the
// values of the names asked, in the order asked, as the document's own
// look-up finds them: names in the rows' order and in others, prefixed, in
// another case, absent, none. A failed load fails as the document's does,
// and leaves the caller's text as it was.
TEST(XmlReader, HandsEachRowTheValuesOfTheNamesAsked)
{
    const TempDir dir;
    const std::vector<std::vector<std::string_view>> askings = {
        {"name", "ver"}, {"ver", "name"}, {"p:name", "x", "NAME", "name"}, {}, {"other"}, {"n", "ve"},
        {"ver", "name", "ver"}, {"name", "name", "x", "name"}};
    for (const std::string& text : ReadingCases()) {
        const std::string path = dir.Write("PortalVer.cfg", text).string();
        const Loaded own = LoadQuietly(path);
        const auto expected = own.document ? Rows(own) : std::vector<const xml::Node*>{};
        for (const std::vector<std::string_view>& asked : askings) {
            for (const xml::Positions positions : {xml::Positions::Skip, xml::Positions::Keep}) {
                const std::string where = text + ", asked " + std::to_string(asked.size()) +
                                          (positions == xml::Positions::Keep ? ", positions kept" : "");
                std::vector<RowHanded> rows;
                const xml::RowReading reading{.names = asked, .context = &rows, .row = KeepRow};
                AnsiString values = "before";
                xml::LoadStatus status;
                const bool loaded = xml::ReadRows(path, values, reading, &status, positions);
                ASSERT_EQ(loaded, static_cast<bool>(own.document)) << where << ": " << status.message;
                if (!loaded) {
                    EXPECT_EQ(status.error, own.status.error) << where;
                    EXPECT_EQ(status.message, own.status.message) << where;
                    EXPECT_EQ(values, "before") << where;
                    continue;
                }
                ASSERT_EQ(rows.size(), expected.size()) << where;
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    const xml::Node& node = *expected[i];
                    EXPECT_EQ(rows[i].kind, xml::KindOf(node)) << where << ": row " << i;
                    EXPECT_EQ(rows[i].attributes, xml::AttributeNames(*own.document, node).size()) << where;
                    const bool kept = positions == xml::Positions::Keep;
                    EXPECT_EQ(rows[i].line, kept ? xml::LineOf(*own.document, node) : 0) << where << ": row " << i;
                    EXPECT_EQ(rows[i].column, kept ? xml::ColumnOf(*own.document, node) : 0) << where;
                    ASSERT_EQ(rows[i].found.size(), asked.size()) << where;
                    EXPECT_EQ(rows[i].missingNotEmpty, 0u) << where << ": row " << i;
                    for (std::size_t k = 0; k < asked.size(); ++k) {
                        const std::optional<xml::TextSpan>& span = rows[i].found[k];
                        EXPECT_EQ(span ? std::optional(values.substr(span->at, span->length)) : std::nullopt,
                                  Attr(own, &node, asked[k]))
                            << where << ": row " << i << ", " << asked[k];
                        if (span) {
                            EXPECT_GE(span->at, 6u) << where;
                        }
                    }
                }
            }
        }
    }
}

// What a handler throws fails the load for its cause, whichever handler and
// row it comes from, and the caller's text is left as it was; so is a
// reading that cannot be taken.
TEST(XmlReader, AReadingThatThrowsFailsForWhatItThrew)
{
    const TempDir dir;
    const std::string path =
        dir.Write("PortalVer.cfg", "<r><m name=\"a\" ver=\"1\"/><!--c--><m name=\"b\" ver=\"2\"/></r>").string();
    struct Thrower {
        int throwAt;  // the handler call, counted from 0, the room's first
        int what;     // 0: out of memory, 1: a failure of its own, 2: what is no exception class
        int calls = 0;
        void Call()
        {
            if (calls++ != throwAt) return;
            if (what == 0) throw std::bad_alloc();
            if (what == 1) throw std::runtime_error("the handler's own failure");
            throw 7;
        }
    };
    static constexpr std::string_view kAsked[] = {"name"};
    for (int throwAt = 0; throwAt < 4; ++throwAt) {
        for (int what = 0; what < 3; ++what) {
            const std::string where = "call " + std::to_string(throwAt) + ", kind " + std::to_string(what);
            Thrower thrower{throwAt, what};
            const xml::RowReading reading{
                .names = kAsked,
                .context = &thrower,
                .row = [](void* context, const xml::RowRead&) { static_cast<Thrower*>(context)->Call(); },
                .room = [](void* context, std::size_t, std::size_t) { static_cast<Thrower*>(context)->Call(); }};
            AnsiString values = "before";
            xml::LoadStatus status;
            EXPECT_FALSE(xml::ReadRows(path, values, reading, &status)) << where;
            EXPECT_EQ(status.error, what == 0 ? xml::LoadError::OutOfMemory : xml::LoadError::ReadFailed) << where;
            EXPECT_EQ(status.message, what == 0   ? ""
                                      : what == 1 ? "the handler's own failure"
                                                  : "an unknown failure")
                << where;
            EXPECT_EQ(values, "before") << where;
            // The parse stops at the failure: no handler is called after it.
            EXPECT_EQ(thrower.calls, throwAt + 1) << where;
        }
    }
    const auto none = [](void*, const xml::RowRead&) {};
    static constexpr std::string_view kTooMany[xml::kMaxNamesAsked + 1] = {"a", "b", "c", "d", "e"};
    for (const xml::RowReading& reading :
         {xml::RowReading{.names = kTooMany, .row = none}, xml::RowReading{.names = kAsked}}) {
        AnsiString values = "before";
        xml::LoadStatus status;
        EXPECT_FALSE(xml::ReadRows(path, values, reading, &status));
        EXPECT_EQ(status.error, xml::LoadError::ReadFailed);
        EXPECT_EQ(values, "before");
    }
    // One name fewer is taken.
    std::vector<RowHanded> rows;
    AnsiString values;
    EXPECT_TRUE(xml::ReadRows(path, values,
                              {.names = std::span(kTooMany, xml::kMaxNamesAsked), .context = &rows, .row = KeepRow}));
    EXPECT_EQ(rows.size(), 3u);
}

// Each qualified name is one number for the whole document, whatever order
// the rows give them in; a row's values are found by it.
TEST(XmlReader, NumbersEachNameOnceForTheDocument)
{
    const TempDir dir;
    const std::string text = "<r xmlns:p=\"urn:p\"><m a=\"1\" b=\"2\" c=\"3\" d=\"4\" e=\"5\" name=\"x\"/>"
                             "<m name=\"y\" e=\"6\" d=\"7\" c=\"8\" b=\"9\" a=\"0\"/><!--c-->"
                             "<m p:name=\"z\" ver=\"2\" name=\"w\"/><m ver=\"1\" p:name=\"v\"/></r>";
    const Loaded loaded = LoadText(dir, text);
    ASSERT_TRUE(loaded.document) << loaded.status.message;
    const xml::Document& document = *loaded.document;
    const std::string_view all[] = {"a", "b", "c", "d", "e", "name", "p:name", "ver"};
    std::vector<xml::NameId> ids;
    for (const std::string_view name : all) {
        ids.push_back(xml::FindName(document, name));
        EXPECT_NE(ids.back(), xml::kNoName) << name;
    }
    EXPECT_EQ(std::set<xml::NameId>(ids.begin(), ids.end()).size(), std::size(all));
    for (const std::string_view absent : {"p", "name:p", "NAME", "na", "names", "xmlns:p"}) {
        EXPECT_EQ(xml::FindName(document, absent), xml::kNoName) << absent;
    }
    ASSERT_EQ(Rows(loaded).size(), 5u);
    // Read as rows, each row gives the values of the names asked, found
    // by their numbers in whatever order the row holds them.
    static constexpr std::string_view kAsked[] = {"name", "p:name", "e", "absent"};
    std::vector<RowHanded> handed;
    AnsiString values;
    ASSERT_TRUE(xml::ParseRows(text, values, {.names = kAsked, .context = &handed, .row = KeepRow}));
    const std::optional<AnsiString> none;
    const std::vector<std::vector<std::optional<AnsiString>>> expected = {
        {"x", none, "5", none}, {"y", none, "6", none}, {none, none, none, none}, {"w", "z", none, none},
        {none, "v", none, none}};
    ASSERT_EQ(handed.size(), expected.size());
    for (std::size_t i = 0; i < handed.size(); ++i) {
        std::vector<std::optional<AnsiString>> found;
        for (const auto& span : handed[i].found) {
            found.push_back(span ? std::optional(values.substr(span->at, span->length)) : std::nullopt);
        }
        EXPECT_EQ(found, expected[i]) << "row " << i;
    }
}

TEST(XmlReader, KeepsBlankTextWhereTheDocumentAsksToPreserveIt)
{
    const TempDir dir;
    struct Case {
        const char* text;
        std::size_t rows;
    };
    for (const Case& c : {Case{"<r xml:space=\"preserve\">\n  <m/>\n</r>", 3},
                          Case{"<r xml:space=\"default\">\n  <m/>\n</r>", 1},
                          Case{"<r xml:space=\"preserve \">\n  <m/>\n</r>", 1},
                          Case{"<r space=\"preserve\">\n  <m/>\n</r>", 1},
                          Case{"<r>\t\r\n <m/>\n</r>", 1},
                          // The parser gives a carriage return only where a reference writes it.
                          Case{"<r>&#13;&#9;&#10;&#32;<m/>&#xD;</r>", 1},
                          // Only the document element's own xml:space rules the text among the rows.
                          Case{"<r><m xml:space=\"preserve\"/>\n  <m/>\n</r>", 2},
                          Case{"<r xml:space=\"preserve\"><m xml:space=\"default\"/>\n<m/></r>", 3},
                          // Text is blank only when all of it is, not only its last part.
                          Case{"<r>x&amp; <m/></r>", 2},
                          Case{"<r> &amp; <m/></r>", 2},
                          Case{"<r>x&#32;\n<m/></r>", 2},
                          Case{"<r><![CDATA[ ]]> <m/></r>", 2}}) {
        const Loaded loaded = LoadText(dir, c.text);
        ASSERT_TRUE(loaded.document) << c.text;
        EXPECT_EQ(Rows(loaded).size(), c.rows) << c.text;
    }
    // Below the rows only elements are kept, whatever xml:space says.
    const Loaded inner = LoadText(dir, "<o xml:space=\"preserve\"><r>\n  <m/>\n</r></o>");
    ASSERT_TRUE(inner.document);
    const auto outer = Rows(inner);
    ASSERT_EQ(outer.size(), 1u);
    EXPECT_EQ(xml::ChildNodes(*inner.document, *outer[0]).size(), 1u);
}

// A tree builder merges some neighbours into one node; the reader gives each
// as written.
struct SequenceCase {
    const char* name;
    const char* text;
    std::vector<xml::NodeKind> kinds;
};

class SequenceTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(SequenceTest, GivesEachNodeAsWritten)
{
    const TempDir dir;
    const Loaded loaded = LoadText(dir, GetParam().text);
    ASSERT_TRUE(loaded.document) << loaded.status.message;
    std::vector<xml::NodeKind> kinds;
    for (const xml::Node* row : Rows(loaded)) kinds.push_back(xml::KindOf(*row));
    EXPECT_EQ(kinds, GetParam().kinds);
}

using K = xml::NodeKind;
INSTANTIATE_TEST_SUITE_P(
    XmlReader, SequenceTest,
    ::testing::Values(
        SequenceCase{"CDataBesideCData", "<P><r name=\"x.dll\" ver=\"2\"/><![CDATA[a]]><![CDATA[b]]></P>",
                     {K::Element, K::CData, K::CData}},
        SequenceCase{"TextBesideCData", "<P>a<![CDATA[b]]>c</P>", {K::Text, K::CData, K::Text}},
        SequenceCase{"TextSplitByAComment", "<P>a<!--c-->b</P>", {K::Text, K::Comment, K::Text}},
        SequenceCase{"TextWithReferencesIsOne", "<P>a&amp;b&#65;c</P>", {K::Text}},
        SequenceCase{"BlankTextBesideCDataIsNone", "<P> <![CDATA[ ]]> </P>", {K::CData}},
        SequenceCase{"ProcessingInstructionsAndComments", "<P><?a?><!--b--><?c d?></P>",
                     {K::ProcessingInstruction, K::Comment, K::ProcessingInstruction}},
        SequenceCase{"NothingOutsideTheDocumentElement", "<!--a--><?b?><P/><!--c-->", {}}),
    CaseName());

struct EncodedCase {
    const char* name;
    const char* file;
    const char16_t* firstName;
    std::size_t rows;
};

class EncodingTest : public ::testing::TestWithParam<EncodedCase> {};

TEST_P(EncodingTest, ReadsValuesAsUnicode)
{
    const Loaded loaded = LoadQuietly(Fixture(GetParam().file));
    ASSERT_TRUE(loaded.document) << loaded.status.message;
    const auto rows = Rows(loaded);
    ASSERT_EQ(rows.size(), GetParam().rows);
    // The expected name is held in UTF-16 and goes through Ansi first, because the reader hands
    // values out as AnsiString.
    EXPECT_EQ(Attr(loaded, rows[0], "name"), Ansi(GetParam().firstName));
}

INSTANTIATE_TEST_SUITE_P(XmlReader, EncodingTest,
                         ::testing::Values(EncodedCase{"Utf16WithByteOrderMark", "utf16le_bom.xml", u"\u4E2D.dll", 2},
                                           EncodedCase{"Utf8WithByteOrderMarkAndCrlf", "utf8_bom_crlf.xml",
                                                       u"caf\u00E9.dll", 1},
                                           EncodedCase{"GbkDeclared", "gbk.xml", u"\u4E2D\u6587.dll", 1}),
                         CaseName());

// The parser reads the text decoded at the door, whatever the declaration
// names: a parser that switched to the declared encoding after the
// declaration would read these values otherwise, or refuse the file.
struct DeclaredCase {
    const char* name;
    // A std::string, because the UTF-16 cases contain zero bytes, at the first of which a plain C
    // string would end.
    std::string file;
    const char16_t* value;
};

// Writes each character as its byte followed by a zero byte, so "r" becomes 72 00. That is right
// only for ASCII input, and no byte order mark is added; callers put one in front where they want
// it.
std::string Utf16Le(const std::string& ascii)
{
    std::string bytes;
    for (const char c : ascii) bytes += std::string{c, '\0'};
    return bytes;
}

class DeclaredEncodingTest : public ::testing::TestWithParam<DeclaredCase> {};

TEST_P(DeclaredEncodingTest, ParsesTheDecodedText)
{
    // Parses the bytes straight from memory, with no file involved.
    const xml::DocumentPtr document = xml::ParseDocument(GetParam().file);
    ASSERT_TRUE(document);
    const xml::Node* root = xml::DocumentElement(*document);
    ASSERT_NE(root, nullptr);
    const auto rows = xml::ChildNodes(*document, *root);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(xml::Attribute(*document, *rows[0], "name"), Ansi(GetParam().value));
}

// The bytes of each value mean the expected character only in the named encoding: D6 D0 is U+4E2D
// in GBK, and 2D 4E is the same character in UTF-16 with the low byte first. The value E9 00 is
// built with an explicit length, since a literal taken as a C string would lose its zero byte.
INSTANTIATE_TEST_SUITE_P(
    XmlReader, DeclaredEncodingTest,
    ::testing::Values(
        DeclaredCase{"Latin1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><m name=\"caf\xE9\"/></r>",
                     u"caf\u00E9"},
        DeclaredCase{"Koi8R", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><r><m name=\"\xE1\xC2\"/></r>",
                     u"\u0410\u0431"},
        DeclaredCase{"Gbk", "<?xml version=\"1.0\" encoding=\"gbk\"?><r><m name=\"\xD6\xD0\"/></r>", u"\u4E2D"},
        DeclaredCase{"Utf16WithMark",
                     "\xFF\xFE" + Utf16Le("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r><m name=\"") +
                         std::string("\xE9\0", 2) + Utf16Le("\"/></r>"),
                     u"\u00E9"},
        DeclaredCase{"Utf16WithoutMark",
                     Utf16Le("<?xml version=\"1.0\" encoding=\"UTF-16LE\"?><r><m name=\"") + "\x2D\x4E" +
                         Utf16Le("\"/></r>"),
                     u"\u4E2D"}),
    CaseName());

struct HostileCase {
    const char* name;
    const char* file;
    xml::LoadError error;
};

class HostileFileTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileFileTest, FailsQuietlyAndQuickly)
{
    const Loaded loaded = LoadQuietly(Fixture(GetParam().file));
    EXPECT_FALSE(loaded.document);
    // The exact reason matters: a document type has to be reported as such and not as a general
    // parse failure, and a missing file must be told apart from a bad one.
    EXPECT_EQ(loaded.status.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    XmlReader, HostileFileTest,
    ::testing::Values(HostileCase{"DocumentType", "doctype_plain.xml", xml::LoadError::DocumentType},
                      HostileCase{"ExternalEntity", "doctype_external_entity.xml", xml::LoadError::DocumentType},
                      HostileCase{"ExternalSubset", "doctype_external_subset.xml", xml::LoadError::DocumentType},
                      HostileCase{"EntityExpansion", "doctype_internal_entity.xml", xml::LoadError::DocumentType},
                      HostileCase{"DocumentTypeInUtf16", "doctype_utf16.xml", xml::LoadError::DocumentType},
                      HostileCase{"Gzip", "gzip.xml", xml::LoadError::NotWellFormed},
                      HostileCase{"Missing", "no-such-file.xml", xml::LoadError::Missing}),
    CaseName());

TEST(XmlReader, TheWordDoctypeInACommentIsNoDeclaration)
{
    const Loaded loaded = LoadQuietly(Fixture("doctype_word_in_comment.xml"));
    ASSERT_TRUE(loaded.document);
    // A refusal that merely searched the text for the word would reject this file, so comments
    // have to be recognised before a declaration is looked for.
    EXPECT_EQ(Rows(loaded).size(), 1u);
}

TEST(XmlReader, RefusesAFolder)
{
    const TempDir dir;
    const Loaded loaded = LoadQuietly(dir.path().string());
    EXPECT_FALSE(loaded.document);
    // A folder exists but is no regular file, so the error differs from the one for a missing
    // path.
    EXPECT_EQ(loaded.status.error, xml::LoadError::NotRegular);
}

TEST(XmlReader, LoadsUpToTheNestingLimitAndNoFurther)
{
    const TempDir dir;
    // The document element counts as the first level: nested(2) gives "<a><a></a></a>".
    const auto nested = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i) text += "<a>";
        for (int i = 0; i < levels; ++i) text += "</a>";
        return text;
    };
    EXPECT_TRUE(LoadText(dir, nested(xml::kMaxDepth)).document);
    // One level too many tests the boundary itself; 100000 levels test that far deeper input also
    // ends in an ordinary error instead of exhausting the stack.
    for (const int levels : {xml::kMaxDepth + 1, 100000}) {
        const Loaded loaded = LoadText(dir, nested(levels));
        EXPECT_FALSE(loaded.document) << levels;
        EXPECT_EQ(loaded.status.error, xml::LoadError::NotWellFormed) << levels;
    }
}

TEST(XmlReader, LoadsUpToTheAttributeLimitAndNoFurther)
{
    const TempDir dir;
    // Quoted '=' and '>' are values, not attributes; namespace declarations
    // count.
    const auto element = [](int attributes) {
        std::string text = "<r><m xmlns:p=\"urn:p\"";
        // Starts at 1 because the namespace declaration already takes one place: element(3) writes
        // xmlns:p, a1 and a2. Each value holds =, > and ', which a count by bare characters would
        // misread as more attributes or as the end of the tag.
        for (int i = 1; i < attributes; ++i) text += " a" + std::to_string(i) + "=\"=>'\"";
        // The equals signs in the comment lie outside the tag and must not count either, or the
        // text at the limit would be refused.
        return text + "/><!-- = = --></r>";
    };
    const Loaded atLimit = LoadText(dir, element(xml::kMaxAttributes));
    ASSERT_TRUE(atLimit.document) << atLimit.status.message;
    EXPECT_EQ(Attr(atLimit, Rows(atLimit)[0], "a1"), Ansi(u"=>'"));
    // The second count is 37500, far past the limit, and has to give the same error as a single
    // attribute too many.
    for (const int attributes : {xml::kMaxAttributes + 1, 300000 / 8}) {
        const Loaded loaded = LoadText(dir, element(attributes));
        EXPECT_FALSE(loaded.document) << attributes;
        EXPECT_EQ(loaded.status.error, xml::LoadError::NotWellFormed) << attributes;
    }
}

// Files near the size limit built of the smallest pieces: each loads or
// fails within the time LoadQuietly allows.
struct WorstCase {
    const char* name;
    std::string piece;
    bool loads;
    std::string head = "<r>", tail = "</r>";
    std::size_t rowsPerPiece = 1;
};

class WorstCaseTest : public ::testing::TestWithParam<WorstCase> {};

TEST_P(WorstCaseTest, LoadsOrFailsQuickly)
{
    const TempDir dir;
    const std::string& head = GetParam().head;
    const std::size_t count = (xml::kMaxFileBytes - head.size() - GetParam().tail.size()) / GetParam().piece.size();
    std::string text = head;
    text.reserve(xml::kMaxFileBytes);
    for (std::size_t i = 0; i < count; ++i) text += GetParam().piece;
    text += GetParam().tail;
    const Loaded loaded = LoadText(dir, text);
    ASSERT_EQ(static_cast<bool>(loaded.document), GetParam().loads) << loaded.status.message;
    if (!loaded.document) return;
    EXPECT_EQ(Rows(loaded).size(), count * GetParam().rowsPerPiece);
}

INSTANTIATE_TEST_SUITE_P(
    XmlReader, WorstCaseTest,
    ::testing::Values(WorstCase{"EmptyElements", "<a/>", true}, WorstCase{"Comments", "<!---->", true},
                      WorstCase{"ProcessingInstructions", "<?a?>", true},
                      WorstCase{"CDataSections", "<![CDATA[]]>", true},
                      WorstCase{"NamespaceDeclarations", "<a xmlns:p=\"u\" p:b=\"\"/>", true},
                      WorstCase{"NestedElements", "<a><b/></a>", true},
                      WorstCase{"ManyAttributesOnOneElement", " a=\"\"", false, "<r><m", "/></r>"},
                      WorstCase{"TextAndElements", "x<a/>", true, "<r>", "</r>", 2},
                      WorstCase{"TextAndComments", "x<!---->", true, "<r>", "</r>", 2},
                      WorstCase{"TextAndProcessingInstructions", "x<?a?>", true, "<r>", "</r>", 2},
                      WorstCase{"TextAndCDataSections", "x<![CDATA[]]>", true, "<r>", "</r>", 2},
                      // A processing instruction that holds what would start a
                      // comment, if it ended at its first '>'.
                      WorstCase{"ManyAttributesAfterAProcessingInstruction", " a=\"\"", false, "<?x > <!-- ?><r><m",
                                "/></r><!-- -->"},
                      WorstCase{"DeepAfterAProcessingInstruction", "<a>", false, "<?x > <!-- ?><r>", "</r><!-- -->"}),
    CaseName());

TEST(XmlReader, LoadsOneHugeValue)
{
    const TempDir dir;
    const std::string head = "<r><m name=\"", tail = "\" ver=\"2\"/></r>";
    // Sized so that head, name and tail together make exactly kMaxFileBytes, the largest file that
    // loads, with nearly all of it in a single attribute value.
    const std::string name(xml::kMaxFileBytes - head.size() - tail.size(), 'n');
    const Loaded loaded = LoadText(dir, head + name + tail);
    ASSERT_TRUE(loaded.document);
    EXPECT_EQ(Attr(loaded, Rows(loaded)[0], "name"), name);
}

// Values of every length, ASCII or not, in the host's code page and in the
// order of the file: thousands of rows, so that the values cross whatever
// room the reader gathers them in at every offset, some longer than it, and
// the rows that the host's code page converts stand among those it does not.
TEST(XmlReader, KeepsEveryValueOfManyRowsInTheHostsCodePage)
{
    struct Piece {
        const char* utf8;
        const char16_t* wide;
    };
    const Piece pieces[] = {{"a", u"a"}, {"caf\xC3\xA9", u"caf\u00E9"}, {"\xE4\xB8\xAD", u"\u4E2D"},
                            {"Kx.dll", u"Kx.dll"}, {"", u""}, {"7", u"7"}};
    const TempDir dir;
    // Without '&' and with one, which the reader reads another way.
    for (const std::string ampersand : {"", "&amp;"}) {
        std::string text = "<r>";
        std::vector<std::pair<AnsiString, AnsiString>> expected;
        AnsiString all;
        for (std::size_t i = 0; i < 3000; ++i) {
            std::string name, version;
            std::u16string wideName, wideVersion;
            for (std::size_t k = 0; k < i % 23; ++k) {
                const Piece& piece = pieces[(i + k) % std::size(pieces)];
                name += piece.utf8;
                wideName += piece.wide;
            }
            // Now and then a value longer than any room for short ones.
            const std::size_t length = i % 500 == 7 ? 5000 + i : i % 3;
            const Piece& piece = pieces[i % std::size(pieces)];
            for (std::size_t k = 0; k < length; ++k) {
                version += piece.utf8;
                wideVersion += piece.wide;
            }
            if (i == 1500) {
                name += ampersand;
                if (!ampersand.empty()) wideName += u'&';
            }
            text += "<m name=\"" + name + "\" ver=\"" + version + "\"/>";
            expected.emplace_back(WideToAnsi(wideName), WideToAnsi(wideVersion));
            all += expected.back().first + expected.back().second;
        }
        const Loaded loaded = LoadText(dir, text + "</r>");
        ASSERT_TRUE(loaded.document) << loaded.status.message;
        const auto rows = Rows(loaded);
        ASSERT_EQ(rows.size(), expected.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(Attr(loaded, rows[i], "name"), expected[i].first) << "row " << i << ampersand;
            EXPECT_EQ(Attr(loaded, rows[i], "ver"), expected[i].second) << "row " << i << ampersand;
        }
        EXPECT_EQ(xml::ValuesText(*loaded.document), all) << ampersand;
    }
}

TEST(XmlReader, ANulCharacterIsNoXml)
{
    using namespace std::string_literals;
    const TempDir dir;
    // In UTF-16 a NUL character is two zero bytes; the others are halves.
    const auto utf16 = [](const std::string& ascii) {
        std::string text = "\xFF\xFE";
        for (const char c : ascii) text += std::string{c, '\0'};
        return text;
    };
    // Half the bytes after the mark are zero here and the file still loads, so the refusals below
    // cannot come from looking for zero bytes alone.
    EXPECT_TRUE(LoadText(dir, utf16("<r><m/></r>")).document);
    // The s suffix keeps the characters after each \0, which a plain literal would lose on
    // conversion. In the first text a reader that stopped at the NUL would see a complete document
    // and load it.
    for (const std::string& text : {"<r><m name=\"a.dll\" ver=\"2\"/></r>\0<!DOCTYPE r>"s, "<r>\0</r>"s,
                                    "<r><m name=\"a\0\"/></r>"s, utf16("<r><m/></r>"s + '\0')}) {
        const Loaded loaded = LoadText(dir, text);
        EXPECT_FALSE(loaded.document) << text.size();
        EXPECT_EQ(loaded.status.error, xml::LoadError::NotWellFormed) << text.size();
    }
}

TEST(XmlReader, LoadsUpToTheSizeLimitAndNoFurther)
{
    const TempDir dir;
    // One row, padded with blanks to the given size.
    const auto fileOfSize = [](std::size_t size) {
        const std::string head = "<r><m name=\"a.dll\" ver=\"2\"/>";
        const std::string tail = "</r>";
        // The size must be at least that of head and tail together, since the unsigned subtraction
        // would otherwise wrap to a huge count.
        return head + std::string(size - head.size() - tail.size(), ' ') + tail;
    };
    {
        const Loaded loaded = LoadText(dir, fileOfSize(xml::kMaxFileBytes));
        ASSERT_TRUE(loaded.document);
        // The padding is blank text and makes no row, so the element alone is left.
        EXPECT_EQ(Rows(loaded).size(), 1u);
    }
    const Loaded loaded = LoadText(dir, fileOfSize(xml::kMaxFileBytes + 1));
    EXPECT_FALSE(loaded.document);
    // Size has an error of its own, whereas too much nesting or too many attributes are reported
    // as not well formed.
    EXPECT_EQ(loaded.status.error, xml::LoadError::TooLarge);
}

class MalformedTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedTest, FailsWithTheParsersReason)
{
    const TempDir dir;
    const Loaded loaded = LoadText(dir, GetParam().text);
    EXPECT_FALSE(loaded.document);
    EXPECT_EQ(loaded.status.error, xml::LoadError::NotWellFormed);
    // The status has to carry a message as well as the error code, so that a failed parse can be
    // explained.
    EXPECT_FALSE(loaded.status.message.empty());
}

INSTANTIATE_TEST_SUITE_P(XmlReader, MalformedTest, ::testing::ValuesIn(kMalformed), CaseName());


TEST(XmlReader, RefusesANamespaceErrorAfterTheDocumentElement)
{
    // A processing instruction's target may hold no colon; after the
    // document element, where the parse has nothing left to build, that
    // still fails the load. The same without the colon loads.
    const TempDir dir;
    const Loaded loaded = LoadText(dir, "<r><m name=\"a\"/></r><?ab?>");
    ASSERT_TRUE(loaded.document) << loaded.status.message;
    EXPECT_EQ(Rows(loaded).size(), 1u);
    for (const char* text : {"<r><m name=\"a\"/></r><?a:b?>", "<r><m name=\"a\"/></r>\n<!---->\n<?a:b c?>\n"}) {
        const Loaded refused = LoadText(dir, text);
        EXPECT_FALSE(refused.document) << text;
        EXPECT_EQ(refused.status.error, xml::LoadError::NotWellFormed) << text;
    }
}

// A name that only begins as a namespace declaration's does is an
// attribute's like any other; a declaration is never one, asked for or
// listed, in a file that holds no colon anywhere as in one that does.
TEST(XmlReader, TellsNamespaceDeclarationsFromNamesThatBeginLikeThem)
{
    const TempDir dir;
    // The two texts differ only in the prefix declared on r, which puts a colon into the second.
    // The answers for the row have to be the same for both.
    for (const char* text : {"<r><m xmlnsx=\"1\" xmlns=\"d\" xmlns-=\"2\" name=\"a\"/></r>",
                             "<r xmlns:p=\"urn:p\"><m xmlnsx=\"1\" xmlns=\"d\" xmlns-=\"2\" name=\"a\"/></r>"}) {
        const Loaded loaded = LoadText(dir, text);
        ASSERT_TRUE(loaded.document) << loaded.status.message;
        const auto rows = Rows(loaded);
        ASSERT_EQ(rows.size(), 1u) << text;
        // The hyphen is an ordinary name character, so "xmlns-" is a plain attribute like
        // "xmlnsx". Only "xmlns" itself drops out, and the rest keep their order.
        EXPECT_EQ(xml::AttributeNames(*loaded.document, *rows[0]),
                  (std::vector<AnsiString>{"xmlnsx", "xmlns-", "name"}))
            << text;
        EXPECT_EQ(Attr(loaded, rows[0], "xmlnsx"), Ansi(u"1")) << text;
        EXPECT_EQ(Attr(loaded, rows[0], "xmlns-"), Ansi(u"2")) << text;
        EXPECT_EQ(Attr(loaded, rows[0], "name"), Ansi(u"a")) << text;
        EXPECT_EQ(Attr(loaded, rows[0], "xmlns"), std::nullopt) << text;
        // In the second text this prefix is declared on r, not on the row; in neither text may it
        // be found as an attribute of the row.
        EXPECT_EQ(Attr(loaded, rows[0], "xmlns:p"), std::nullopt) << text;
    }
}

}  // namespace

namespace {

// Text that grows as it is decoded: 3.34 MB of half-width katakana in
// Shift_JIS, each byte three in UTF-8, more than the parser's 10,000,000
// bytes of one text, comment, CDATA section or value.
struct GrowingCase {
    const char* name;
    const char* open;
    const char* close;
};

class GrowingTextTest : public ::testing::TestWithParam<GrowingCase> {};

TEST_P(GrowingTextTest, LoadsWhateverItsTextBecomes)
{
    const TempDir dir;
    const std::string head = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r><m name=\"a.dll\" ver=\"2\"/>";
    const std::string tail = std::string(GetParam().close) + "</r>";
    const std::size_t count = xml::kMaxFileBytes - head.size() - std::strlen(GetParam().open) - tail.size();
    ASSERT_GT(count * 3, std::size_t{10000000});
    const Loaded loaded = LoadText(dir, head + GetParam().open + std::string(count, '\xB1') + tail);
    ASSERT_TRUE(loaded.document) << loaded.status.message;
    const std::vector<const xml::Node*> rows = Rows(loaded);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Attr(loaded, rows[0], "ver"), "2");
}

INSTANTIATE_TEST_SUITE_P(XmlReader, GrowingTextTest,
                         ::testing::Values(GrowingCase{"Text", "", ""}, GrowingCase{"Comment", "<!--", "-->"},
                                           GrowingCase{"CDataSection", "<![CDATA[", "]]>"},
                                           GrowingCase{"AttributeValue", "<m name=\"", "\"/>"}),
                         CaseName());

// A name is the one thing that stays bounded by the parser, at 10,000,000
// bytes once decoded: a name of half-width katakana in Shift_JIS, three bytes
// each in UTF-8, on each side of it, of an element and of an attribute.
TEST(XmlReader, RefusesANameOfMoreThanTenMillionBytesOnceDecoded)
{
    const TempDir dir;
    for (const bool attribute : {false, true}) {
        for (const std::size_t characters : {std::size_t{3333333}, std::size_t{3333334}}) {
            const std::string name(characters, '\xB1');
            const std::string row = attribute ? "<m " + name + "=\"v\"/>" : "<" + name + "/>";
            const Loaded loaded =
                LoadText(dir, "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r>" + row + "</r>");
            EXPECT_EQ(loaded.document != nullptr, characters * 3 <= 10000000)
                << characters << (attribute ? " in an attribute's name: " : " in an element's name: ")
                << loaded.status.message;
            if (!loaded.document) {
                EXPECT_EQ(loaded.status.error, xml::LoadError::NotWellFormed);
            }
        }
    }
}

// Every shape that libxml2 reads a character at a time, of characters of
// two, three and four bytes in UTF-8, at lengths and offsets that put its
// end and its characters on each side of the edges of the pieces that the
// parser is handed (4,000 bytes each).
TEST(XmlReader, ReadsLongNamesAndTextsAcrossThePiecesOfItsInput)
{
    const TempDir dir;
    const std::vector<std::string> characters{"\xC3\xA9", "\xE4\xB8\xAD", "\xF0\xA0\x80\x80"};
    const std::vector<std::pair<std::string, std::string>> shapes{
        {"<", "/>"}, {"<a ", "='1'/>"}, {"<a b='", "'/>"}, {"", ""}, {"<!--", "-->"}, {"<![CDATA[", "]]>"},
        {"<?", " d?>"}, {"<?p ", "?>"}};
    int failed = 0;
    for (const std::string& character : characters) {
        for (const std::size_t count : {std::size_t{999}, std::size_t{1000}, std::size_t{1001}, std::size_t{2500}}) {
            std::string run;
            for (std::size_t i = 0; i < count; ++i) run += character;
            for (std::size_t pad = 3990; pad < 4010; ++pad) {
                for (const auto& [open, close] : shapes) {
                    const std::string text = "<r>" + std::string(pad, ' ') + open + run + close + "</r>";
                    const xml::DocumentPtr document = xml::ParseDocument(text);
                    if (!document && ++failed <= 5) {
                        ADD_FAILURE() << character.size() << "-byte characters, " << count << " of them after " << pad
                                      << " blanks, in " << open << "..." << close;
                    }
                }
            }
        }
    }
    EXPECT_EQ(failed, 0);
}

// A converter that cannot be opened is no fault of the bytes: it says why,
// where a byte sequence that is no text in a working one is the bytes'.
TEST(XmlReader, TellsAConverterThatFailsFromBytesThatAreNoText)
{
    const xml::Encoding* shiftJis = xml::FindEncoding("Shift_JIS");
    ASSERT_NE(shiftJis, nullptr);
    std::string utf8;
    EXPECT_EQ(xml::ConvertToUtf8("\x81", *shiftJis, utf8), xml::Conversion::NotText);
    xml::Encoding missing = *shiftJis;
    missing.codePage = 54321;
    missing.converter = "NO-SUCH-CONVERTER";
    try {
        xml::ConvertToUtf8("abc\x81", missing, utf8);
        ADD_FAILURE() << "no failure";
    } catch (const ConverterFailure& failure) {
        EXPECT_NE(std::string(failure.what()).find(": "), std::string::npos) << failure.what();
    }
}

}  // namespace
