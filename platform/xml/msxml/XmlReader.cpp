// The XML reader over MSXML 6, created through COM on the calling thread.
// The file is read here, with the same checks as elsewhere, and handed to
// the parser as a stream; the parser never opens a path itself.
#include "xml/XmlReader.h"

#include "xml/DocumentFile.h"

#include <windows.h>

#include <msxml2.h>
#include <objbase.h>
#include <oleauto.h>
#include <wrl/client.h>

#include <deque>
#include <optional>
#include <stdexcept>
#include <string_view>

using Microsoft::WRL::ComPtr;

namespace xml {

struct Node {
    ComPtr<IXMLDOMNode> com;
    Document* owner;
};

// Holds every node it has handed out, so that each stays valid until the
// document goes.
struct Document {
    ComPtr<IXMLDOMDocument2> dom;
    std::deque<Node> nodes;

    const Node* Hold(ComPtr<IXMLDOMNode> node)
    {
        nodes.push_back(Node{std::move(node), this});
        return &nodes.back();
    }
};

void DocumentDeleter::operator()(Document* document) const noexcept { delete document; }

namespace {

// IXMLDOMDocument2, which carries the parser's properties.
constexpr IID kIIDDocument2 = {0x2933bf95, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};

class Bstr {
public:
    explicit Bstr(const wchar_t* text) : b_(SysAllocString(text)) {}
    Bstr() = default;
    ~Bstr() { SysFreeString(b_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR get() const { return b_; }
    BSTR* out() { return &b_; }
    WideString Text() const { return WideString(reinterpret_cast<const char16_t*>(b_), SysStringLen(b_)); }

private:
    BSTR b_ = nullptr;
};

// The four parse settings are set at every load, none left to a default;
// document type declarations are refused before anything in them is read.
bool Configure(IXMLDOMDocument2& dom)
{
    VARIANT prohibit;
    VariantInit(&prohibit);
    prohibit.vt = VT_BOOL;
    prohibit.boolVal = VARIANT_TRUE;
    const Bstr prohibitDtd(L"ProhibitDTD");
    return SUCCEEDED(dom.put_async(VARIANT_FALSE)) && SUCCEEDED(dom.put_validateOnParse(VARIANT_FALSE)) &&
           SUCCEEDED(dom.put_resolveExternals(VARIANT_FALSE)) &&
           SUCCEEDED(dom.put_preserveWhiteSpace(VARIANT_FALSE)) &&
           SUCCEEDED(dom.setProperty(prohibitDtd.get(), prohibit));
}

// Whether the prolog holds a document type declaration, so that such a file
// never reaches the parser. The prolog is ASCII: it is read in UTF-16 of
// either byte order where the file starts that way, else byte by byte,
// which holds for UTF-8 and the ANSI code pages.
bool DeclaresDocumentType(const std::string& bytes)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::size_t offset = 0;
    std::size_t step = 1;
    bool bigEndian = false;
    if (bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
        offset = 3;
    } else if (bytes.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
        offset = 2;
        step = 2;
        bigEndian = byte(0) == 0xFE;
    } else if (bytes.size() >= 2 && (byte(0) == 0 || byte(1) == 0)) {
        step = 2;
        bigEndian = byte(0) == 0;
    }
    // The i-th character, or -1 past the end.
    const auto at = [&](std::size_t i) -> long {
        const std::size_t pos = offset + i * step;
        if (pos + step > bytes.size()) return -1;
        if (step == 1) return byte(pos);
        return bigEndian ? byte(pos) << 8 | byte(pos + 1) : byte(pos) | byte(pos + 1) << 8;
    };
    const auto startsWith = [&](std::size_t i, std::string_view text) {
        for (std::size_t k = 0; k < text.size(); ++k) {
            if (at(i + k) != static_cast<unsigned char>(text[k])) return false;
        }
        return true;
    };
    // The position after the next end, or nullopt.
    const auto skipPast = [&](std::size_t i, std::string_view end) -> std::optional<std::size_t> {
        for (; at(i) >= 0; ++i) {
            if (startsWith(i, end)) return i + end.size();
        }
        return std::nullopt;
    };
    for (std::size_t i = 0;;) {
        const long c = at(i);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        std::optional<std::size_t> next;
        if (startsWith(i, "<?")) next = skipPast(i + 2, "?>");
        else if (startsWith(i, "<!--")) next = skipPast(i + 4, "-->");
        else return startsWith(i, "<!DOCTYPE");
        if (!next) return false;
        i = *next;
    }
}

ComPtr<IStream> StreamOf(const std::string& bytes)
{
    ComPtr<IStream> stream;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return nullptr;
    ULONG written = 0;
    if (!bytes.empty() && (FAILED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written)) ||
                           written != bytes.size())) {
        return nullptr;
    }
    const LARGE_INTEGER start{};
    if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) return nullptr;
    return stream;
}

void Describe(IXMLDOMDocument2& dom, LoadStatus& status)
{
    ComPtr<IXMLDOMParseError> error;
    if (FAILED(dom.get_parseError(&error)) || !error) return;
    long line = 0;
    long column = 0;
    Bstr reason;
    error->get_line(&line);
    error->get_linepos(&column);
    error->get_reason(reason.out());
    DescribeParseError(status, static_cast<int>(line), static_cast<int>(column),
                       reason.get() == nullptr ? "" : WideToAnsi(reason.Text()));
}

}  // namespace

DocumentPtr ParseScanned(const std::string& content, LoadStatus* status)
{
    if (DeclaresDocumentType(content)) return Fail(status, LoadError::DocumentType);

    // Fails where the host has not initialised COM on this thread.
    CLSID clsid{};
    ComPtr<IXMLDOMDocument> created;
    if (FAILED(CLSIDFromProgID(L"Msxml2.DOMDocument.6.0", &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument, &created))) {
        return Fail(status, LoadError::Unavailable);
    }
    DocumentPtr document(new Document{});
    if (FAILED(created->QueryInterface(kIIDDocument2, reinterpret_cast<void**>(document->dom.GetAddressOf()))) || !Configure(*document->dom.Get())) {
        return Fail(status, LoadError::Unavailable);
    }
    const ComPtr<IStream> stream = StreamOf(content);
    if (!stream) return Fail(status, LoadError::Unavailable);

    VARIANT source;
    VariantInit(&source);
    source.vt = VT_UNKNOWN;
    source.punkVal = stream.Get();
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (FAILED(document->dom->load(source, &loaded)) || loaded != VARIANT_TRUE) {
        if (status != nullptr) Describe(*document->dom.Get(), *status);
        return Fail(status, LoadError::NotWellFormed);
    }
    ComPtr<IXMLDOMDocumentType> doctype;
    if (SUCCEEDED(document->dom->get_doctype(&doctype)) && doctype) return Fail(status, LoadError::DocumentType);
    return document;
}

const Node* DocumentElement(const Document& document)
{
    auto& owner = const_cast<Document&>(document);
    ComPtr<IXMLDOMElement> element;
    if (FAILED(owner.dom->get_documentElement(&element)) || !element) return nullptr;
    ComPtr<IXMLDOMNode> node;
    if (FAILED(element->QueryInterface(IID_IXMLDOMNode, reinterpret_cast<void**>(node.GetAddressOf())))) return nullptr;
    return owner.Hold(std::move(node));
}

// A failure of the parser's objects is raised, never passed off as fewer
// children or an absent value.
void Check(HRESULT hr, const char* what)
{
    if (FAILED(hr)) throw std::runtime_error(what);
}

// Walked by sibling, in linear time: a node list taken by index may walk
// from its start at every step.
std::vector<const Node*> ChildNodes(const Document&, const Node& node)
{
    // Below the rows only elements count, as on every platform.
    ComPtr<IXMLDOMNode> parent;
    DOMNodeType parentType = NODE_INVALID;
    Check(node.com->get_parentNode(&parent), "cannot read a node's parent");
    if (parent) Check(parent->get_nodeType(&parentType), "cannot read a node's type");
    const bool rowsOnly = parentType != NODE_DOCUMENT;

    std::vector<const Node*> children;
    ComPtr<IXMLDOMNode> child;
    Check(node.com->get_firstChild(&child), "cannot read a child node");
    while (child) {
        ComPtr<IXMLDOMNode> next;
        Check(child->get_nextSibling(&next), "cannot read a child node");
        DOMNodeType type = NODE_INVALID;
        Check(child->get_nodeType(&type), "cannot read a node's type");
        if (!rowsOnly || type == NODE_ELEMENT) children.push_back(node.owner->Hold(std::move(child)));
        child = std::move(next);
    }
    return children;
}

namespace {

// Calls visit(attribute node) for each attribute of node, in document order;
// stops where visit gives true.
template <class Visit>
void ForEachAttribute(const Node& node, Visit visit)
{
    ComPtr<IXMLDOMNamedNodeMap> attributes;
    if (FAILED(node.com->get_attributes(&attributes)) || !attributes) return;
    long count = 0;
    Check(attributes->get_length(&count), "cannot count attributes");
    for (long i = 0; i < count; ++i) {
        ComPtr<IXMLDOMNode> attribute;
        Check(attributes->get_item(i, &attribute), "cannot read an attribute");
        if (!attribute) throw std::runtime_error("an attribute is missing");
        if (visit(*attribute.Get())) return;
    }
}

WideString NameOf(IXMLDOMNode& node)
{
    Bstr name;
    Check(node.get_nodeName(name.out()), "cannot read a node's name");
    return name.Text();
}

}  // namespace

// By the qualified name as written, prefix included: a reader's own lookup
// may match a local name alone.
std::optional<AnsiString> Attribute(const Document&, const Node& node, std::string_view name)
{
    const WideString wanted = AnsiToWide(AnsiString(name));
    std::optional<AnsiString> value;
    ForEachAttribute(node, [&](IXMLDOMNode& attribute) {
        if (NameOf(attribute) != wanted) return false;
        Bstr text;
        Check(attribute.get_text(text.out()), "cannot read an attribute's value");
        value = WideToAnsi(text.Text());
        return true;
    });
    return value;
}

NodeKind KindOf(const Node& node)
{
    DOMNodeType type = NODE_INVALID;
    Check(node.com->get_nodeType(&type), "cannot read a node's type");
    switch (type) {
    case NODE_ELEMENT: return NodeKind::Element;
    case NODE_TEXT: return NodeKind::Text;
    case NODE_CDATA_SECTION: return NodeKind::CData;
    case NODE_COMMENT: return NodeKind::Comment;
    case NODE_PROCESSING_INSTRUCTION: return NodeKind::ProcessingInstruction;
    default: return NodeKind::Other;
    }
}

// MSXML keeps no line numbers for nodes.
int LineOf(const Node&) { return 0; }

int ColumnOf(const Node&) { return 0; }

std::vector<AnsiString> AttributeNames(const Document&, const Node& node)
{
    std::vector<AnsiString> names;
    ForEachAttribute(node, [&](IXMLDOMNode& attribute) {
        names.push_back(WideToAnsi(NameOf(attribute)));
        return false;
    });
    return names;
}

}  // namespace xml
