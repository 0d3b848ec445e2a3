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
//
// Of the bytes, only those that can change what the scan follows are
// looked at one by one: '<', '>' and the quotes. A machine word's bits of
// bytes at a time are sorted into those and the rest, by the fastest way the
// processor runs (Kernels.h). The '=' of a tag's attributes are counted only
// in a tag with more bytes outside its quotes than kMaxAttributes, the only
// one that can hold too many.
#include "Prescan.h"

#include "runtime/Kernels.h"
#include "runtime/Runtime.h"

#include <bit>

namespace xml {

namespace {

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

// What the marks give once they are all passed: a character that no text
// the scan goes on to holds, so that a mark's own character tells whether
// there was one, with no comparison of where it stands.
constexpr char kPassed = '\0';

// The '=' in [from, to), which starts outside the quotes of a tag and ends
// where its marks gave no quote still open.
int EqualsOutsideQuotes(const char* from, const char* to)
{
    int equals = 0;
    char quote = '\0';
    for (; from != to; ++from) {
        if (quote != '\0') {
            if (*from == quote) quote = '\0';
        } else if (*from == '"' || *from == '\'') {
            quote = *from;
        } else {
            equals += *from == '=';
        }
    }
    return equals;
}

// The marks of a text, in order, found a block at a time by find.
class Marks {
public:
    Marks(const char* from, const char* end, FindMarksFunction find)
        : find_(find), block_(from), end_(end), marks_(In(from))
    {
    }

    // The next mark, or the passed mark once there are none.
    const char* Next()
    {
        while (marks_ == 0) {
            if (end_ - block_ <= kMarkBlock) {
                block_ = end_;
                return &kPassed;
            }
            block_ += kMarkBlock;
            marks_ = In(block_);
        }
        const char* const at = block_ + std::countr_zero(marks_);
        marks_ &= marks_ - 1;
        return at;
    }

    // The next mark that is c, or the passed mark.
    const char* Next(char c)
    {
        const char* at = Next();
        while (*at != c && *at != kPassed) at = Next();
        return at;
    }

    // The marks before from, which is not before the last one given, are
    // passed.
    void From(const char* from)
    {
        if (from - block_ < kMarkBlock) {
            marks_ &= ~MarkBits{0} << (from - block_);
            return;
        }
        block_ = from;
        marks_ = In(from);
    }

private:
    // Bit i set where byte i of the block at at is a mark; no byte at or
    // after end is read.
    MarkBits In(const char* at) const { return end_ - at >= kMarkBlock ? find_(at) : MarksByBytes(at, end_ - at); }

    FindMarksFunction find_;
    const char* block_;
    const char* end_;
    MarkBits marks_;
};

std::optional<Refusal> ScanMarkup(std::string_view text, std::size_t& rows, FindMarksFunction find)
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    if (Find(begin, end, '\0') != end) return Refuse(Rule::Nul, "a NUL character");
    std::size_t start = 0;
    if (auto refusal = RefuseNoMarkupFirst(text, &start)) return refusal;
    // Counted here rather than through rows, which the compiler would have
    // to write back around every call of find.
    std::size_t counted = 0;
    const auto done = [&](std::optional<Refusal> refusal) {
        rows = counted;
        return refusal;
    };
    int depth = 0;
    Marks marks(begin + start, end, find);
    for (const char* at = marks.Next('<'); *at != kPassed; at = marks.Next('<')) {
        const char second = end - at > 1 ? at[1] : '\0';
        if (second == '/') {
            // No mark stands between the '<' and the '/', so the first '>'
            // after the '/' is the tag's next mark of its kind.
            marks.Next('>');
            --depth;
            continue;
        }
        // Markup in the document element that is no end tag is a row of it.
        counted += depth == 1;
        if (second == '?') {
            marks.From(Past(at + 2, end, "?>"));
        } else if (second != '!') {
            // A start tag: each attribute has one '=' outside the quotes.
            // They are counted where the tag ends, however it does, for the
            // tag to be refused for them before anything after them.
            const char* const name = at + 1;
            const char* outside = name;  // where the bytes outside quotes go on
            std::ptrdiff_t unquoted = 0;  // the bytes outside quotes before outside
            const auto tooMany = [&](const char* to) {
                return unquoted + (to - outside) > kMaxAttributes && EqualsOutsideQuotes(name, to) > kMaxAttributes;
            };
            const auto refuseAttributes = [&] {
                return done(Refuse(Rule::Attributes, "an element with too many attributes"));
            };
            for (char c = *(at = marks.Next()); c != '>'; c = *(at = marks.Next())) {
                if (c == '"' || c == '\'') {
                    const char* const close = marks.Next(c);
                    if (*close == kPassed) return tooMany(at) ? refuseAttributes() : done(std::nullopt);
                    unquoted += at - outside;
                    outside = close + 1;
                } else if (c == kPassed) {
                    // Unclosed: the parser refuses it.
                    return tooMany(end) ? refuseAttributes() : done(std::nullopt);
                } else {
                    return tooMany(at) ? refuseAttributes() : done(Refuse(Rule::Markup, "'<' inside a tag"));
                }
            }
            if (tooMany(at)) return refuseAttributes();
            // An empty-element tag is a level too, closed at once.
            if (++depth > kMaxDepth) return done(Refuse(Rule::Depth, "elements nested too deeply"));
            if (at[-1] == '/') --depth;
        } else {
            const std::string_view tag(at, static_cast<std::size_t>(end - at));
            if (tag.starts_with("<!--")) {
                marks.From(Past(at + 4, end, "-->"));
            } else if (tag.starts_with("<![CDATA[")) {
                marks.From(Past(at + 9, end, "]]>"));
            } else if (tag.starts_with("<!DOCTYPE")) {
                return done(Refuse(Rule::DocumentType, "a document type declaration"));
            } else {
                return done(Refuse(Rule::Markup, "a markup declaration outside a document type"));
            }
        }
    }
    return done(std::nullopt);
}

}  // namespace

std::optional<Refusal> RefuseNoMarkupFirst(std::string_view text, std::size_t* start)
{
    std::size_t first = 0;
    while (first < text.size() && IsBlank(text[first])) ++first;
    if (start != nullptr) *start = first;
    if (first < text.size() && text[first] != '<') return Refuse(Rule::Encoding, "no markup where the document starts");
    return std::nullopt;
}

std::optional<Refusal> Prescan(std::string_view text, std::size_t* rows)
{
    return Prescan(text, rows, Kernels().findMarks);
}

std::optional<Refusal> Prescan(std::string_view text, std::size_t* rows, FindMarksFunction find)
{
    std::size_t counted = 0;
    auto refusal = ScanMarkup(text, counted, find);
    if (rows != nullptr) *rows = counted;
    return refusal;
}

}  // namespace xml
