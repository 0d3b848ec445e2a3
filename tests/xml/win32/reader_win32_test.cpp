// The XML reader on Windows: devices, pipes, threads without COM, and its
// attribute lookup against a second reading of the same file.
#include "xml/ReaderTest.h"
#include "xml/DocumentFile.h"
#include "xml/msxml/ExactAttribute.h"

#include <windows.h>

#include <msxml2.h>
#include <objbase.h>
#include <oleauto.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <thread>

using Microsoft::WRL::ComPtr;

namespace {

TEST(XmlReaderWin32, RefusesADevice)
{
    const Loaded loaded = LoadQuietly("NUL");
    EXPECT_FALSE(loaded.document);
    EXPECT_EQ(loaded.status.error, xml::LoadError::NotRegular);
}

TEST(XmlReaderWin32, RefusesANamedPipeWithoutWaitingForData)
{
    const char* const name = "\\\\.\\pipe\\kxmorvver-reader-test";
    HANDLE pipe = CreateNamedPipeA(name, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    const Loaded loaded = LoadQuietly(name);
    EXPECT_FALSE(loaded.document);
    EXPECT_EQ(loaded.status.error, xml::LoadError::NotRegular);
    CloseHandle(pipe);
}

TEST(XmlReaderWin32, NeedsCOMOnTheCallingThread)
{
    const std::string file = Fixture("gbk.xml");
    xml::LoadError error = xml::LoadError::None;
    // A new thread has no COM until it initialises it.
    std::thread([&] {
        xml::LoadStatus status;
        const auto document = xml::LoadDocument(file, &status);
        error = document ? xml::LoadError::None : status.error;
    }).join();
    EXPECT_EQ(error, xml::LoadError::Unavailable);
    EXPECT_TRUE(LoadQuietly(file).document);
}

// Each row's attributes by qualified name, namespace declarations left
// out, as a second reading through XPath, which never counts declarations
// as attributes, gives them.
std::vector<std::map<std::u16string, std::u16string>> AttributesByXPath(const std::string& text)
{
    std::vector<std::map<std::u16string, std::u16string>> rows;
    CLSID clsid{};
    ComPtr<IXMLDOMDocument> dom;
    if (FAILED(CLSIDFromProgID(L"Msxml2.DOMDocument.6.0", &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument, &dom))) {
        ADD_FAILURE() << "no MSXML 6";
        return rows;
    }
    dom->put_async(VARIANT_FALSE);
    dom->put_preserveWhiteSpace(VARIANT_FALSE);
    const std::wstring wide(text.begin(), text.end());  // the texts here are ASCII
    BSTR source = SysAllocString(wide.c_str());
    VARIANT_BOOL loaded = VARIANT_FALSE;
    dom->loadXML(source, &loaded);
    SysFreeString(source);
    ComPtr<IXMLDOMElement> root;
    if (loaded != VARIANT_TRUE || FAILED(dom->get_documentElement(&root)) || !root) {
        ADD_FAILURE() << "the second reading did not load";
        return rows;
    }
    ComPtr<IXMLDOMNode> child;
    root->get_firstChild(&child);
    while (child) {
        auto& row = rows.emplace_back();
        ComPtr<IXMLDOMNodeList> attributes;
        BSTR query = SysAllocString(L"@*");
        child->selectNodes(query, &attributes);
        SysFreeString(query);
        ComPtr<IXMLDOMNode> attribute;
        while (attributes && attributes->nextNode(&attribute) == S_OK && attribute) {
            BSTR name = nullptr;
            VARIANT value;
            VariantInit(&value);
            attribute->get_nodeName(&name);
            attribute->get_nodeValue(&value);
            const std::u16string qualified(reinterpret_cast<const char16_t*>(name), SysStringLen(name));
            if (qualified != u"xmlns" && !qualified.starts_with(u"xmlns:")) {
                row[qualified] = std::u16string(reinterpret_cast<const char16_t*>(value.bstrVal),
                                                SysStringLen(value.bstrVal));
            }
            SysFreeString(name);
            VariantClear(&value);
            attribute.Reset();
        }
        ComPtr<IXMLDOMNode> next;
        child->get_nextSibling(&next);
        child = std::move(next);
    }
    return rows;
}

// The map's own lookup matches names as the reader is asked for them, with
// prefixed namesakes before and after, and declarations of every kind.
TEST(XmlReaderWin32, FindsAttributesAsASecondReadingDoes)
{
    const char* const asked[] = {"name", "ver", "x:name", "y:name", "x:ver", "NAME", "nam", "names",
                                 "xmlns", "xmlns:name", "xmlns:x", "p:a", "a"};
    const std::string text =
        "<r xmlns:x=\"urn:x\" xmlns:y=\"urn:y\">"
        "<m x:name=\"xn\" name=\"plain\" ver=\"2\"/>"
        "<m name=\"plain\" x:name=\"xn\" y:name=\"yn\" x:ver=\"1\"/>"
        "<m x:name=\"only\" x:ver=\"1\"/>"
        "<m y:name=\"yn\" x:name=\"xn\" NAME=\"upper\" names=\"s\" nam=\"n\"/>"
        "<R xmlns=\"urn:d\" name=\"b.dll\"/>"
        "<R xmlns=\"urn:d\" x:name=\"xn\" name=\"b.dll\" xmlns:name=\"urn:n\"/>"
        "<m xmlns:name=\"urn:n\" xmlns:ver=\"urn:v\" xmlns:x=\"urn:x2\" x:name=\"x2\"/>"
        "<p:m xmlns:p=\"urn:p\" p:a=\"1\" a=\"2\" p:name=\"pn\" name=\" a \" ver=\"&#9;\"/>"
        "<x:m x:ver=\"1\" ver=\"\" name=\"\"/>"
        "<!-- c --><m/>"
        "</r>";
    const TempDir dir;
    const Loaded loaded = LoadQuietly(dir.Write("PortalVer.cfg", text).string());
    ASSERT_TRUE(loaded.document) << loaded.status.message;
    const auto rows = Rows(loaded);
    const auto expected = AttributesByXPath(text);
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (const char* name : asked) {
            const std::u16string wide(name, name + std::strlen(name));
            const auto found = expected[i].find(wide);
            const std::optional<AnsiString> want =
                found == expected[i].end() ? std::nullopt : std::optional<AnsiString>(WideToAnsi(found->second));
            EXPECT_EQ(Attr(loaded, rows[i], name), want) << "row " << i << ", " << name;
        }
        std::vector<AnsiString> names;
        for (const auto& [name, value] : expected[i]) names.push_back(WideToAnsi(name));
        std::vector<AnsiString> given = xml::AttributeNames(*loaded.document, *rows[i]);
        std::sort(given.begin(), given.end());
        EXPECT_EQ(given, names) << "row " << i;
    }
}

// The rows' own children are read through a cursor of their own; reading
// them must not lose the rows' place, nor theirs.
TEST(XmlReaderWin32, GivesNestedElementsInAnyOrder)
{
    const TempDir dir;
    const Loaded loaded = LoadQuietly(
        dir.Write("PortalVer.cfg", "<r><m name=\"a\"><n k=\"a0\"/><!--x--><n k=\"a1\"/><n k=\"a2\"/></m>"
                                   "<m name=\"b\"><n k=\"b0\"/><n k=\"b1\"/></m></r>")
            .string());
    ASSERT_TRUE(loaded.document);
    const auto rows = Rows(loaded);
    ASSERT_EQ(rows.size(), 2u);
    const auto a = xml::ChildNodes(*loaded.document, *rows[0]);
    const auto b = xml::ChildNodes(*loaded.document, *rows[1]);
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 2u);
    // Nothing below the rows' children is read.
    EXPECT_TRUE(xml::ChildNodes(*loaded.document, *a[0]).empty());
    const std::pair<const xml::Node*, const char*> visits[] = {
        {a[2], "a2"}, {b[0], "b0"}, {a[0], "a0"}, {a[1], "a1"}, {b[1], "b1"}, {a[2], "a2"}, {b[0], "b0"}};
    for (const auto& [node, k] : visits) {
        EXPECT_EQ(Attr(loaded, node, "k"), AnsiString(k)) << k;
        EXPECT_EQ(Attr(loaded, rows[k[0] == 'a' ? 0 : 1], "name"), AnsiString(1, k[0])) << k;
    }
}

// Values in the host's code page: ASCII as it is, up to U+007F; from U+0080
// on, as the converter gives them.
TEST(XmlReaderWin32, ConvertsValuesBeyondAsciiAsTheConverterDoes)
{
    const TempDir dir;
    const Loaded loaded = LoadQuietly(
        dir.Write("PortalVer.cfg", "<r><m name=\"a&#x7F;b\" ver=\"a&#x80;b\"/><m name=\"&#xE9;&#x4E2D;.dll\" "
                                   "ver=\"\xEF\xBC\x92\"/><m name=\"x&#x10000;y\" ver=\"&#xFF;\"/></r>")
            .string());
    ASSERT_TRUE(loaded.document) << loaded.status.message;
    const auto rows = Rows(loaded);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(Attr(loaded, rows[0], "name"), AnsiString("a\x7F" "b"));
    EXPECT_EQ(Attr(loaded, rows[0], "ver"), WideToAnsi(u"a\u0080b"));
    EXPECT_EQ(Attr(loaded, rows[1], "name"), WideToAnsi(u"\u00E9\u4E2D.dll"));
    EXPECT_EQ(Attr(loaded, rows[1], "ver"), WideToAnsi(u"\uFF12"));
    EXPECT_EQ(Attr(loaded, rows[2], "name"), WideToAnsi(u"x\U00010000y"));
    EXPECT_EQ(Attr(loaded, rows[2], "ver"), WideToAnsi(u"\u00FF"));
}

// The lookup's decisions, over a map that picks by local name alone, as one
// reader's does, and holds namespace declarations among the attributes, as
// the platform's does: the pick is checked, and the attributes are walked
// only where it is another's.
TEST(XmlReaderWin32, TakesOnlyTheAttributeOfExactlyTheNameAsked)
{
    using Attribute = std::pair<std::u16string, std::u16string>;  // name, value
    struct Case {
        std::vector<Attribute> attributes;
        const char16_t* asked;
        std::optional<std::u16string> value;
        int walks;
    };
    const auto localName = [](const std::u16string& name) {
        const std::size_t colon = name.find(u':');
        return colon == std::u16string::npos ? name : name.substr(colon + 1);
    };
    const Case cases[] = {
        {{{u"name", u"a"}, {u"ver", u"2"}}, u"name", u"a", 0},
        {{{u"name", u"a"}, {u"ver", u"2"}}, u"ver", u"2", 0},
        {{{u"name", u"a"}}, u"ver", std::nullopt, 0},
        {{{u"x:name", u"xn"}, {u"name", u"plain"}}, u"name", u"plain", 1},
        {{{u"x:name", u"xn"}}, u"name", std::nullopt, 1},
        {{{u"xmlns:ver", u"1"}, {u"name", u"b"}}, u"ver", std::nullopt, 1},
        {{{u"xmlns:name", u"urn:n"}, {u"name", u"a"}}, u"name", u"a", 1},
        {{{u"xmlns", u"urn:d"}, {u"name", u"b"}}, u"xmlns", std::nullopt, 0},
        {{{u"xmlns:x", u"urn:x"}, {u"x:name", u"xn"}}, u"xmlns:x", std::nullopt, 0},
        {{{u"name", u"plain"}, {u"y:name", u"yn"}, {u"x:name", u"xn"}}, u"x:name", u"xn", 1},
        {{{u"name", u"plain"}}, u"x:name", std::nullopt, 1},
        {{{u"NAME", u"upper"}, {u"names", u"s"}}, u"name", std::nullopt, 0},
        {{}, u"name", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        int walks = 0;
        const auto lookup = [&]() -> std::optional<std::size_t> {
            for (std::size_t i = 0; i < c.attributes.size(); ++i) {
                if (localName(c.attributes[i].first) == localName(c.asked)) return i;
            }
            return std::nullopt;
        };
        const auto nameOf = [&](std::size_t i) { return c.attributes[i].first; };
        const auto walk = [&](auto visit) {
            ++walks;
            for (std::size_t i = 0; i < c.attributes.size(); ++i) {
                if (visit(i)) return;
            }
        };
        const std::optional<std::size_t> found = xml::msxml::FindExactly<std::size_t>(c.asked, lookup, nameOf, walk);
        const std::optional<std::u16string> value =
            found ? std::optional<std::u16string>(c.attributes[*found].second) : std::nullopt;
        const std::string asked = WideToAnsi(c.asked);
        EXPECT_EQ(value, c.value) << asked << " among " << c.attributes.size();
        EXPECT_EQ(walks, c.walks) << asked << " among " << c.attributes.size();
    }
}

std::string Utf16(const std::string& ascii, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : ascii) bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return bytes;
}

// The refusal of a document type declaration must not rest on the parser:
// MSXML's own refuses some of these with a parse error of its own, and
// Wine's happens to give the declaration. On a thread without COM no parser
// can be started, so what is refused there was refused before any was.
TEST(XmlReaderWin32, RefusesADocumentTypeBeforeAnyParserSeesIt)
{
    const TempDir dir;
    const std::string doctype = "<!DOCTYPE r [<!ENTITY e \"x\">]><r><m name=\"&e;\" ver=\"2\"/></r>";
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"Plain", doctype},
        {"AfterAComment", "<!-- <!DOCTYPE in a comment is none -->\n" + doctype},
        {"AfterTheDeclarationAndAComment", "<?xml version=\"1.0\"?>\n<!-- c -->\n<?pi x?>" + doctype},
        {"Utf8WithByteOrderMark", "\xEF\xBB\xBF<!--c-->" + doctype},
        {"Utf16LittleEndian", Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><!--c-->" + doctype, false)},
        {"Utf16BigEndian", Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><!--c-->" + doctype, true)},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Write("PortalVer.cfg", c.text).string();
        xml::LoadStatus status;
        bool loaded = true;
        std::thread([&] { loaded = xml::LoadDocument(path, &status) != nullptr; }).join();
        EXPECT_FALSE(loaded) << c.name;
        EXPECT_EQ(status.error, xml::LoadError::DocumentType) << c.name;
    }
    // The same files without the declaration get as far as the parser.
    const std::string path = dir.Write("PortalVer.cfg", Utf16("<!--c--><r/>", true)).string();
    xml::LoadStatus status;
    std::thread([&] { xml::LoadDocument(path, &status); }).join();
    EXPECT_EQ(status.error, xml::LoadError::Unavailable);
}

// Behind the scan, the reader refuses a document type itself: the parser is
// set to prohibit one, and where it loads one all the same (Wine's), the
// document that holds it is refused.
TEST(XmlReaderWin32, TheParserRefusesADocumentTypeWithoutTheScan)
{
    const std::string text = "<!DOCTYPE r [<!ENTITY e \"x\">]><r><m name=\"&e;\" ver=\"2\"/></r>";
    xml::DecodedText decoded;
    decoded.file = text;
    decoded.encoding = xml::FindEncoding("UTF-8");
    xml::LoadStatus status;
    EXPECT_FALSE(xml::ParseScanned(decoded, &status, xml::Positions::Keep));
    EXPECT_TRUE(status.error == xml::LoadError::NotWellFormed || status.error == xml::LoadError::DocumentType);
    decoded.file = "<r><m name=\"x\" ver=\"2\"/></r>";
    EXPECT_TRUE(xml::ParseScanned(decoded, &status, xml::Positions::Keep));
}

}  // namespace
