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
// one that can hold too many. Most tags are short and plain: where the
// marks of the 64 bytes from a tag's '<', by kind, show where it ends and
// that nothing in it needs the walk, it is passed at once, and so is the
// text after it to the next '<'.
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

// Just past the close of the processing instruction, comment or CDATA
// section whose '<' is at, or end where it has none; null where the markup
// at is none of them.
const char* PastClose(const char* at, const char* end)
{
    const std::string_view tag(at, static_cast<std::size_t>(end - at));
    if (tag.starts_with("<?")) return Past(at + 2, end, "?>");
    if (tag.starts_with("<!--")) return Past(at + 4, end, "-->");
    if (tag.starts_with("<![CDATA[")) return Past(at + 9, end, "]]>");
    return nullptr;
}

// The refusal of an element nested deeper than kMaxDepth.
Refusal RefuseDepth() { return Refuse(Rule::Depth, "elements nested too deeply"); }

// How deep the scan stands, and the document element's rows it passed.
struct Passed {
    int depth = 0;
    std::size_t rows = 0;
};

// Whether the scan goes on after a piece of markup, or has ended: with a
// refusal, or where the markup stops unclosed (the parser refuses it).
enum class Went { On, Ended };

// Walks the markup whose '<' is at, the last mark that marks gave, mark by
// mark; leaves at on the next '<' after it, or on the passed mark.
Went WalkMarkup(Marks& marks, const char*& at, const char* end, Passed& passed, std::optional<Refusal>& refusal)
{
    const char second = end - at > 1 ? at[1] : '\0';
    if (second == '/') {
        // No mark stands between the '<' and the '/', so the first '>'
        // after the '/' is the tag's next mark of its kind.
        marks.Next('>');
        --passed.depth;
        at = marks.Next('<');
        return Went::On;
    }
    // Markup in the document element that is no end tag is a row of it.
    passed.rows += passed.depth == 1;
    if (second == '?') {
        marks.From(PastClose(at, end));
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
        const auto endWith = [&](std::optional<Refusal> why) {
            refusal = std::move(why);
            return Went::Ended;
        };
        const auto refuseAttributes = [&] {
            return endWith(Refuse(Rule::Attributes, "an element with too many attributes"));
        };
        for (char c = *(at = marks.Next()); c != '>'; c = *(at = marks.Next())) {
            if (c == '"' || c == '\'') {
                const char* const close = marks.Next(c);
                if (*close == kPassed) return tooMany(at) ? refuseAttributes() : endWith(std::nullopt);
                unquoted += at - outside;
                outside = close + 1;
            } else if (c == kPassed) {
                // Unclosed: the parser refuses it.
                return tooMany(end) ? refuseAttributes() : endWith(std::nullopt);
            } else {
                return tooMany(at) ? refuseAttributes() : endWith(Refuse(Rule::Markup, "'<' inside a tag"));
            }
        }
        if (tooMany(at)) return refuseAttributes();
        // An empty-element tag is a level too, closed at once.
        if (++passed.depth > kMaxDepth) return endWith(RefuseDepth());
        if (at[-1] == '/') --passed.depth;
    } else {
        const std::string_view tag(at, static_cast<std::size_t>(end - at));
        if (const char* const past = PastClose(at, end)) {
            marks.From(past);
        } else if (tag.starts_with("<!DOCTYPE")) {
            refusal = Refuse(Rule::DocumentType, "a document type declaration");
            return Went::Ended;
        } else {
            refusal = Refuse(Rule::Markup, "a markup declaration outside a document type");
            return Went::Ended;
        }
    }
    at = marks.Next('<');
    return Went::On;
}

// What passing a tag from its window gave.
enum class AtOnce { Passed, Walk, Refused };

// Passes the tag whose '<' is at from the marks of the kMarkBlock bytes
// from it, where they hold all of it: its marks in the same order as the
// walk takes them, with no block to load between them and no end of the
// text to watch for. A tag of a window is too short to hold too many
// attributes. A processing instruction, comment or CDATA section is passed
// to its close as the walk passes it, within the window or past it. Leaves
// at on the next '<', or on end. Anything else, and any tag unclosed within
// the window, is left to the walk.
AtOnce PassAtOnce(MarkBits marks, const char*& at, const char* end, Passed& passed, std::optional<Refusal>& refusal)
{
    // Its name and attributes, between the '<' and the '>', take at most 62.
    static_assert(kMaxAttributes >= kMarkBlock - 2 || kMarkBlock < 64);
    const char* const window = at;
    // Where the next mark that isWanted takes stands, or -1 where the window
    // holds none.
    const auto next = [&](auto isWanted) -> int {
        while (marks != 0) {
            const int i = std::countr_zero(marks);
            marks &= marks - 1;
            if (isWanted(window[i])) return i;
        }
        return -1;
    };
    marks &= marks - 1;  // the '<'
    const char second = window[1];
    if (second == '/') {
        if (next([](char c) { return c == '>'; }) < 0) return AtOnce::Walk;
        --passed.depth;
    } else if (second == '!' && window[2] == '-' && window[3] == '-') {
        // A comment ends at the first "-->" after its "<!--": at a '>' of
        // the window with two '-' before it and after the "<!--", or past
        // the window.
        int close = next([](char c) { return c == '>'; });
        while (close >= 0 && (close < 6 || window[close - 1] != '-' || window[close - 2] != '-')) {
            close = next([](char c) { return c == '>'; });
        }
        passed.rows += passed.depth == 1;
        if (close < 0) {
            at = Find(PastClose(window, end), end, '<');
            return AtOnce::Passed;
        }
    } else if (second == '?' || second == '!') {
        // Passed to its close, past any window: the next '<' is after it.
        const char* const past = PastClose(window, end);
        if (past == nullptr) return AtOnce::Walk;
        passed.rows += passed.depth == 1;
        at = Find(past, end, '<');
        return AtOnce::Passed;
    } else {
        int close = -1;
        while (close < 0) {
            const int i = next([](char) { return true; });
            if (i < 0) return AtOnce::Walk;
            const char c = window[i];
            if (c == '>') {
                close = i;
            } else if (c == '<') {
                return AtOnce::Walk;
            } else if (next([c](char d) { return d == c; }) < 0) {
                return AtOnce::Walk;
            }
        }
        passed.rows += passed.depth == 1;
        if (++passed.depth > kMaxDepth) {
            refusal = RefuseDepth();
            return AtOnce::Refused;
        }
        if (window[close - 1] == '/') --passed.depth;
    }
    // The next '<' is in the window, or past it.
    const int lt = next([](char c) { return c == '<'; });
    at = lt >= 0 ? window + lt : Find(window + kMarkBlock, end, '<');
    return AtOnce::Passed;
}

// The scan, through find's marks, with the rows it passed counted into rows
// where given; where atOnce, each tag that its window holds is passed at
// once, and the rest walked.
std::optional<Refusal> ScanMarkup(std::string_view text, std::size_t* rows, FindMarksFunction find, bool atOnce)
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    Passed passed;
    std::optional<Refusal> refusal;
    const auto done = [&] {
        if (rows != nullptr) *rows = passed.rows;
        return refusal;
    };
    if (Find(begin, end, '\0') != end) {
        refusal = Refuse(Rule::Nul, "a NUL character");
        return done();
    }
    std::size_t start = 0;
    if ((refusal = RefuseNoMarkupFirst(text, &start))) return done();
    const char* at = begin + start;
    if (at == end) return done();
    if (!atOnce) {
        Marks marks(at, end, find);
        for (at = marks.Next('<'); *at != kPassed;) {
            if (WalkMarkup(marks, at, end, passed, refusal) == Went::Ended) return done();
        }
        return done();
    }
    while (at != end) {
        if (end - at >= kMarkBlock) {
            const AtOnce went = PassAtOnce(find(at), at, end, passed, refusal);
            if (went == AtOnce::Refused) return done();
            if (went == AtOnce::Passed) continue;
        }
        Marks marks(at, end, find);
        at = marks.Next('<');
        if (WalkMarkup(marks, at, end, passed, refusal) == Went::Ended) return done();
        if (*at == kPassed) return done();
    }
    return done();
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
    // A window of a 32-bit word's bytes holds few tags whole.
    return ScanMarkup(text, rows, find, kMarkBlock >= 64);
}

std::optional<Refusal> PrescanMarkByMark(std::string_view text, std::size_t* rows, FindMarksFunction find)
{
    return ScanMarkup(text, rows, find, false);
}

}  // namespace xml
