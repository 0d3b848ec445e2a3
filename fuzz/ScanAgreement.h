// The scan before the parse against libxml2 itself, with its own limits
// lifted so that it tells how deep a file nests and how many attributes its
// elements carry: used by the fuzz target and by the ordinary tests that
// replay its inputs.
#pragma once

#include "xml/Prescan.h"

#include <iconv.h>
#include <libxml/parser.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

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

inline Seen Parse(std::string_view file)
{
    Seen seen;
    if (file.size() > static_cast<std::size_t>(INT_MAX)) return seen;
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
    xmlCtxtReadMemory(ctxt.get(), file.empty() ? "" : file.data(), static_cast<int>(file.size()), nullptr, nullptr,
                      XML_PARSE_HUGE | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlSetStructuredErrorFunc(previousContext, previous);
    // An encoding error after the document element leaves it well-formed to
    // libxml2, which drops the rest.
    seen.wellFormed = ctxt->wellFormed != 0 && !seen.failed;
    return seen;
}

// Whether iconv decodes all of file from encoding. libxml2 drops, without a
// word, a character cut off at the end of the file.
inline bool Decodes(std::string_view file, const std::string& encoding)
{
    const iconv_t cd = iconv_open("UTF-8", encoding.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string out(file.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(file.data());
    std::size_t inLeft = file.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    const bool whole = iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
    iconv_close(cd);
    return whole;
}

// Aborts, naming the broken rule, so that the fuzzer keeps the input.
inline void Require(bool holds, const char* rule)
{
    if (holds) return;
    std::fprintf(stderr, "broken: %s\n", rule);
    std::abort();
}

inline void Check(std::string_view file)
{
    const auto refusal = xml::Prescan(file);
    const Seen seen = Parse(file);
    if (!refusal) {
        Require(seen.deepest <= xml::kMaxDepth, "what the scan lets through nests no deeper than the limit");
        Require(seen.mostAttributes <= xml::kMaxAttributes, "what the scan lets through has no element over the limit");
        Require(!seen.documentType, "what the scan lets through has no document type");
        return;
    }
    // A file that the parser refuses may be refused for anything; a
    // well-formed one only for what the parser saw in it, or by the rule on
    // encodings.
    if (!seen.wellFormed) return;
    switch (refusal->rule) {
    case xml::Rule::Encoding: return;
    case xml::Rule::DocumentType: return Require(seen.documentType, "a document type refused is one");
    case xml::Rule::Attributes:
        return Require(seen.mostAttributes > xml::kMaxAttributes, "an element refused for its attributes has too many");
    case xml::Rule::Depth: return Require(seen.deepest > xml::kMaxDepth, "a file refused for its depth nests too deep");
    // libxml2 ends a document at a NUL character and calls the part before
    // it well-formed; that is why the scan refuses them.
    case xml::Rule::Nul: return Require(file.find('\0') != std::string_view::npos, "a NUL refused is there");
    case xml::Rule::Undecodable: return Require(!Decodes(file, refusal->encoding), "bytes refused as no text are none");
    case xml::Rule::Markup: return Require(false, "a well-formed file is not refused for its markup");
    }
}

}  // namespace scan_agreement
