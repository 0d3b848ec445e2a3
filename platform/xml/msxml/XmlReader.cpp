// The XML reader over MSXML 6, created through COM on the calling thread.
// The file is read here, with the same checks as elsewhere, and handed to
// the parser as an array of its bytes; the parser never opens a path itself.
#include "xml/XmlReader.h"

#include "xml/DocumentFile.h"
#include "xml/msxml/ExactAttribute.h"

#include <windows.h>

#include <msxml2.h>
#include <objbase.h>
#include <oleauto.h>
#include <wrl/client.h>

#include <cstdint>
#include <deque>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace xml {

namespace {

class Bstr {
public:
    explicit Bstr(const wchar_t* text) : b_(SysAllocString(text)) {}
    Bstr() = default;
    ~Bstr() { SysFreeString(b_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    Bstr(Bstr&& other) noexcept : b_(std::exchange(other.b_, nullptr)) {}
    Bstr& operator=(Bstr&&) = delete;
    BSTR get() const { return b_; }
    BSTR* out() { return &b_; }
    WideString Text() const { return WideString(reinterpret_cast<const char16_t*>(b_), SysStringLen(b_)); }

private:
    BSTR b_ = nullptr;
};

}  // namespace

// A node is a place in the tree, not a COM object: the document element's
// children (level 1) and theirs (level 2) are reached through one cursor per
// level, so that a load holds the objects of one row at a time, however
// long the file, and a walk in document order takes one step a node.
struct Node {
    Document* owner;
    const Node* parent;
    long position;       // among all of the parent's children, in document order
    std::uint8_t level;  // 0 for the document element
    // Read when first asked for: a load needs no node's kind.
    mutable std::optional<NodeKind> kind;
    // Of a row whose values were stored with the walk, where its first is
    // in Document::storedValues; kNoValues for a row that has none.
    std::uint32_t stored = kNoValues;
    static constexpr std::uint32_t kNoValues = UINT32_MAX;
};

// A value that a row lacks, among the stored: no text starts there.
constexpr TextSpan kAbsent{SIZE_MAX, 0};

struct Document {
    ComPtr<IXMLDOMDocument2> dom;
    ComPtr<IXMLDOMNode> root;
    std::optional<Node> rootNode;
    std::deque<Node> nodes;  // handed out, so that each stays valid

    struct Cursor {
        const Node* at = nullptr;
        ComPtr<IXMLDOMNode> com;
        ComPtr<IXMLDOMNamedNodeMap> attributes;  // of at, once asked for
        ComPtr<IXMLDOMElement> element;          // at as an element, once asked for
    };
    Cursor cursors[2];  // levels 1 and 2

    // The document element's children as a list, and the position of the
    // row that its nextNode gives next: a step forward through the rows
    // costs less by the list than by the sibling.
    ComPtr<IXMLDOMNodeList> rows;
    long rowsAt = 0;

    // The names asked for, made once a load.
    std::vector<std::pair<std::string, Bstr>> keys;

    // Loaded with a store, the rows' values of its names, read as the rows
    // were first walked: as many for each row that has any as the store
    // has names, kAbsent for one it lacks; a row without any (a comment,
    // text, a bare element) keeps none, however many a file holds.
    std::vector<TextSpan> storedValues;
    bool rowsStored = false;
    std::size_t rowsHint = 0;  // the scan's count of the rows: room, not a count

    // The file holds no ':', so no name in it has a prefix.
    bool unprefixed = false;

    // Where StoredAttributes appends, and the names it reads.
    const ValueStore* store = nullptr;
};

void DocumentDeleter::operator()(Document* document) const noexcept { delete document; }

namespace {

// MSXML 6's document, by its class rather than its name: one look-up in the
// registry less.
constexpr CLSID kCLSIDDocument60 = {0x88d96a05, 0xf192, 0x11d4, {0xa6, 0x5f, 0x00, 0x40, 0x96, 0x32, 0x51, 0xe5}};

// IXMLDOMDocument2, which carries the parser's properties.
constexpr IID kIIDDocument2 = {0x2933bf95, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};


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

// The bytes as the array of bytes that the parser loads in place: the
// array describes them and owns nothing. MSXML takes a stream in copies of
// a few kilobytes into a second buffer; an array it reads where it lies.
struct ByteArray {
    SAFEARRAY array{};
    VARIANT source{};
    explicit ByteArray(std::string_view bytes)
    {
        array.cDims = 1;
        array.fFeatures = FADF_AUTO | FADF_FIXEDSIZE;
        array.cbElements = 1;
        array.pvData = const_cast<char*>(bytes.data());
        array.rgsabound[0].cElements = static_cast<ULONG>(bytes.size());
        VariantInit(&source);
        source.vt = VT_ARRAY | VT_UI1;
        source.parray = &array;
    }
    ByteArray(const ByteArray&) = delete;
    ByteArray& operator=(const ByteArray&) = delete;
};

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

// The text as UTF-8 bytes whose declaration, where it names an encoding,
// names UTF-8: the parser has nothing left to decide.
std::string_view AsUtf8(const DecodedText& decoded, std::string& spare)
{
    const std::string_view text = decoded.text();
    if (decoded.declaredSize == 0 || decoded.encoding->form == Form::Utf8) return text;
    spare.reserve(text.size());
    spare.append(text.substr(0, decoded.declaredAt)).append("UTF-8");
    spare.append(text.substr(decoded.declaredAt + decoded.declaredSize));
    return spare;
}

}  // namespace

DocumentPtr ParseScanned(const DecodedText& decoded, LoadStatus* status, Positions, const ValueStore* store,
                         std::size_t rows)
{
    // Fails where the host has not initialised COM on this thread. The
    // class's factory makes the document without a second pass through the
    // registry that CoCreateInstance makes.
    ComPtr<IClassFactory> factory;
    DocumentPtr document(new Document{});
    document->store = store;
    document->rowsHint = rows;
    if (FAILED(CoGetClassObject(kCLSIDDocument60, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                reinterpret_cast<void**>(factory.GetAddressOf()))) ||
        FAILED(factory->CreateInstance(nullptr, kIIDDocument2, reinterpret_cast<void**>(document->dom.GetAddressOf()))) ||
        !Configure(*document->dom.Get())) {
        return Fail(status, LoadError::Unavailable);
    }
    std::string spare;
    const std::string_view content = AsUtf8(decoded, spare);
    ByteArray bytes(content);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    const HRESULT result = document->dom->load(bytes.source, &loaded);
    if (result == E_OUTOFMEMORY) return Fail(status, LoadError::OutOfMemory);
    if (FAILED(result) || loaded != VARIANT_TRUE) {
        if (status != nullptr) Describe(*document->dom.Get(), *status);
        return Fail(status, LoadError::NotWellFormed);
    }
    // The scan refuses a document type first; behind it, a parser that
    // does not prohibit one (Wine's) has given it.
    ComPtr<IXMLDOMDocumentType> doctype;
    if (SUCCEEDED(document->dom->get_doctype(&doctype)) && doctype) return Fail(status, LoadError::DocumentType);
    // In UTF-8, ':' is the byte 0x3A and no other character holds one.
    const auto* const at = reinterpret_cast<const unsigned char*>(content.data());
    document->unprefixed = FindByte(at, at + content.size(), ':') == at + content.size();
    return document;
}

namespace {

// A failure of the parser's objects is raised, never passed off as fewer
// children or an absent value.
void Check(HRESULT hr, const char* what)
{
    if (FAILED(hr)) throw std::runtime_error(what);
}

NodeKind KindOfType(DOMNodeType type)
{
    switch (type) {
    case NODE_ELEMENT: return NodeKind::Element;
    case NODE_TEXT: return NodeKind::Text;
    case NODE_CDATA_SECTION: return NodeKind::CData;
    case NODE_COMMENT: return NodeKind::Comment;
    case NODE_PROCESSING_INSTRUCTION: return NodeKind::ProcessingInstruction;
    default: return NodeKind::Other;
    }
}

ComPtr<IXMLDOMNode> Step(IXMLDOMNode& node, bool forward)
{
    ComPtr<IXMLDOMNode> next;
    Check(forward ? node.get_nextSibling(&next) : node.get_previousSibling(&next), "cannot read a sibling node");
    if (!next) throw std::runtime_error("a node is missing");
    return next;
}

// The COM object of node, moving its level's cursor there: the next row in
// the list's order from the list, else from where the cursor stands when
// it is among the same siblings, else from the parent's first child.
Document::Cursor& Seek(Document& document, const Node& node)
{
    Document::Cursor& cursor = document.cursors[node.level - 1];
    if (cursor.at == &node) return cursor;
    ComPtr<IXMLDOMNode> com;
    long at = 0;
    const bool nextRow = node.level == 1 && node.position == document.rowsAt && document.rows;
    if (!nextRow) {
        const bool sameParent = cursor.at != nullptr && cursor.at->parent == node.parent;
        if (sameParent &&
            (node.position >= cursor.at->position || cursor.at->position - node.position < node.position)) {
            at = cursor.at->position;
            com = cursor.com;
        } else {
            IXMLDOMNode& parent = node.level == 1 ? *document.root.Get() : *Seek(document, *node.parent).com.Get();
            Check(parent.get_firstChild(&com), "cannot read a child node");
            if (!com) throw std::runtime_error("a node is missing");
        }
    }
    // Let go of the old row's objects first.
    cursor = Document::Cursor{};
    if (nextRow) {
        const HRESULT hr = document.rows->nextNode(&com);
        Check(hr, "cannot read a child node");
        if (hr != S_OK || !com) throw std::runtime_error("a node is missing");
        ++document.rowsAt;
        at = node.position;
    }
    for (; at < node.position; ++at) com = Step(*com.Get(), true);
    for (; at > node.position; --at) com = Step(*com.Get(), false);
    cursor.at = &node;
    cursor.com = std::move(com);
    return cursor;
}

}  // namespace

const Node* DocumentElement(const Document& document)
{
    auto& owner = const_cast<Document&>(document);
    if (owner.rootNode) return &*owner.rootNode;
    ComPtr<IXMLDOMElement> element;
    if (FAILED(owner.dom->get_documentElement(&element)) || !element) return nullptr;
    if (FAILED(element->QueryInterface(IID_IXMLDOMNode, reinterpret_cast<void**>(owner.root.GetAddressOf())))) {
        return nullptr;
    }
    owner.rootNode = Node{&owner, nullptr, 0, 0, NodeKind::Element};
    return &*owner.rootNode;
}

namespace {

std::vector<const Node*> StoreRows(Document& document, const Node& root, IXMLDOMNodeList& list);

}  // namespace

// Loaded with a store, the rows are walked once, through the list's next
// node, and each row's values read as the walk passes it. Otherwise they
// are counted, and reached later in order through the list's next node,
// else through the cursor; a node list taken by index may walk from its
// start at every step. A row's own children are walked by sibling, two held
// at once.
std::vector<const Node*> ChildNodes(const Document& document, const Node& node)
{
    auto& owner = const_cast<Document&>(document);
    std::vector<const Node*> children;
    // Nothing below the rows' own children is read, as on every platform.
    if (node.level >= 2 || KindOf(node) != NodeKind::Element) return children;
    if (node.level == 0) {
        // Every child of the document element is a row.
        ComPtr<IXMLDOMNodeList> list;
        long count = 0;
        Check(owner.root->get_childNodes(&list), "cannot read the child nodes");
        if (!list) throw std::runtime_error("the child nodes are missing");
        if (owner.store != nullptr && !owner.rowsStored) return StoreRows(owner, node, *list.Get());
        Check(list->get_length(&count), "cannot count the child nodes");
        owner.rows = std::move(list);
        owner.rowsAt = 0;
        children.reserve(static_cast<std::size_t>(count));
        for (long position = 0; position < count; ++position) {
            children.push_back(&owner.nodes.emplace_back(Node{&owner, &node, position, 1, std::nullopt}));
        }
        return children;
    }
    // Below the rows only elements count.
    ComPtr<IXMLDOMNode> child;
    Check(Seek(owner, node).com->get_firstChild(&child), "cannot read a child node");
    for (long position = 0; child; ++position) {
        DOMNodeType type = NODE_INVALID;
        Check(child->get_nodeType(&type), "cannot read a node's type");
        if (type == NODE_ELEMENT) {
            children.push_back(&owner.nodes.emplace_back(Node{&owner, &node, position, 2, NodeKind::Element}));
        }
        ComPtr<IXMLDOMNode> next;
        Check(child->get_nextSibling(&next), "cannot read a child node");
        child = std::move(next);
    }
    return children;
}

namespace {

// The node's attributes, or null for a node that is not an element.
IXMLDOMNamedNodeMap* AttributesOf(Document& document, const Node& node)
{
    Document::Cursor& cursor = Seek(document, node);
    if (!cursor.attributes) {
        if (node.kind && *node.kind != NodeKind::Element) return nullptr;
        Check(cursor.com->get_attributes(&cursor.attributes), "cannot read attributes");
    }
    return cursor.attributes.Get();
}

// The name asked for, as the reader's lookup takes it.
BSTR KeyOf(Document& document, std::string_view name)
{
    for (const auto& [text, key] : document.keys) {
        if (text == name) return key.get();
    }
    const WideString wide = AnsiToWide(AnsiString(name));
    auto& [text, key] = document.keys.emplace_back(std::string(name), Bstr(reinterpret_cast<const wchar_t*>(wide.c_str())));
    if (key.get() == nullptr) throw std::bad_alloc();
    return key.get();
}

WideString NameOf(IXMLDOMNode& node)
{
    Bstr name;
    Check(node.get_nodeName(name.out()), "cannot read a node's name");
    return name.Text();
}

// Appends value, an attribute's value as the document holds it, and clears
// it.
void AppendValue(VARIANT& value, AnsiString& text)
{
    if (value.vt != VT_BSTR) {
        VariantClear(&value);
        throw std::runtime_error("an attribute's value is no text");
    }
    const std::u16string_view units(reinterpret_cast<const char16_t*>(value.bstrVal), SysStringLen(value.bstrVal));
    // ASCII is the same bytes in every ANSI code page, and module names are
    // ASCII: only other text takes the conversion, the dearer part of a row.
    try {
        const std::size_t start = text.size();
        text.resize(start + units.size());
        char* const out = text.data() + start;
        for (std::size_t i = 0; i < units.size(); ++i) {
            if (units[i] >= 0x80) {
                text.resize(start);
                text += WideToAnsi(WideString(units));
                break;
            }
            out[i] = static_cast<char>(units[i]);
        }
    } catch (...) {
        VariantClear(&value);
        throw;
    }
    VariantClear(&value);
}

// Appends the value as the document holds it, blanks kept: an attribute's
// text is its value with blanks trimmed.
void AppendValueOf(IXMLDOMNode& attribute, AnsiString& text)
{
    VARIANT value;
    VariantInit(&value);
    Check(attribute.get_nodeValue(&value), "cannot read an attribute's value");
    AppendValue(value, text);
}

// As AppendAttribute, for a document in which no name has a prefix: the
// element's own lookup by name, which may match a local name alone, is
// then exact, and costs a call where the map takes three.
bool AppendUnprefixed(Document& document, const Node& node, BSTR key, AnsiString& text)
{
    Document::Cursor& cursor = Seek(document, node);
    if (node.kind && *node.kind != NodeKind::Element) return false;
    if (!cursor.element) {
        const HRESULT hr =
            cursor.com->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(cursor.element.GetAddressOf()));
        if (hr == E_NOINTERFACE) return false;
        Check(hr, "cannot read an element");
    }
    VARIANT value;
    VariantInit(&value);
    const HRESULT hr = cursor.element->getAttribute(key, &value);
    Check(hr, "cannot read an attribute");
    if (hr != S_OK || value.vt == VT_NULL) {
        VariantClear(&value);
        return false;
    }
    AppendValue(value, text);
    return true;
}

// Calls visit(attribute node) for each attribute of node, namespace
// declarations included where the map gives them, in document order; stops
// where visit gives true.
template <class Visit>
void ForEachAttribute(IXMLDOMNamedNodeMap& attributes, Visit visit)
{
    Check(attributes.reset(), "cannot read attributes");
    for (;;) {
        ComPtr<IXMLDOMNode> attribute;
        const HRESULT hr = attributes.nextNode(&attribute);
        Check(hr, "cannot read an attribute");
        if (hr != S_OK || !attribute) return;
        if (visit(attribute)) return;
    }
}

// As AppendAttribute, for the name made as key.
bool AppendKeyed(Document& owner, const Node& node, BSTR key, AnsiString& text)
{
    const std::u16string_view wanted(reinterpret_cast<const char16_t*>(key), SysStringLen(key));
    if (owner.unprefixed) {
        if (msxml::IsNamespaceDeclaration(wanted) || wanted.find(u':') != std::u16string_view::npos) return false;
        return AppendUnprefixed(owner, node, key, text);
    }
    IXMLDOMNamedNodeMap* const map = AttributesOf(owner, node);
    if (map == nullptr) return false;
    IXMLDOMNamedNodeMap& attributes = *map;
    const auto lookup = [&]() -> std::optional<ComPtr<IXMLDOMNode>> {
        ComPtr<IXMLDOMNode> given;
        Check(attributes.getNamedItem(key, &given), "cannot read an attribute");
        if (!given) return std::nullopt;
        return given;
    };
    const auto nameOf = [](const ComPtr<IXMLDOMNode>& attribute) { return NameOf(*attribute.Get()); };
    const auto walk = [&](auto visit) { ForEachAttribute(attributes, visit); };
    const std::optional<ComPtr<IXMLDOMNode>> found =
        msxml::FindExactly<ComPtr<IXMLDOMNode>>(wanted, lookup, nameOf, walk);
    if (!found) return false;
    AppendValueOf(*found->Get(), text);
    return true;
}

// The document element's rows, each one's values of the store's names
// appended to the store's text as the walk passes it, in the rows' order;
// the row before is let go before the next is taken. The list gives the
// rows until it has no more: the scan's count only makes room, since the
// parser alone says which text, CDATA, comments and processing
// instructions are nodes of their own.
std::vector<const Node*> StoreRows(Document& document, const Node& root, IXMLDOMNodeList& list)
{
    const ValueStore& store = *document.store;
    std::vector<BSTR> keys;
    keys.reserve(store.names.size());
    for (const std::string_view name : store.names) keys.push_back(KeyOf(document, name));
    std::vector<const Node*> children;
    children.reserve(document.rowsHint);
    std::vector<TextSpan> values(keys.size());
    Document::Cursor& cursor = document.cursors[0];
    for (long position = 0;; ++position) {
        cursor = Document::Cursor{};
        ComPtr<IXMLDOMNode> com;
        const HRESULT hr = list.nextNode(&com);
        Check(hr, "cannot read a child node");
        if (hr != S_OK || !com) break;
        Node& row = document.nodes.emplace_back(Node{&document, &root, position, 1, std::nullopt});
        cursor.at = &row;
        cursor.com = std::move(com);
        bool any = false;
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const std::size_t at = store.text.size();
            const bool found = AppendKeyed(document, row, keys[k], store.text);
            values[k] = found ? TextSpan{at, store.text.size() - at} : kAbsent;
            any = any || found;
        }
        if (any) {
            row.stored = static_cast<std::uint32_t>(document.storedValues.size());
            document.storedValues.insert(document.storedValues.end(), values.begin(), values.end());
        }
        children.push_back(&row);
    }
    document.rowsStored = true;
    return children;
}

}  // namespace

// By the qualified name as written, prefix included; values as the
// document holds them.
bool AppendAttribute(const Document& document, const Node& node, std::string_view name, AnsiString& text)
{
    if (node.level == 0) return false;
    auto& owner = const_cast<Document&>(document);
    return AppendKeyed(owner, node, KeyOf(owner, name), text);
}

// MSXML keeps the values, in Unicode, until each is read: the rows' were
// read as ChildNodes walked them.
void StoredAttributes(const Document& document, const Node& node, std::span<std::optional<TextSpan>> found)
{
    if (document.store == nullptr) return;
    const std::size_t count = document.store->names.size();
    if (document.rowsStored && node.level == 1) {
        for (std::size_t i = 0; i < count; ++i) {
            const TextSpan value =
                node.stored == Node::kNoValues ? kAbsent : document.storedValues[node.stored + i];
            found[i] = value.at == kAbsent.at ? std::nullopt : std::optional(value);
        }
        return;
    }
    AnsiString& text = document.store->text;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = text.size();
        found[i] = AppendAttribute(document, node, document.store->names[i], text)
                       ? std::optional(TextSpan{at, text.size() - at})
                       : std::nullopt;
    }
}

NodeKind KindOf(const Node& node)
{
    if (!node.kind) {
        DOMNodeType type = NODE_INVALID;
        Check(Seek(*node.owner, node).com->get_nodeType(&type), "cannot read a node's type");
        node.kind = KindOfType(type);
    }
    return *node.kind;
}

// MSXML keeps no line numbers for nodes.
int LineOf(const Document&, const Node&) { return 0; }

int ColumnOf(const Document&, const Node&) { return 0; }

std::vector<AnsiString> AttributeNames(const Document& document, const Node& node)
{
    std::vector<AnsiString> names;
    if (node.level == 0) return names;
    IXMLDOMNamedNodeMap* const attributes = AttributesOf(const_cast<Document&>(document), node);
    if (attributes == nullptr) return names;
    ForEachAttribute(*attributes, [&](const ComPtr<IXMLDOMNode>& attribute) {
        const WideString name = NameOf(*attribute.Get());
        if (!msxml::IsNamespaceDeclaration(name)) names.push_back(WideToAnsi(name));
        return false;
    });
    return names;
}

}  // namespace xml
