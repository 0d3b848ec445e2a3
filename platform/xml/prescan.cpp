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
// looked at one by one: '<', '>', the quotes and '='. A machine word's
// bits of bytes at a time are sorted into those and the rest.
#include "Prescan.h"

#include "runtime/Runtime.h"

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

constexpr std::array<bool, 256> kMarks = [] {
    std::array<bool, 256> marks{};
    for (const char c : {'<', '>', '"', '\'', '='}) marks[static_cast<unsigned char>(c)] = true;
    return marks;
}();

// One bit for each byte of a block.
using Bits = std::conditional_t<sizeof(void*) >= 8, std::uint64_t, std::uint32_t>;
constexpr std::ptrdiff_t kBlock = std::numeric_limits<Bits>::digits;

// Bit i set where byte i from at is one of the marks, for the bytes of a
// block before end.
Bits MarksOneByOne(const char* at, const char* end)
{
    Bits marks = 0;
    const std::ptrdiff_t size = end - at < kBlock ? end - at : kBlock;
    for (std::ptrdiff_t i = 0; i < size; ++i) marks |= Bits{kMarks[Byte(at[i])]} << i;
    return marks;
}

#if defined(__SSE2__)
Bits MarksIn16(const char* at)
{
    static_assert('=' == '<' + 1 && '>' == '<' + 2);
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // '<', '=' and '>' are the bytes that stand at most 2 above '<'.
    const __m128i above = _mm_sub_epi8(bytes, _mm_set1_epi8('<'));
    const __m128i tags = _mm_cmpeq_epi8(_mm_min_epu8(above, _mm_set1_epi8(2)), above);
    const __m128i quotes = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\'')));
    const __m128i marks = _mm_or_si128(tags, quotes);
    return static_cast<Bits>(static_cast<unsigned>(_mm_movemask_epi8(marks)));
}
#endif

// Bit i set where byte i of the block at at is one of the marks; no byte at
// or after end is read.
Bits MarksIn(const char* at, const char* end)
{
#if defined(__SSE2__)
    if (end - at >= kBlock) {
        const Bits marks = MarksIn16(at) | MarksIn16(at + 16) << 16;
        if constexpr (kBlock == 32) return marks;
        else return marks | MarksIn16(at + 32) << 32 | MarksIn16(at + 48) << 48;
    }
#endif
    return MarksOneByOne(at, end);
}

// The marks of a text, in order.
class Marks {
public:
    Marks(const char* from, const char* end) : block_(from), end_(end), marks_(MarksIn(from, end)) {}

    // The next mark, or end.
    const char* Next()
    {
        while (marks_ == 0) {
            if (end_ - block_ <= kBlock) {
                block_ = end_;
                return end_;
            }
            block_ += kBlock;
            marks_ = MarksIn(block_, end_);
        }
        const char* const at = block_ + std::countr_zero(marks_);
        marks_ &= marks_ - 1;
        return at;
    }

    // The next mark that is c, or end.
    const char* Next(char c)
    {
        const char* at = Next();
        while (at != end_ && *at != c) at = Next();
        return at;
    }

    // The marks before from, which is not before the last one given, are
    // passed.
    void From(const char* from)
    {
        if (from - block_ < kBlock) {
            marks_ &= ~Bits{0} << (from - block_);
            return;
        }
        block_ = from;
        marks_ = MarksIn(from, end_);
    }

private:
    const char* block_;
    const char* end_;
    Bits marks_;
};

std::optional<Refusal> ScanMarkup(std::string_view text, std::size_t& rows)
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    if (Find(begin, end, '\0') != end) return Refuse(Rule::Nul, "a NUL character");
    std::size_t start = 0;
    if (auto refusal = RefuseNoMarkupFirst(text, &start)) return refusal;
    int depth = 0;
    Marks marks(begin + start, end);
    for (const char* at = marks.Next('<'); at != end; at = marks.Next('<')) {
        const std::string_view tag(at, static_cast<std::size_t>(end - at));
        const char second = tag.size() > 1 ? tag[1] : '\0';
        // Markup in the document element that is no end tag is a row of it.
        rows += depth == 1 && second != '/';
        if (second == '/') {
            marks.From(Past(at + 2, end, ">"));
            --depth;
        } else if (second == '?') {
            marks.From(Past(at + 2, end, "?>"));
        } else if (second != '!') {
            // A start tag: each attribute has one '=' outside the quotes.
            int attributes = 0;
            for (;;) {
                at = marks.Next();
                if (at == end) return std::nullopt;  // unclosed: the parser refuses it
                const char c = *at;
                if (c == '>') break;
                if (c == '"' || c == '\'') {
                    if (marks.Next(c) == end) return std::nullopt;
                } else if (c == '=') {
                    if (++attributes > kMaxAttributes) return Refuse(Rule::Attributes, "an element with too many attributes");
                } else {
                    return Refuse(Rule::Markup, "'<' inside a tag");
                }
            }
            // An empty-element tag is a level too, closed at once.
            if (++depth > kMaxDepth) return Refuse(Rule::Depth, "elements nested too deeply");
            if (at[-1] == '/') --depth;
        } else if (tag.starts_with("<!--")) {
            marks.From(Past(at + 4, end, "-->"));
        } else if (tag.starts_with("<![CDATA[")) {
            marks.From(Past(at + 9, end, "]]>"));
        } else if (tag.starts_with("<!DOCTYPE")) {
            return Refuse(Rule::DocumentType, "a document type declaration");
        } else {
            return Refuse(Rule::Markup, "a markup declaration outside a document type");
        }
    }
    return std::nullopt;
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
    std::size_t counted = 0;
    auto refusal = ScanMarkup(text, counted);
    if (rows != nullptr) *rows = counted;
    return refusal;
}

}  // namespace xml
