// The check of a file's bytes that comes before either parser sees them.
#pragma once

// By its own place, for the programs that see this folder alone.
#include "../runtime/Kernels.h"
#include "xml/XmlReader.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace xml {

// Which rule a file breaks.
enum class Rule {
    Encoding,         // no markup where the document starts: an encoding that does not write ASCII as ASCII
    UnknownEncoding,  // a declared name that the table of encodings does not hold
    MarkContradicts,  // a byte-order mark, and a declaration of another encoding
    Utf16Mismatch,    // UTF-16 without a mark declared as the other byte order or a byte encoding, or bytes as UTF-16
    Undecodable,      // bytes that are no text in the file's encoding
    Markup,           // markup that no parser accepts, where the scan cannot follow it
    Nul,              // a NUL character
    DocumentType,     // a document type declaration
    Attributes,       // an element with more than kMaxAttributes attributes
    Depth,            // elements nested deeper than kMaxDepth
};

struct Refusal {
    Rule rule;
    std::string reason;  // in a few words, for diagnostics
    LoadError error() const { return rule == Rule::DocumentType ? LoadError::DocumentType : LoadError::NotWellFormed; }
};

// The refusal for rule, with its reason.
inline Refusal Refuse(Rule rule, std::string reason) { return Refusal{rule, std::move(reason)}; }

// XML's white space, the four characters it names.
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The refusal of text that does not start with markup, or nullopt; start,
// when given, is set to where its first character but blanks stands (its
// size where it is blank throughout). Whatever a document holds, that
// character is '<'; in an encoding that does not write '<' as ASCII, it is
// not. Both the decoding, on the file's bytes, and the scan, on its text,
// hold to it.
std::optional<Refusal> RefuseNoMarkupFirst(std::string_view text, std::size_t* start = nullptr);

// Why the text must not be parsed, or nullopt when it may be. text is a
// file decoded into UTF-8 (Decode, in Encodings.h). Refused: text that does
// not start with markup; a NUL character; a document type declaration; an
// element with more than kMaxAttributes attributes or nested deeper than
// kMaxDepth; and markup that no parser would accept where it starts to
// differ from what the scan can follow. rows, when given, is set to the
// number of elements, comments, processing instructions and CDATA sections
// in the document element that the scan passed, for room to be made for
// them.
std::optional<Refusal> Prescan(std::string_view text, std::size_t* rows = nullptr);

// Prescan with the marks found by find, one of the ways in Kernels.h, for
// the tests to check each.
std::optional<Refusal> Prescan(std::string_view text, std::size_t* rows, FindMarksFunction find);

// Prescan that walks every tag mark by mark, as it does the tags whose
// window of marks does not show all of them: the same answer on every
// text, for the tests to hold the shortcut to.
std::optional<Refusal> PrescanMarkByMark(std::string_view text, std::size_t* rows, FindMarksFunction find);

}  // namespace xml
