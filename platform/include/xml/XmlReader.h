// The XML document reader: the little of a DOM that the portal version table
// needs. One document per load, used on the thread that loaded it.
#pragma once

#include "runtime/Runtime.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace xml {

struct Document;  // defined by the backend
struct Node;      // defined by the backend; lives as long as its document

struct DocumentDeleter {
    void operator()(Document* document) const noexcept;
};
using DocumentPtr = std::unique_ptr<Document, DocumentDeleter>;

// A larger file is refused without being parsed.
constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;

// Levels of elements, the document element's counted as one.
constexpr int kMaxDepth = 256;

// Attributes of one element, namespace declarations included: a row has two
// or three, and a parser checks each against all before it for duplicates.
constexpr int kMaxAttributes = 64;

enum class LoadError {
    None,
    Missing,        // no file at the path
    NotRegular,     // a folder, FIFO, device, ...
    TooLarge,       // more than kMaxFileBytes
    Unreadable,     // exists, but cannot be read
    DocumentType,   // carries a document type declaration
    NotWellFormed,  // not XML, an empty file included
    ReadFailed,     // parsed, but its rows could not be read through
    OutOfMemory,    // memory ran out while the file was read or parsed: no
                    // fault of the file's
    ConverterFailed,  // a converter of text could not be opened or run, for
                      // the system's reason (in the message), not the bytes'
};

struct LoadStatus {
    LoadError error = LoadError::None;
    int line = 0;         // where parsing stopped, for NotWellFormed; 0 when unknown
    int column = 0;
    std::string message;  // the parser's own words, for NotWellFormed; what failed, for ReadFailed and
                          // ConverterFailed
};

// Whether a load records where each node starts, for LineOf and ColumnOf.
enum class Positions : bool { Skip, Keep };

// Reads and parses the whole file at path, named in the host's bytes as the
// file routines take it. Whitespace-only text is dropped (but under
// xml:space="preserve"), nothing external is fetched, nothing is validated,
// and a document type declaration is refused, as is an element nested
// deeper than kMaxDepth or with more than kMaxAttributes attributes.
// Gives null on any failure, running out of memory included (OutOfMemory,
// never NotWellFormed, wherever an allocation failed), and the reason in
// status when given; throws nothing. Prints nothing. No text, comment, CDATA
// section, attribute value or name is too long for it, whatever its length
// once decoded.
//
// Every row's attributes are kept alike, whatever the caller reads of
// them: each qualified name once for the document, and each value, in the
// host's code page, appended to values where given, else to a text of the
// document's own. Where values is given, its caller may keep the values
// where they stand (StoredAttributes), and AppendAttribute reads them there
// too, so values must outlive the document; a failed load leaves it as it
// was.
DocumentPtr LoadDocument(const AnsiString& path, LoadStatus* status = nullptr, Positions positions = Positions::Keep,
                         AnsiString* values = nullptr);

// As LoadDocument, from the text of a file already read, of at most
// kMaxFileBytes. Gives null on any failure too.
DocumentPtr ParseDocument(std::string_view content, LoadStatus* status = nullptr,
                          Positions positions = Positions::Keep, AnsiString* values = nullptr);

// Frees what the parser keeps for the whole process, once it will parse no
// more: for a module that has the parser to itself, as it unloads.
void ReleaseParser() noexcept;

// The document's top-level element, or null.
const Node* DocumentElement(const Document& document);

// The child nodes of the document element: every kind, in document order:
// elements, comments, processing instructions, CDATA sections (each section
// one node, as written) and text that is not whitespace. Of an element among
// them, its element children; nothing deeper is kept. Throws
// std::runtime_error where the parser's objects fail, never giving fewer.
std::vector<const Node*> ChildNodes(const Document& document, const Node& node);

// How many nodes ChildNodes gives for node, and the i-th of them (i below
// that count), without a list of them all: a table of rows reads them one by
// one and needs no pointer a row beside its own.
std::size_t ChildCount(const Document& document, const Node& node);
const Node& ChildAt(const Document& document, const Node& node, std::size_t i);

// Appends to text the value, in the host's code page, of the attribute whose
// qualified name is exactly name, prefix included; false, appending
// nothing, when node carries none (every node that is not an element).
// Throws std::runtime_error where the parser's objects fail.
bool AppendAttribute(const Document& document, const Node& node, std::string_view name, AnsiString& text);

// Where a text stands in another.
struct TextSpan {
    std::size_t at = 0;
    std::size_t length = 0;
};

// A qualified name of the document's attributes, by its number: a table
// that reads the same names in every row finds them once, and then picks
// each row's values out without comparing text.
using NameId = std::uint32_t;
constexpr NameId kNoName = std::numeric_limits<NameId>::max();

// The number of the qualified name, in the host's code page and prefix
// included, compared exactly; kNoName where no attribute of the document
// has it.
NameId FindName(const Document& document, std::string_view name);

// The text that the document's values stand in, back to back: the one
// given to the load, or the document's own.
std::string_view ValuesText(const Document& document);

// Where the values of node's attributes named names[i] stand in ValuesText:
// found[i] for names[i], as many as those; nullopt where AppendAttribute
// gives false for that name, as for kNoName. One call for all the names of a
// row: the table asks for two in every row.
void StoredAttributes(const Document& document, const Node& node, std::span<const NameId> names,
                      std::span<std::optional<TextSpan>> found);

// As AppendAttribute, the value on its own, or nullopt.
inline std::optional<AnsiString> Attribute(const Document& document, const Node& node, std::string_view name)
{
    AnsiString value;
    if (!AppendAttribute(document, node, name, value)) return std::nullopt;
    return value;
}

// For diagnostics of a file's content.
enum class NodeKind : unsigned char { Element, Text, CData, Comment, ProcessingInstruction, Other };
NodeKind KindOf(const Node& node);

// The line and column where the node starts, counted from 1 (a column in
// characters); 0 where the parser does not say or the load skipped them.
int LineOf(const Document& document, const Node& node);
int ColumnOf(const Document& document, const Node& node);

// The qualified names of the node's attributes, in the host's code page and
// document order; none for a node that is not an element.
std::vector<AnsiString> AttributeNames(const Document& document, const Node& node);

}  // namespace xml
