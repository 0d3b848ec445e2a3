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

// For diagnostics of a file's content.
enum class NodeKind : unsigned char { Element, Text, CData, Comment, ProcessingInstruction, Other };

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
// document's own. Where values is given, AppendAttribute reads them there,
// so values must outlive the document; a failed load leaves it as it was.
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

// A qualified name of the document's attributes, by its number: a reading
// that asks the same names of every row finds them once, and then picks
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

// The qualified names of a load's attributes, in the host's code page and
// prefix included, each once, numbered in the order that the parse met them.
struct NameTable {
    std::vector<TextSpan> spans;  // in text, by NameId
    std::string text;
};

inline std::string_view NameText(const NameTable& names, NameId name)
{
    const TextSpan span = names.spans[name];
    return std::string_view(names.text).substr(span.at, span.length);
}

// An attribute of a row: its name, by its number, and where its value
// stands in the load's values.
struct AttributeRead {
    NameId name;
    TextSpan value;
};

// At most this many names are asked of each row.
constexpr std::size_t kMaxNamesAsked = 4;

// A child of the document element, as the parse meets it: every kind that
// ChildNodes gives, in document order.
struct RowRead {
    NodeKind kind;
    int line, column;  // where it starts, counted from 1; 0 where the load skips positions
    std::span<const AttributeRead> attributes;  // an element's, in document order; none of another kind
    // Of each name asked, in their order, where the row's value of it
    // stands; an empty span at 0 where the row carries none (any row that is
    // not an element), so that a reader that takes a missing value for
    // empty text reads it as it stands, without a test.
    std::span<const TextSpan> found;
    // Bit k is set where the row carries the k-th name asked.
    std::uint32_t carried = 0;

    // The row's value of the k-th name asked, or nullopt.
    std::optional<TextSpan> Found(std::size_t k) const
    {
        if ((carried >> k & 1U) == 0) return std::nullopt;
        return found[k];
    }
};
static_assert(kMaxNamesAsked <= 32, "a bit of RowRead::carried for each name asked");

// Where a load hands the rows as it meets them, and what it asks of them.
// Each handler gets context; any of them may throw, and the load then
// stops, failing as for what it raised (std::bad_alloc as OutOfMemory).
// Only row is needed.
struct RowReading {
    std::span<const std::string_view> names;  // the values asked of each row, at most kMaxNamesAsked
    void* context = nullptr;
    void (*row)(void* context, const RowRead& row) = nullptr;
    // Once, before any row: the rows that the scan counted (text rows
    // aside) and the bytes of the text parsed, for the room they need.
    void (*room)(void* context, std::size_t rows, std::size_t textBytes) = nullptr;
    // Where the document element starts, before its rows.
    void (*documentElement)(void* context, int line, int column) = nullptr;
    // An element child of the last row, where it starts: nothing deeper is
    // handed over, nor any attribute of it.
    void (*nested)(void* context, int line, int column) = nullptr;
    // The names, where the caller keeps them; the load's own otherwise.
    NameTable* keptNames = nullptr;
};

// Reads and parses the file at path as LoadDocument does, with the same
// checks and failures, but keeps no document: each row goes to reading as
// the parse meets it, and every value of every row's attributes is
// appended to values, in the host's code page, where the rows' spans give
// them. A span handed over may stand past the end of values until the load
// returns: values are gathered before they are appended. True once the
// whole file is read; a failed load leaves values as it was, and the rows
// handed over before it are the caller's to drop. Throws nothing.
bool ReadRows(const AnsiString& path, AnsiString& values, const RowReading& reading, LoadStatus* status = nullptr,
              Positions positions = Positions::Keep);

// As ReadRows, from the text of a file already read, of at most
// kMaxFileBytes.
bool ParseRows(std::string_view content, AnsiString& values, const RowReading& reading, LoadStatus* status = nullptr,
               Positions positions = Positions::Keep);

// As AppendAttribute, the value on its own, or nullopt.
inline std::optional<AnsiString> Attribute(const Document& document, const Node& node, std::string_view name)
{
    AnsiString value;
    if (!AppendAttribute(document, node, name, value)) return std::nullopt;
    return value;
}

// The kind of a node, for diagnostics of a file's content.
NodeKind KindOf(const Node& node);

// The line and column where the node starts, counted from 1 (a column in
// characters); 0 where the parser does not say or the load skipped them.
int LineOf(const Document& document, const Node& node);
int ColumnOf(const Document& document, const Node& node);

// The qualified names of the node's attributes, in the host's code page and
// document order; none for a node that is not an element.
std::vector<AnsiString> AttributeNames(const Document& document, const Node& node);

}  // namespace xml
