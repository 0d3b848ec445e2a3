// What no parser is given: a NUL character, where parsers stop reading
// without a word; an element with more than kMaxAttributes attributes, whose
// duplicate check costs a parser time in the square of their number;
// elements nested deeper than kMaxDepth; and a document type declaration.
//
// The scan follows the markup as XML reads it (comments to "-->", CDATA
// sections to "]]>", processing instructions and the XML declaration to
// "?>", values in either kind of quote) in the file's text decoded into
// UTF-8, the very text that the parser is given. All it looks for are ASCII
// characters, and in UTF-8 no byte of another character is one. Where the
// markup stops being XML in a way that the scan cannot follow, the file is
// refused too: a parser would refuse it anyway.
#include "Prescan.h"

#include "runtime/Runtime.h"

#include <array>

namespace xml {

namespace {

std::optional<Refusal> Refuse(Rule rule, std::string reason) { return Refusal{rule, std::move(reason)}; }

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

// The first c in [at, end), or end: the runtime's byte search.
const char* Find(const char* at, const char* end, char c)
{
    const auto* const from = reinterpret_cast<const unsigned char*>(at);
    const auto* const to = reinterpret_cast<const unsigned char*>(end);
    return at + (FindByte(from, to, Byte(c)) - from);
}

// Just past the first close at or after from, or end.
const char* Past(const char* from, const char* end, std::string_view close)
{
    for (const char* at = Find(from, end, close.front()); at != end; at = Find(at + 1, end, close.front())) {
        if (std::string_view(at, static_cast<std::size_t>(end - at)).starts_with(close)) return at + close.size();
    }
    return end;
}

// What the scan stops at, by byte: blanks, which most text between the rows
// is, and what ends a run of a start tag's names and blanks.
enum : unsigned char { kBlank = 1, kTagStop = 2 };
constexpr std::array<unsigned char, 256> kClasses = [] {
    std::array<unsigned char, 256> classes{};
    for (const char c : {' ', '\t', '\r', '\n'}) classes[static_cast<unsigned char>(c)] = kBlank;
    for (const char c : {'>', '"', '\'', '=', '<'}) classes[static_cast<unsigned char>(c)] = kTagStop;
    return classes;
}();

// The next '<' at or after at, or end. The blanks between rows are passed
// here, cheaper than a call of the search for so few bytes.
const char* NextMarkup(const char* at, const char* end)
{
    while (at != end && kClasses[Byte(*at)] == kBlank) ++at;
    return at == end || *at == '<' ? at : Find(at, end, '<');
}

std::optional<Refusal> ScanMarkup(std::string_view text)
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    if (Find(begin, end, '\0') != end) return Refuse(Rule::Nul, "a NUL character");
    // Whatever a document holds, its first character but blanks is '<'; in
    // an encoding that does not write '<' as ASCII, it is not.
    const char* first = begin;
    while (first != end && kClasses[Byte(*first)] == kBlank) ++first;
    if (first != end && *first != '<') return Refuse(Rule::Encoding, "no markup where the document starts");
    int depth = 0;
    for (const char* at = first; at != end; at = NextMarkup(at, end)) {
        const std::string_view tag(at, static_cast<std::size_t>(end - at));
        const char second = tag.size() > 1 ? tag[1] : '\0';
        if (second == '/') {
            at = Past(at + 2, end, ">");
            --depth;
        } else if (second == '?') {
            at = Past(at + 2, end, "?>");
        } else if (second != '!') {
            // A start tag: each attribute has one '=' outside the quotes.
            int attributes = 0;
            for (++at;; ++at) {
                while (at != end && (kClasses[Byte(*at)] & kTagStop) == 0) ++at;
                if (at == end) return std::nullopt;  // unclosed: the parser refuses it
                const char c = *at;
                if (c == '>') break;
                if (c == '"' || c == '\'') {
                    at = Find(at + 1, end, c);
                    if (at == end) return std::nullopt;
                } else if (c == '=') {
                    if (++attributes > kMaxAttributes) return Refuse(Rule::Attributes, "an element with too many attributes");
                } else {
                    return Refuse(Rule::Markup, "'<' inside a tag");
                }
            }
            // An empty-element tag is a level too, closed at once.
            if (++depth > kMaxDepth) return Refuse(Rule::Depth, "elements nested too deeply");
            if (at[-1] == '/') --depth;
            ++at;
        } else if (tag.starts_with("<!--")) {
            at = Past(at + 4, end, "-->");
        } else if (tag.starts_with("<![CDATA[")) {
            at = Past(at + 9, end, "]]>");
        } else if (tag.starts_with("<!DOCTYPE")) {
            return Refuse(Rule::DocumentType, "a document type declaration");
        } else {
            return Refuse(Rule::Markup, "a markup declaration outside a document type");
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<Refusal> Prescan(std::string_view text) { return ScanMarkup(text); }

}  // namespace xml
