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


namespace xml {

namespace {

constexpr std::size_t npos = std::string_view::npos;

std::optional<Refusal> Refuse(Rule rule, std::string reason) { return Refusal{rule, std::move(reason)}; }

// text.find(c, from), by the runtime's byte search.
std::size_t Find(std::string_view text, char c, std::size_t from = 0)
{
    if (from >= text.size()) return npos;
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = begin + text.size();
    const unsigned char* const found = FindByte(begin + from, end, static_cast<unsigned char>(c));
    return found == end ? npos : static_cast<std::size_t>(found - begin);
}

// Just past the first end at or after from, or the end of text.
std::size_t Past(std::string_view text, std::size_t from, std::string_view end)
{
    for (std::size_t at = Find(text, end.front(), from); at != npos; at = Find(text, end.front(), at + 1)) {
        if (text.substr(at).starts_with(end)) return at + end.size();
    }
    return text.size();
}

std::optional<Refusal> ScanMarkup(std::string_view text)
{
    if (Find(text, '\0') != npos) return Refuse(Rule::Nul, "a NUL character");
    // Whatever a document holds, its first character but blanks is '<'; in
    // an encoding that does not write '<' as ASCII, it is not.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first != npos && text[first] != '<') return Refuse(Rule::Encoding, "no markup where the document starts");
    int depth = 0;
    for (std::size_t i = Find(text, '<'); i < text.size(); i = Find(text, '<', i)) {
        const std::string_view at = text.substr(i);
        if (at.starts_with("<!--")) {
            i = Past(text, i + 4, "-->");
        } else if (at.starts_with("<![CDATA[")) {
            i = Past(text, i + 9, "]]>");
        } else if (at.starts_with("<!DOCTYPE")) {
            return Refuse(Rule::DocumentType, "a document type declaration");
        } else if (at.starts_with("<!")) {
            return Refuse(Rule::Markup, "a markup declaration outside a document type");
        } else if (at.starts_with("<?")) {
            i = Past(text, i + 2, "?>");
        } else if (at.starts_with("</")) {
            i = Past(text, i + 2, ">");
            --depth;
        } else {
            // A start tag: each attribute has one '=' outside the quotes.
            int attributes = 0;
            for (++i;; ++i) {
                if (i >= text.size()) return std::nullopt;  // unclosed: the parser refuses it
                const char c = text[i];
                if (c == '>') break;
                if (c == '"' || c == '\'') {
                    i = Find(text, c, i + 1);
                    if (i == npos) return std::nullopt;
                } else if (c == '=' && ++attributes > kMaxAttributes) {
                    return Refuse(Rule::Attributes, "an element with too many attributes");
                } else if (c == '<') {
                    return Refuse(Rule::Markup, "'<' inside a tag");
                }
            }
            // An empty-element tag is a level too, closed at once.
            if (++depth > kMaxDepth) return Refuse(Rule::Depth, "elements nested too deeply");
            if (text[i - 1] == '/') --depth;
            ++i;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<Refusal> Prescan(std::string_view text) { return ScanMarkup(text); }

}  // namespace xml
