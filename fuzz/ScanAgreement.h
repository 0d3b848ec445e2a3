// The scan before the parse against libxml2 itself, on the text decoded at
// the door, with libxml2's own limits lifted so that it tells how deep a
// text nests and how many attributes its elements carry: used by the fuzz
// target and by the ordinary tests that replay its inputs.
#pragma once

#include "xml/Encodings.h"

#include <libxml/parser.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace scan_agreement {

// What libxml2 saw of one file.
struct Seen {
    int depth = 0;
    int deepest = 0;
    int mostAttributes = 0;  // namespace declarations included
    bool documentType = false;
    bool wellFormed = false;
    bool failed = false;  // an error was reported
};

inline Seen& SeenOf(void* ctx) { return *static_cast<Seen*>(static_cast<xmlParserCtxtPtr>(ctx)->_private); }

inline void Start(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, int namespaces, const xmlChar**,
                  int attributes, int, const xmlChar**)
{
    Seen& seen = SeenOf(ctx);
    seen.deepest = std::max(seen.deepest, ++seen.depth);
    seen.mostAttributes = std::max(seen.mostAttributes, namespaces + attributes);
}

inline void End(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) { --SeenOf(ctx).depth; }

inline void DocumentType(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) { SeenOf(ctx).documentType = true; }

// Errors come through the parser's handler, and an encoding error through
// the thread's: either makes the file one that the parser refuses.
inline void ParserError(void* ctx, xmlErrorPtr error)
{
    if (error != nullptr && error->level >= XML_ERR_ERROR) SeenOf(ctx).failed = true;
}
inline void OtherError(void* seen, xmlErrorPtr error)
{
    if (error != nullptr && error->level >= XML_ERR_ERROR) static_cast<Seen*>(seen)->failed = true;
}

// text as UTF-8, whatever its declaration names, as the reader parses it.
inline Seen Parse(std::string_view text)
{
    Seen seen;
    if (text.size() > static_cast<std::size_t>(INT_MAX)) return seen;
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = Start;
    sax.endElementNs = End;
    sax.internalSubset = DocumentType;
    sax.serror = ParserError;
    const std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!ctxt) return seen;
    *ctxt->sax = sax;
    ctxt->_private = &seen;
    const xmlStructuredErrorFunc previous = xmlStructuredError;
    void* const previousContext = xmlStructuredErrorContext;
    xmlSetStructuredErrorFunc(&seen, OtherError);
    // Recovery stays off, but the parser reads on past an error with its
    // callbacks silenced; nothing is fetched, nothing substituted.
    constexpr int kOptions =
        XML_PARSE_HUGE | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC;
    xmlCtxtReadMemory(ctxt.get(), text.empty() ? "" : text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                      kOptions);
    xmlSetStructuredErrorFunc(previousContext, previous);
    // An encoding error after the document element leaves it well-formed to
    // libxml2, which drops the rest.
    seen.wellFormed = ctxt->wellFormed != 0 && !seen.failed;
    return seen;
}

// Aborts, naming the broken rule, so that the fuzzer keeps the input.
inline void Require(bool holds, const char* rule)
{
    if (holds) return;
    std::fprintf(stderr, "broken: %s\n", rule);
    std::abort();
}

// The file decoded at the door, then the scan of its text against libxml2
// on that same text: what the scan lets through is within every limit, and
// what it refuses in a well-formed text breaks the rule it names.
inline void Check(std::string_view file)
{
    decltype(xml::Decode(file)) decoded;
    try {
        decoded = xml::Decode(file);
    } catch (const ConverterFailure&) {
        // The system cannot decode the encoding at all (Wine lacks GB18030):
        // there is no text to compare.
        return;
    }
    if (const auto* refusal = std::get_if<xml::Refusal>(&decoded)) {
        const xml::Rule rule = refusal->rule;
        return Require(rule == xml::Rule::Encoding || rule == xml::Rule::UnknownEncoding ||
                           rule == xml::Rule::MarkContradicts || rule == xml::Rule::Utf16Mismatch ||
                           rule == xml::Rule::Undecodable || rule == xml::Rule::Markup,
                       "the door refuses only for the encoding or the declaration");
    }
    const std::string_view text = std::get<xml::DecodedText>(decoded).text();
    // In a single-byte encoding each byte is a character of its own: no
    // converter may join a letter and the mark after it.
    if (std::get<xml::DecodedText>(decoded).encoding->form == xml::Form::SingleByte) {
        const auto characters = std::count_if(text.begin(), text.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        });
        Require(static_cast<std::size_t>(characters) == file.size(),
                "a single-byte encoding gives each byte a character");
    }
    std::size_t rows = 0;
    const auto refusal = xml::Prescan(text, &rows);
    // The tags passed at once, as the walk from mark to mark passes them.
    std::size_t walkedRows = 0;
    const auto walked = xml::PrescanMarkByMark(text, &walkedRows, Kernels().findMarks);
    Require(walkedRows == rows && walked.has_value() == refusal.has_value() &&
                (!refusal || (walked->rule == refusal->rule && walked->reason == refusal->reason)),
            "the scan answers as its walk from mark to mark");
    const Seen seen = Parse(text);
    if (!refusal) {
        Require(seen.deepest <= xml::kMaxDepth, "what the scan lets through nests no deeper than the limit");
        Require(seen.mostAttributes <= xml::kMaxAttributes, "what the scan lets through has no element over the limit");
        Require(!seen.documentType, "what the scan lets through has no document type");
        return;
    }
    // A text that the parser refuses may be refused for anything; a
    // well-formed one only for what the parser saw in it.
    if (!seen.wellFormed) return;
    switch (refusal->rule) {
    case xml::Rule::DocumentType: return Require(seen.documentType, "a document type refused is one");
    case xml::Rule::Attributes:
        return Require(seen.mostAttributes > xml::kMaxAttributes, "an element refused for its attributes has too many");
    case xml::Rule::Depth: return Require(seen.deepest > xml::kMaxDepth, "a file refused for its depth nests too deep");
    // libxml2 ends a document at a NUL character and calls the part before
    // it well-formed; that is why the scan refuses them.
    case xml::Rule::Nul: return Require(text.find('\0') != std::string_view::npos, "a NUL refused is there");
    // A second byte-order mark is a character before the document, which
    // libxml2 skips as a mark.
    case xml::Rule::Encoding:
        return Require(text.starts_with("\xEF\xBB\xBF"), "text refused for its start starts with no markup");
    default: return Require(false, "a well-formed text is refused only for a limit, a document type or a NUL");
    }
}

}  // namespace scan_agreement
