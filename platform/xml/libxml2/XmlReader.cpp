// The XML reader over libxml2. The file is read here and parsed from memory,
// so that libxml2 never opens a path itself: it would follow URIs, inflate
// compressed files and wait on FIFOs.
#include "../XmlReader.h"

#include "../DocumentFile.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cstring>
#include <stdexcept>

namespace xml {

struct Document {
    xmlDocPtr doc;
};

void DocumentDeleter::operator()(Document* document) const noexcept
{
    if (document == nullptr) return;
    xmlFreeDoc(document->doc);
    delete document;
}

namespace {

void IgnoreGenericError(void*, const char*, ...) {}
void IgnoreStructuredError(void*, xmlErrorPtr) {}

// Silences, for one load, the errors that libxml2 reports outside the
// document's context (I/O, encoding). These handlers belong to the calling
// thread and may be the host's, so they are put back afterwards.
class QuietErrors {
public:
    QuietErrors()
        : generic_(xmlGenericError), genericContext_(xmlGenericErrorContext), structured_(xmlStructuredError),
          structuredContext_(xmlStructuredErrorContext)
    {
        xmlSetGenericErrorFunc(nullptr, IgnoreGenericError);
        xmlSetStructuredErrorFunc(nullptr, IgnoreStructuredError);
    }
    ~QuietErrors()
    {
        xmlSetGenericErrorFunc(genericContext_, generic_);
        xmlSetStructuredErrorFunc(structuredContext_, structured_);
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    xmlGenericErrorFunc generic_;
    void* genericContext_;
    xmlStructuredErrorFunc structured_;
    void* structuredContext_;
};

struct ParserContextDeleter {
    void operator()(xmlParserCtxt* ctxt) const noexcept { xmlFreeParserCtxt(ctxt); }
};

// What the SAX callbacks below found out during one parse.
struct ParseWatch {
    bool documentType = false;
    bool lost = false;  // a node that libxml2 dropped
};

// Called when the parser meets <!DOCTYPE ...>, before any declaration in it
// is read: stopping here keeps entity declarations from ever being expanded.
void RefuseDocumentType(void* userData, const xmlChar*, const xmlChar*, const xmlChar*)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(userData);
    static_cast<ParseWatch*>(ctxt->_private)->documentType = true;
    xmlStopParser(ctxt);
}

// libxml2 drops a comment, processing instruction or CDATA section that it
// has no memory for, without a word: such a load must fail, not give fewer
// rows. These wrappers see that the node arrived and stop the parser where
// it did not.
template <class Call>
void ExpectNewNode(void* userData, Call call)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(userData);
    xmlNode* parent = ctxt->node != nullptr ? ctxt->node : reinterpret_cast<xmlNode*>(ctxt->myDoc);
    const xmlNode* before = parent != nullptr ? parent->last : nullptr;
    call();
    if (parent == nullptr || parent->last == before) {
        static_cast<ParseWatch*>(ctxt->_private)->lost = true;
        xmlStopParser(ctxt);
    }
}

void CheckedComment(void* userData, const xmlChar* value)
{
    ExpectNewNode(userData, [&] { xmlSAX2Comment(userData, value); });
}

void CheckedProcessingInstruction(void* userData, const xmlChar* target, const xmlChar* data)
{
    ExpectNewNode(userData, [&] { xmlSAX2ProcessingInstruction(userData, target, data); });
}

void CheckedCDataBlock(void* userData, const xmlChar* value, int length)
{
    ExpectNewNode(userData, [&] { xmlSAX2CDataBlock(userData, value, length); });
}

// Whether a namespace holds the prefix and URI it was given: either copy
// can fail, and a lost prefix changes an attribute's qualified name.
bool Holds(const xmlNs* ns, const xmlChar* prefix, const xmlChar* uri)
{
    if (ns == nullptr || uri == nullptr) return (ns == nullptr) == (uri == nullptr);
    return ns->href != nullptr && (ns->prefix == nullptr) == (prefix == nullptr);
}

// An attribute, its value or its namespace can be lost the same way: the
// new element must hold all that the parser gave.
void CheckedStartElementNs(void* userData, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                           int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
                           const xmlChar** attributes)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(userData);
    const xmlNode* parent = ctxt->node;
    xmlSAX2StartElementNs(userData, localName, prefix, uri, namespaceCount, namespaces, attributeCount,
                          defaultedCount, attributes);
    const xmlNode* element = ctxt->node;
    bool whole = element != nullptr && element != parent && element->type == XML_ELEMENT_NODE;

    // Five entries for each attribute: local name, prefix, URI, value, end
    // of value. The value as written holds references yet, so only whether
    // one arrived can be checked; an empty value reads the same either way.
    // A lost namespace declaration shows in the attributes that use it.
    int i = 0;
    for (const xmlAttr* a = whole ? element->properties : nullptr; a != nullptr && whole; a = a->next, ++i) {
        const xmlChar* const* given = attributes + 5 * i;
        whole = i < attributeCount && Holds(a->ns, given[1], given[2]) &&
                (given[4] == given[3] || a->children != nullptr);
    }
    whole = whole && i == attributeCount;

    if (!whole) {
        static_cast<ParseWatch*>(ctxt->_private)->lost = true;
        xmlStopParser(ctxt);
    }
}

// Entity substitution, DTD loading, DTD attributes, validation, "huge" mode
// and recovery all stay off.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_BIG_LINES;

// The character at text[i], with i moved past it. libxml2 hands out
// well-formed UTF-8; a sequence cut short still ends at the terminator.
char32_t NextCodePoint(const xmlChar* text, std::size_t& i)
{
    const unsigned lead = text[i++];
    if (lead < 0x80) return lead;
    const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (std::size_t k = 1; k < length && text[i] != 0; ++k) c = (c << 6) | (text[i++] & 0x3Fu);
    return c;
}

WideString FromUtf8(const xmlChar* text)
{
    if (text == nullptr) return WideString();
    // Most values are ASCII: one unit for each byte.
    std::size_t n = 0;
    bool ascii = true;
    for (; text[n] != 0; ++n) ascii = ascii && text[n] < 0x80;
    if (ascii) return WideString(text, text + n);
    // Sized exactly first, so that the text keeps no spare room.
    std::size_t units = 0;
    for (std::size_t i = 0; text[i] != 0;) units += NextCodePoint(text, i) < 0x10000 ? 1u : 2u;
    WideString result(units, u'\0');
    char16_t* out = result.data();
    for (std::size_t i = 0; text[i] != 0;) {
        char32_t c = NextCodePoint(text, i);
        if (c < 0x10000) {
            *out++ = static_cast<char16_t>(c);
        } else {
            c -= 0x10000;
            *out++ = static_cast<char16_t>(0xD800 + (c >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
    }
    return result;
}

bool IsWhitespaceOnly(const xmlChar* text)
{
    for (; text != nullptr && *text != 0; ++text) {
        if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n') return false;
    }
    return true;
}

// Whether the nearest xml:space around node says "preserve". Read in place,
// as libxml2's own getter copies the value and can fail.
bool PreservesSpace(const xmlNode* node)
{
    const auto is = [](const xmlChar* text, const char* expected) {
        return xmlStrEqual(text, reinterpret_cast<const xmlChar*>(expected)) != 0;
    };
    for (; node != nullptr && node->type == XML_ELEMENT_NODE; node = node->parent) {
        for (const xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
            if (attribute->ns == nullptr || !is(attribute->ns->prefix, "xml") || !is(attribute->name, "space")) {
                continue;
            }
            const xmlNode* value = attribute->children;
            const xmlChar* text =
                value != nullptr && value->next == nullptr && value->type == XML_TEXT_NODE ? value->content : nullptr;
            if (is(text, "preserve")) return true;
            if (is(text, "default")) return false;
        }
    }
    return false;
}

bool IsDroppedWhitespace(const xmlNode* node)
{
    return node->type == XML_TEXT_NODE && IsWhitespaceOnly(node->content) && !PreservesSpace(node->parent);
}

enum class Match { No, Yes, Unsure };

// Whether the attribute's qualified name is name, compared in place while
// both are ASCII; Unsure past that.
Match MatchQualifiedName(const xmlAttr* attribute, std::u16string_view name)
{
    const auto consume = [&](const xmlChar* part) {
        for (; *part != 0; ++part) {
            if (*part >= 0x80) return Match::Unsure;
            if (name.empty() || name.front() != *part) return Match::No;
            name.remove_prefix(1);
        }
        return Match::Yes;
    };
    if (attribute->ns != nullptr && attribute->ns->prefix != nullptr) {
        const Match prefix = consume(attribute->ns->prefix);
        if (prefix != Match::Yes) return prefix;
        if (name.empty() || name.front() != u':') return Match::No;
        name.remove_prefix(1);
    }
    const Match local = consume(attribute->name);
    return local == Match::Yes && !name.empty() ? Match::No : local;
}

WideString QualifiedName(const xmlAttr* attribute)
{
    std::string qualified;
    if (attribute->ns != nullptr && attribute->ns->prefix != nullptr) {
        qualified = reinterpret_cast<const char*>(attribute->ns->prefix);
        qualified += ':';
    }
    qualified += reinterpret_cast<const char*>(attribute->name);
    return FromUtf8(reinterpret_cast<const xmlChar*>(qualified.c_str()));
}

const xmlNode* AsXml(const Node* node) { return reinterpret_cast<const xmlNode*>(node); }

}  // namespace

DocumentPtr LoadDocument(const WideString& path, LoadStatus* status)
{
    const auto content = ReadDocumentFile(path, status);
    if (!content) return nullptr;

    xmlInitParser();
    const QuietErrors quiet;
    const std::unique_ptr<xmlParserCtxt, ParserContextDeleter> ctxt(xmlNewParserCtxt());
    if (!ctxt || ctxt->sax == nullptr) return Fail(status, LoadError::Unavailable);
    ParseWatch watch;
    ctxt->_private = &watch;
    ctxt->sax->internalSubset = RefuseDocumentType;
    ctxt->sax->comment = CheckedComment;
    ctxt->sax->processingInstruction = CheckedProcessingInstruction;
    ctxt->sax->cdataBlock = CheckedCDataBlock;
    ctxt->sax->startElementNs = CheckedStartElementNs;
    ctxt->sax->serror = IgnoreStructuredError;

    // An empty buffer still needs an address.
    const char* bytes = content->empty() ? "" : content->data();
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt.get(), bytes, static_cast<int>(content->size()), nullptr, nullptr,
                                      kParseOptions);
    if (watch.documentType || (doc != nullptr && doc->intSubset != nullptr)) {
        xmlFreeDoc(doc);
        return Fail(status, LoadError::DocumentType);
    }
    // Running out of memory halts the parser but leaves the document marked
    // well-formed: what it built is incomplete.
    if (doc != nullptr && (ctxt->errNo == XML_ERR_NO_MEMORY || watch.lost)) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    if (doc == nullptr) {
        if (status != nullptr) {
            const xmlError& last = ctxt->lastError;
            DescribeParseError(*status, last.line, last.int2, last.message != nullptr ? last.message : "");
        }
        return Fail(status, LoadError::NotWellFormed);
    }
    try {
        return DocumentPtr(new Document{doc});
    } catch (...) {
        xmlFreeDoc(doc);
        throw;
    }
}

const Node* DocumentElement(const Document& document)
{
    return reinterpret_cast<const Node*>(xmlDocGetRootElement(document.doc));
}

std::vector<const Node*> ChildNodes(const Node& node)
{
    std::vector<const Node*> children;
    for (const xmlNode* child = AsXml(&node)->children; child != nullptr; child = child->next) {
        if (!IsDroppedWhitespace(child)) children.push_back(reinterpret_cast<const Node*>(child));
    }
    return children;
}

std::optional<WideString> Attribute(const Node& node, std::u16string_view name)
{
    const xmlNode* element = AsXml(&node);
    if (element->type != XML_ELEMENT_NODE) return std::nullopt;
    for (const xmlAttr* attribute = element->properties; attribute != nullptr; attribute = attribute->next) {
        const Match match = MatchQualifiedName(attribute, name);
        if (match == Match::No || (match == Match::Unsure && QualifiedName(attribute) != name)) continue;
        // Read in place: without a document type there are no entity
        // references, so the value is its text nodes.
        WideString value;
        for (const xmlNode* part = attribute->children; part != nullptr; part = part->next) {
            if (part->type != XML_TEXT_NODE) throw std::runtime_error("an attribute value that is not text");
            value += FromUtf8(part->content);
        }
        return value;
    }
    return std::nullopt;
}

NodeKind KindOf(const Node& node)
{
    switch (AsXml(&node)->type) {
    case XML_ELEMENT_NODE: return NodeKind::Element;
    case XML_TEXT_NODE: return NodeKind::Text;
    case XML_CDATA_SECTION_NODE: return NodeKind::CData;
    case XML_COMMENT_NODE: return NodeKind::Comment;
    case XML_PI_NODE: return NodeKind::ProcessingInstruction;
    default: return NodeKind::Other;
    }
}

int LineOf(const Node& node)
{
    const long line = xmlGetLineNo(AsXml(&node));
    return line > 0 ? static_cast<int>(line) : 0;
}

std::vector<WideString> AttributeNames(const Node& node)
{
    std::vector<WideString> names;
    const xmlNode* element = AsXml(&node);
    if (element->type != XML_ELEMENT_NODE) return names;
    for (const xmlAttr* attribute = element->properties; attribute != nullptr; attribute = attribute->next) {
        names.push_back(QualifiedName(attribute));
    }
    return names;
}

}  // namespace xml
