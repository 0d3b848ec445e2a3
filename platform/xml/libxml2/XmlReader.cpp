// The XML reader over libxml2, as a stream: the file is read here and parsed
// from memory through SAX2 callbacks that hand each of the document
// element's children over with its attributes as the parse meets it, and
// keep no rows and no tree of their own. So
// libxml2 never opens a path itself (it would follow URIs, inflate
// compressed files and wait on FIFOs), and a load costs little more than
// the parse.
//
// Checked against libxml2 2.9.14: with entity substitution off, the parser
// hands an attribute value to startElementNs with every reference resolved
// but '&', which it writes as "&#38;" (the tree builder decodes it again).
#include "xml/XmlReader.h"

#include "xml/DocumentFile.h"
#include "xml/Prescan.h"
#include "CodePage.h"  // the platform's
#include "ParseOptions.h"

#include <libxml/parser.h>
#include <libxml/globals.h>
#include <libxml/xmlmemory.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <exception>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace xml {

namespace {

// Where a node starts, counted from 1; 0 where not known.
struct Position {
    std::int32_t line = 0;
    std::int32_t column = 0;
};

void IgnoreGenericError(void*, const char*, ...) {}

// The first error ends the parse: recovering, libxml2 would go on reading
// what follows the error, markup that no scan has followed.
void StopAtError(void* userData, xmlErrorPtr error)
{
    if (error != nullptr && error->level >= XML_ERR_ERROR) xmlStopParser(static_cast<xmlParserCtxtPtr>(userData));
}

// An error that libxml2 reports outside the document's context: a byte
// sequence that the file's encoding cannot decode, which libxml2 drops
// without a word when it follows the document element.
void NoteOtherError(void* failed, xmlErrorPtr error)
{
    if (error != nullptr && error->level >= XML_ERR_ERROR) *static_cast<bool*>(failed) = true;
}

// Knows of each allocation of libxml2's that fails while a load runs, from
// the allocation itself: what libxml2 reports after one (a bad name where
// its dictionary ran out, a premature end) tells nothing of the cause.
// Its allocators are process-wide, and on some platforms the host's too, so
// the watching ones pass every call on to those they replaced, are put in
// by the first load that starts and put back by the last that ends, unless
// another has replaced them since.
class AllocationWatch {
public:
    AllocationWatch()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (loads_++ == 0) {
            xmlGcMemGet(&free_, &malloc_, &mallocAtomic_, &realloc_, &strdup_);
            xmlGcMemSetup(free_, Malloc, MallocAtomic, Realloc, Strdup);
        }
        next_ = watching_;
        watching_ = this;
    }
    ~AllocationWatch()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (AllocationWatch** at = &watching_; *at != nullptr; at = &(*at)->next_) {
            if (*at == this) {
                *at = next_;
                break;
            }
        }
        if (--loads_ == 0 && xmlMalloc == Malloc && xmlMallocAtomic == MallocAtomic && xmlRealloc == Realloc &&
            xmlMemStrdup == Strdup) {
            xmlGcMemSetup(free_, malloc_, mallocAtomic_, realloc_, strdup_);
        }
    }
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    // Whether an allocation failed on this load's thread since it began.
    bool failed() const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return failed_;
    }

private:
    // Marks the loads of the calling thread; a thread that fails to
    // allocate while no load of its own runs is the host's.
    static void Failed()
    {
        const std::thread::id thread = std::this_thread::get_id();
        const std::lock_guard<std::mutex> lock(mutex_);
        for (AllocationWatch* watch = watching_; watch != nullptr; watch = watch->next_) {
            if (watch->thread_ == thread) watch->failed_ = true;
        }
    }
    template <class Block>
    static Block* Noted(Block* block)
    {
        if (block == nullptr) Failed();
        return block;
    }
    static void* Malloc(std::size_t size) { return Noted(malloc_(size)); }
    static void* MallocAtomic(std::size_t size) { return Noted(mallocAtomic_(size)); }
    static void* Realloc(void* block, std::size_t size) { return Noted(realloc_(block, size)); }
    static char* Strdup(const char* text) { return Noted(strdup_(text)); }

    // The allocators replaced: kept once put back, for a call that read the
    // watching ones just before.
    static inline xmlFreeFunc free_ = nullptr;
    static inline xmlMallocFunc malloc_ = nullptr;
    static inline xmlMallocFunc mallocAtomic_ = nullptr;
    static inline xmlReallocFunc realloc_ = nullptr;
    static inline xmlStrdupFunc strdup_ = nullptr;
    static inline std::mutex mutex_;
    static inline int loads_ = 0;
    static inline AllocationWatch* watching_ = nullptr;

    std::thread::id thread_ = std::this_thread::get_id();
    bool failed_ = false;
    AllocationWatch* next_ = nullptr;
};

// Takes, for one load, the errors that libxml2 reports outside the
// document's context (I/O, encoding). These handlers belong to the calling
// thread and may be the host's, so they are put back afterwards.
class QuietErrors {
public:
    QuietErrors()
        : generic_(xmlGenericError), genericContext_(xmlGenericErrorContext), structured_(xmlStructuredError),
          structuredContext_(xmlStructuredErrorContext)
    {
        xmlSetGenericErrorFunc(nullptr, IgnoreGenericError);
        xmlSetStructuredErrorFunc(&failed_, NoteOtherError);
    }
    ~QuietErrors()
    {
        xmlSetGenericErrorFunc(genericContext_, generic_);
        xmlSetStructuredErrorFunc(structuredContext_, structured_);
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

    bool failed() const { return failed_; }

private:
    xmlGenericErrorFunc generic_;
    void* genericContext_;
    xmlStructuredErrorFunc structured_;
    void* structuredContext_;
    bool failed_ = false;
};

struct ParserContextDeleter {
    void operator()(xmlParserCtxt* ctxt) const noexcept { xmlFreeParserCtxt(ctxt); }
};

std::string_view View(const xmlChar* text) { return text != nullptr ? reinterpret_cast<const char*>(text) : ""; }

// A value as startElementNs gives it, with '&' decoded into spare when it
// holds one.
std::string_view AttributeValue(const xmlChar* begin, const xmlChar* end, std::string& spare)
{
    std::string_view value(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
    if (std::memchr(value.data(), '&', value.size()) == nullptr) return value;
    spare.clear();
    for (std::size_t amp; (amp = value.find('&')) != std::string_view::npos;) {
        spare.append(value.substr(0, amp)).push_back('&');
        value.remove_prefix(std::min(value.size(), amp + (value.substr(amp).starts_with("&#38;") ? 5 : 1)));
    }
    return spare.append(value);
}

// One load in progress: what the callbacks below build, and how far the
// parse has gone.
struct Load {
    xmlParserCtxtPtr ctxt;
    const RowReading& reading;
    NameTable& names;
    AnsiString& values;
    Utf8ToCodePage& toCodePage;
    std::string_view content;  // the bytes being parsed
    std::size_t lastEnd = 0;   // in content, where the last callback left the parser
    bool positions = true;     // each node's line and column are wanted
    std::size_t counted = 0;   // content before this is counted into line and characters
    bool carriageReturns = false;  // content holds one
    bool ampersands = true;        // content holds one: a value may need decoding
    int line = 1;
    int characters = 0;        // on line, before counted
    int depth = 0;
    bool documentElementClosed = false;
    bool documentType = false;
    std::exception_ptr failure = nullptr;  // what a callback raised
    const char* refusal = nullptr;  // why the load stopped itself
    int refusalLine = 0;
    bool preserveSpace = false;     // xml:space of the document element
    bool textRow = false;           // the text since the last row is a row: it is not blank, or blanks are kept
    // Every value is taken as the content gives it, unconverted (the
    // content holds no '&', and the host's code page takes it as it is), in
    // a load that skips positions: the path of nearly every row then
    // (StartElement).
    bool plainRows = false;

    // The names of the last row's attributes, as libxml2 gave them, each
    // with its number and where its value goes among found (StoreName).
    struct StoredName {
        const xmlChar* localName = nullptr;
        const xmlChar* prefix = nullptr;
        NameId name = 0;
        std::uint32_t slot = kMaxNamesAsked;
    };
    StoredName lastNames[kMaxAttributes] = {};

    // Stops the parse, which then fails with reason.
    void Refuse(const char* reason)
    {
        if (refusal == nullptr) {
            refusal = reason;
            refusalLine = ctxt->input != nullptr ? ctxt->input->line : 0;
        }
        xmlStopParser(ctxt);
    }

    // Text is a row once something else follows it; blank text is none.
    // Most text is blank, so text goes in only once it is known to be a row,
    // and is placed only then: placing counts every byte since the last node
    // placed.
    void EndText()
    {
        if (!textRow) return;
        textRow = false;
        AddRowWithoutAttributes(NodeKind::Text);
    }

    // A row that is no element, which carries none of the names asked.
    [[gnu::noinline]] void AddRowWithoutAttributes(NodeKind kind)
    {
        const Position at = positions ? Place(kind) : Position{};
        otherRow.kind = kind;
        otherRow.line = at.line;
        otherRow.column = at.column;
        reading.row(reading.context, otherRow);
    }

    void AddRow(NodeKind kind)
    {
        EndText();
        AddRowWithoutAttributes(kind);
    }

    // Of a row whose attributes carried the names asked of bits carried
    // alone (each name's own, never that of a name asked twice), the rest:
    // where a name asked twice stands, from its first asking, and an empty
    // span for each name the row lacks. Gives every name's bit.
    [[gnu::noinline]] std::uint32_t CompleteFound(std::uint32_t carried)
    {
        for (std::size_t k = 0; k < reading.names.size(); ++k) {
            const std::uint32_t first = firstAsking[k];
            if (first != k) {
                found[k] = found[first];
                carried |= (carried >> first & 1U) << k;
            }
            if ((carried >> k & 1U) == 0) found[k] = TextSpan{};
        }
        return carried & askedBits;
    }

    // The last element row's attributes and, of each name asked, its value,
    // with room past them for the values of the names not asked: handed
    // over with the row, and read again by nothing.
    AttributeRead rowAttributes[kMaxAttributes] = {};
    TextSpan found[kMaxNamesAsked + 1] = {};
    NameId askedIds[kMaxNamesAsked] = {kNoName, kNoName, kNoName, kNoName};
    // Of each name asked, the first asking of the same name: itself but
    // where a name is asked twice.
    std::uint32_t firstAsking[kMaxNamesAsked] = {0, 1, 2, 3};
    std::uint32_t askedBits = 0;  // a bit for each name asked
    RowRead elementRow{NodeKind::Element, 0, 0, {}, {}, 0};  // handed over for each element row
    // Handed over for each row of another kind: no attributes, and an empty
    // span for each name asked.
    static constexpr TextSpan kNoneFound[kMaxNamesAsked] = {};
    RowRead otherRow{NodeKind::Other, 0, 0, {}, {}, 0};

    // Where the parser stands in content, which it reads unconverted.
    std::size_t Offset() const
    {
        const xmlParserInput& in = *ctxt->input;
        // What xmlByteConsumed gives where nothing is converted, without its call.
        return static_cast<std::size_t>(in.consumed) + static_cast<std::size_t>(in.cur - in.base);
    }

    // Called as each callback of markup ends: the next node starts at or
    // after here. Text moves it on no further than markup's search needs.
    void Passed()
    {
        if (!positions) return;
        const std::size_t at = Offset();
        if (at <= content.size()) lastEnd = at;
    }

    // Where a node of kind starts: markup at the first '<' after the last
    // callback (text holds none), text at its first non-blank character.
    Position Place(NodeKind kind)
    {
        if (!positions) return {};
        // Plain pointers: this runs for every node, in every build.
        const char* const bytes = content.data();
        const std::size_t size = content.size();
        std::size_t at = lastEnd;
        if (kind == NodeKind::Text) {
            std::size_t text = at;
            while (text < size && IsBlank(bytes[text])) ++text;
            if (text < size && bytes[text] != '<') at = text;
        } else {
            const void* markup = at < size ? std::memchr(bytes + at, '<', size - at) : nullptr;
            at = markup != nullptr ? static_cast<std::size_t>(static_cast<const char*>(markup) - bytes) : size;
        }
        // Starts only move forward, so each byte is counted once.
        if (at < counted) {
            counted = 0;
            line = 1;
            characters = 0;
        }
        CountTo(at);
        return {line, characters + 1};
    }

    // Counts the lines and characters before at. Without a carriage return
    // in the file, memchr finds the line ends and only the characters after
    // the last of them are counted one by one: this runs over every byte of
    // the file.
    void CountTo(std::size_t at)
    {
        const char* const bytes = content.data();
        if (!carriageReturns) {
            const char* from = bytes + counted;
            const char* const end = bytes + at;
            while (const void* lineEnd = std::memchr(from, '\n', static_cast<std::size_t>(end - from))) {
                ++line;
                characters = 0;
                from = static_cast<const char*>(lineEnd) + 1;
            }
            // A column for each character, not for each byte of its UTF-8.
            for (; from < end; ++from) characters += (static_cast<unsigned char>(*from) & 0xC0) != 0x80;
            counted = at;
            return;
        }
        const std::size_t size = content.size();
        for (; counted < at; ++counted) {
            const char c = bytes[counted];
            if (c == '\n' || (c == '\r' && (counted + 1 == size || bytes[counted + 1] != '\n'))) {
                ++line;
                characters = 0;
            } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
                ++characters;
            }
        }
    }

    // The qualified name of a row's attribute i, with its number. Most rows
    // give the names of the row before in the same order, and libxml2 gives
    // each name as one pointer into its dictionary for the whole parse: a
    // name is looked for first where it stood in the row before, and by its
    // text only where that fails, so that each is stored once.
    const StoredName& StoreName(std::size_t i, const xmlChar* localName, const xmlChar* prefix)
    {
        StoredName& last = lastNames[i];
        if (last.localName != localName || last.prefix != prefix) LookUpName(last, localName, prefix);
        return last;
    }
    // Out of line: inline, its map's code would crowd the registers of the
    // loop over every row's attributes.
    [[gnu::noinline]] void LookUpName(StoredName& last, const xmlChar* localName, const xmlChar* prefix)
    {
        spare.clear();
        if (prefix != nullptr) Store(spare, View(prefix), std::string_view(":"));
        Store(spare, View(localName));
        const auto [known, isNew] = nameIds.try_emplace(spare, static_cast<NameId>(names.spans.size()));
        if (isNew) {
            names.spans.push_back({names.text.size(), spare.size()});
            names.text.append(spare);
            // A name asked is compared once, when the document first gives it.
            for (std::size_t k = 0; k < reading.names.size(); ++k) {
                if (reading.names[k] == spare) askedIds[k] = known->second;
            }
        }
        const NameId name = known->second;
        const NameId* const asked = std::find(askedIds, askedIds + reading.names.size(), name);
        last = {localName, prefix, name, static_cast<std::uint32_t>(asked - askedIds)};
    }
    std::unordered_map<std::string, NameId> nameIds{};  // the names stored, by their text

    // Appends the parts to text, in the host's code page.
    template <class... Parts>
    void Store(std::string& text, Parts... utf8)
    {
        (toCodePage.AppendTo(text, utf8), ...);
    }

    // Appends a value as startElementNs gives it to the values, '&' decoded
    // where it holds one, and gives where it stands there: for a value that
    // is not plain, or does not fit in what is left of pending. Out of line,
    // as LookUpName is.
    [[gnu::noinline]] TextSpan StoreValue(const xmlChar* begin, const xmlChar* end)
    {
        // A flush moves the values gathered to where they were said to stand.
        const std::size_t at = pendingAt + pendingSize;
        if (ampersands) {
            AppendValue(AttributeValue(begin, end, spare));
        } else {
            AppendValue(std::string_view(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin)));
        }
        return {at, pendingAt + pendingSize - at};
    }
    std::string spare{};  // a value decoded, or a name looked for

    // Values that convert to themselves, as nearly all do, are gathered in
    // pending and go into values many at a time: an append of each to values
    // costs its room checks and closing NUL, more than the copy of a short
    // value. Until FlushValues, the values end in pending.
    void AppendValue(std::string_view utf8)
    {
        if (!toCodePage.PassesUnchanged(utf8)) return AppendConvertedValue(utf8);
        if (utf8.size() > sizeof(pending) - pendingSize) return AppendLongValue(utf8);
        std::memcpy(pending + pendingSize, utf8.data(), utf8.size());
        pendingSize += utf8.size();
    }
    [[gnu::noinline]] void AppendConvertedValue(std::string_view utf8)
    {
        FlushValues();
        toCodePage.AppendTo(values, utf8);
        pendingAt = values.size();
    }
    [[gnu::noinline]] void AppendLongValue(std::string_view utf8)
    {
        FlushValues();
        if (utf8.size() > sizeof(pending)) {
            values.append(utf8);
            pendingAt = values.size();
            return;
        }
        std::memcpy(pending, utf8.data(), utf8.size());
        pendingSize = utf8.size();
    }
    void FlushValues()
    {
        values.append(pending, pendingSize);
        pendingAt += pendingSize;
        pendingSize = 0;
    }
    // Where pending's first byte goes in values: their size, kept here
    // rather than read through the reference at every value.
    std::size_t pendingAt = 0;
    std::size_t pendingSize = 0;
    char pending[4096] = {};
};

Load& LoadOf(void* userData)
{
    return *static_cast<Load*>(static_cast<xmlParserCtxtPtr>(userData)->_private);
}

// Keeps the exception being handled, to be raised again once the parser
// has returned, for the load to fail with its cause; stops the parse. Out
// of line, so that no callback keeps room on its stack for the exception.
[[gnu::noinline]] void Stop(Load& load) noexcept
{
    if (!load.failure) load.failure = std::current_exception();
    xmlStopParser(load.ctxt);
}

// A callback runs inside the C parser: nothing may be thrown through it.
// What fails (memory, for one) stops the parse, and the load fails.
template <class Body>
void Guarded(void* userData, Body body)
{
    Load& load = LoadOf(userData);
    try {
        body(load);
    } catch (...) {
        Stop(load);
    }
}

// Called once the XML declaration, which gives no callback of its own, is
// read: the document element starts after it.
void StartDocument(void* userData) { LoadOf(userData).Passed(); }

// Called when the parser meets <!DOCTYPE ...>, before any declaration in it
// is read: stopping here keeps entity declarations from ever being expanded.
void RefuseDocumentType(void* userData, const xmlChar*, const xmlChar*, const xmlChar*)
{
    Load& load = LoadOf(userData);
    load.documentType = true;
    xmlStopParser(load.ctxt);
}

// The start tag's callback comes before its closing "/>" or ">" is read.
void PassTagEnd(Load& load)
{
    if (!load.positions) return;
    load.Passed();
    const std::size_t at = load.lastEnd;
    const char* const bytes = load.content.data();
    if (at + 1 < load.content.size() && bytes[at] == '/' && bytes[at + 1] == '>') load.lastEnd += 2;
    else if (at < load.content.size() && bytes[at] == '>') load.lastEnd += 1;
}

// The start tags other than the rows' are out of line, as LookUpName is.
[[gnu::noinline]] void StartDocumentElement(Load& load, int attributeCount, const xmlChar** attributes)
{
    if (load.reading.documentElement != nullptr) {
        const Position at = load.Place(NodeKind::Element);
        load.reading.documentElement(load.reading.context, at.line, at.column);
    }
    // Compared as given: a value that holds "&#38;" decodes to one with '&',
    // which "preserve" is not; and no string is made in a callback that runs
    // for every element.
    for (int i = 0; i < attributeCount; ++i) {
        const xmlChar* const* a = attributes + 5 * i;
        if (View(a[1]) == "xml" && View(a[0]) == "space") {
            load.preserveSpace =
                std::string_view(reinterpret_cast<const char*>(a[3]), static_cast<std::size_t>(a[4] - a[3])) ==
                "preserve";
        }
    }
}

// An element child of a row.
[[gnu::noinline]] void StartNested(Load& load)
{
    if (load.reading.nested == nullptr) return;
    const Position at = load.positions ? load.Place(NodeKind::Element) : Position{};
    load.reading.nested(load.reading.context, at.line, at.column);
}

// Copies a value of length bytes, without a call where it is short, as
// nearly all are: the copies of a fixed size overlap, and none reads or
// writes outside the value. Versions, of one byte, are tested for first.
[[gnu::always_inline]] inline void CopyValue(char* to, const xmlChar* from, std::size_t length)
{
    const auto copy = [&]<std::size_t size>(std::size_t at) { std::memcpy(to + at, from + at, size); };
    if (length < 4) {
        if (length == 0) return;
        copy.operator()<1>(0);
        copy.operator()<1>(length / 2);
        copy.operator()<1>(length - 1);
    } else if (length < 16) {
        if (length < 8) {
            copy.operator()<4>(0);
            copy.operator()<4>(length - 4);
        } else {
            copy.operator()<8>(0);
            copy.operator()<8>(length - 8);
        }
    } else if (length <= 32) {
        copy.operator()<16>(0);
        copy.operator()<16>(length - 16);
    } else if (length <= 64) {
        copy.operator()<16>(0);
        copy.operator()<16>(16);
        copy.operator()<16>(length - 32);
        copy.operator()<16>(length - 16);
    } else {
        std::memcpy(to, from, length);
    }
}

// Hands over an element row with its count attributes, their names stored
// and their values appended; in a loop that runs for every attribute of the
// file. Where kPlain, the values are plain, as for load's plainRows. What
// it reads of load is held in locals: a byte written to pending might be
// any of load's members, as far as the compiler knows.
template <bool kPlain>
[[gnu::always_inline]] inline void AddElementRow(Load& load, std::size_t count, const xmlChar** attributes)
{
    std::size_t pendingAt = load.pendingAt;
    std::size_t size = load.pendingSize;
    std::uint32_t carried = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const xmlChar* const* a = attributes + 5 * i;
        const Load::StoredName& name = load.StoreName(i, a[0], a[1]);
        const xmlChar* const value = a[3];
        const auto length = static_cast<std::size_t>(a[4] - value);
        TextSpan span{pendingAt + size, length};
        if (kPlain && length <= sizeof(load.pending) - size) {
            CopyValue(load.pending + size, value, length);
            size += length;
        } else {
            load.pendingSize = size;
            span = load.StoreValue(value, a[4]);
            pendingAt = load.pendingAt;
            size = load.pendingSize;
        }
        load.rowAttributes[i] = {name.name, span};
        // The values of names not asked go past those handed over.
        load.found[name.slot] = span;
        carried |= 1U << name.slot;
    }
    load.pendingSize = size;
    RowRead& row = load.elementRow;
    const std::uint32_t asked = load.askedBits;
    row.carried = (carried & asked) == asked ? asked : load.CompleteFound(carried);
    row.attributes = std::span<const AttributeRead>(load.rowAttributes, count);
    load.reading.row(load.reading.context, row);
}

// The start tag of anything but a row of a load that skips positions, and
// any start tag that breaks a limit.
[[gnu::noinline]] void StartOtherElement(Load& load, int namespaceCount, int attributeCount,
                                         const xmlChar** attributes)
{
    // The scan before the parse refuses these already; should it ever
    // miss one, the parse stops here all the same.
    if (load.depth > kMaxDepth) return load.Refuse("elements nested too deeply");
    if (attributeCount + namespaceCount > kMaxAttributes) return load.Refuse("an element with too many attributes");
    if (load.depth == 1) return StartDocumentElement(load, attributeCount, attributes);
    if (load.depth == 3) return StartNested(load);
    if (load.depth != 2) return;
    load.EndText();
    const Position at = load.positions ? load.Place(NodeKind::Element) : Position{};
    load.elementRow.line = at.line;
    load.elementRow.column = at.column;
    AddElementRow<false>(load, static_cast<std::size_t>(attributeCount), attributes);
}

// Five entries for each attribute: local name, prefix, URI, value, end of
// value.
void StartElement(void* userData, const xmlChar*, const xmlChar*, const xmlChar*, int namespaceCount,
                  const xmlChar**, int attributeCount, int, const xmlChar** attributes)
{
    Guarded(userData, [&](Load& load) {
        // Nearly every element is a row after blank text, with plain values,
        // in a load that skips positions.
        if (++load.depth == 2 && attributeCount + namespaceCount <= kMaxAttributes && !load.textRow &&
            load.plainRows) {
            return AddElementRow<true>(load, static_cast<std::size_t>(attributeCount), attributes);
        }
        StartOtherElement(load, namespaceCount, attributeCount, attributes);
        PassTagEnd(load);
    });
}

// Only the document element's end can add a row, and so fail.
[[gnu::noinline]] void EndDocumentElement(void* userData)
{
    Guarded(userData, [&](Load& load) {
        load.EndText();
        load.documentElementClosed = true;
    });
}

void EndElement(void* userData, const xmlChar*, const xmlChar*, const xmlChar*)
{
    Load& load = LoadOf(userData);
    if (--load.depth == 0) EndDocumentElement(userData);
    load.Passed();
}

// EndElement for a load that skips positions, as nearly every load does.
void EndElementUnplaced(void* userData, const xmlChar*, const xmlChar*, const xmlChar*)
{
    if (--LoadOf(userData).depth == 0) EndDocumentElement(userData);
}

// Text is noted here, and goes in as a row once it ends (EndText).
void Characters(void* userData, const xmlChar* text, int length)
{
    Load& load = LoadOf(userData);
    if (load.depth != 1 || load.textRow) return;
    if (load.preserveSpace) {
        load.textRow = true;
        return;
    }
    // XML's blanks, looked up: a byte is tested with one comparison.
    static constexpr std::array<bool, 256> kBlanks = [] {
        std::array<bool, 256> blanks{};
        for (std::size_t c = 0; c < blanks.size(); ++c) blanks[c] = IsBlank(static_cast<char>(c));
        return blanks;
    }();
    for (const xmlChar* const end = text + length; text != end; ++text) {
        if (!kBlanks[*text]) {
            load.textRow = true;
            return;
        }
    }
}

// Each CDATA section, comment and processing instruction among the rows is
// a row of its own, as written: a section beside another or beside text is
// not merged into it.
template <NodeKind kind>
void AddRowOfKind(void* userData)
{
    Guarded(userData, [&](Load& load) {
        if (load.depth == 1) load.AddRow(kind);
    });
    LoadOf(userData).Passed();
}

void CDataBlock(void* userData, const xmlChar*, int) { AddRowOfKind<NodeKind::CData>(userData); }
void Comment(void* userData, const xmlChar*) { AddRowOfKind<NodeKind::Comment>(userData); }
void ProcessingInstruction(void* userData, const xmlChar*, const xmlChar*)
{
    AddRowOfKind<NodeKind::ProcessingInstruction>(userData);
}

// Gives the parser the next length bytes or fewer of what is unread, never
// ending a piece just before a character of more than one byte. libxml2
// 2.9.14, standing at the end of what it has read where a piece ends, reads
// more and then takes the next character's first byte for a character of
// its own: in a long name, its next byte is then no UTF-8 and the file is
// refused. A piece that ends inside a character, or before an ASCII one,
// it reads whole (the text is UTF-8: a byte from 0xC0 begins a character of
// two bytes or more). Nor does one end between the "?" and ">" that close a
// processing instruction: there libxml2 looks past the "?" without reading
// more, and finds no end.
// What the parser has not yet read, and where the text may be given back
// behind it.
struct Unread {
    std::string_view rest;
    char* discardFrom = nullptr;  // null where the text is not the load's to give back
};

// Pages are given back once this much has been read past them: a call for
// every piece would cost more than the pages.
constexpr std::size_t kDiscardEvery = 64 * 1024;

int ReadPiece(void* unread, char* buffer, int length)
{
    Unread& state = *static_cast<Unread*>(unread);
    std::string_view& rest = state.rest;
    std::size_t size = std::min(rest.size(), static_cast<std::size_t>(std::max(length, 0)));
    if (size > 1 && size < rest.size() &&
        (static_cast<unsigned char>(rest[size]) >= 0xC0 || (rest[size] == '>' && rest[size - 1] == '?'))) {
        --size;
    }
    std::memcpy(buffer, rest.data(), size);
    rest.remove_prefix(size);
    // The parser holds its own copy of what it has read.
    if (state.discardFrom != nullptr && static_cast<std::size_t>(rest.data() - state.discardFrom) >= kDiscardEvery) {
        char* const read = const_cast<char*>(rest.data());
        DiscardBytes(state.discardFrom, read);
        state.discardFrom = read;
    }
    return static_cast<int>(size);
}

xmlSAXHandler Callbacks(Positions positions)
{
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startDocument = StartDocument;
    sax.internalSubset = RefuseDocumentType;
    sax.startElementNs = StartElement;
    sax.endElementNs = positions == Positions::Keep ? EndElement : EndElementUnplaced;
    sax.characters = Characters;
    sax.ignorableWhitespace = Characters;
    sax.cdataBlock = CDataBlock;
    sax.comment = Comment;
    sax.processingInstruction = ProcessingInstruction;
    sax.serror = StopAtError;
    return sax;
}

// Puts values back as they were, unless the load succeeded.
class RestoreValues {
public:
    explicit RestoreValues(AnsiString& values) : values_(values), size_(values.size()) {}
    ~RestoreValues()
    {
        if (!kept_) values_.resize(size_);
    }
    RestoreValues(const RestoreValues&) = delete;
    RestoreValues& operator=(const RestoreValues&) = delete;

    void Keep() { kept_ = true; }

private:
    AnsiString& values_;
    std::size_t size_;
    bool kept_ = false;
};

}  // namespace

bool ParseScanned(const DecodedText& decoded, AnsiString& values, const RowReading& reading, LoadStatus* status,
                  Positions positions, std::size_t rows, bool discardRead)
{
    if (reading.row == nullptr || reading.names.size() > kMaxNamesAsked) {
        throw std::invalid_argument("a reading of rows without a row's handler, or with too many names asked");
    }
    const auto failed = [status](LoadError error) {
        Fail(status, error);
        return false;
    };
    const AllocationWatch allocations;
    xmlInitParser();
    // Its handler records an error in it while the parse runs.
    QuietErrors quiet;
    const std::string_view content = decoded.text();
    Utf8ToCodePage toCodePage(HostCodePage());
    NameTable ownNames;
    NameTable& names = reading.keptNames != nullptr ? *reading.keptNames : ownNames;
    RestoreValues restore(values);
    // Room for the rows that the scan counted, so that they are not copied
    // at every doubling; text rows, which it does not count, are at most as
    // many and one more.
    if (reading.room != nullptr) reading.room(reading.context, rows, content.size());
    // The values take at most about the file's text (decoding '&' and
    // converting to the host's code page shorten them, or nearly always do):
    // room for that once, rather than a copy of them at every doubling, which
    // for a moment holds them twice. The room that they do not fill is never
    // touched, and so takes no memory of the system's.
    values.reserve(values.size() + content.size());
    // The parser reads content a piece at a time, as it needs it, rather
    // than from a copy of the whole. No tree is built, so there is no
    // document to free.
    const std::unique_ptr<xmlParserCtxt, ParserContextDeleter> ctxt(xmlNewParserCtxt());
    // Each of libxml2's objects fails to be made only for want of memory.
    if (!ctxt || ctxt->sax == nullptr) return failed(LoadError::OutOfMemory);
    *ctxt->sax = Callbacks(positions);
    // (libxml2's own xmlCreateIOParserCtxt leaks the buffer when it runs
    // out of memory.)
    // The text's memory is the load's own where discardRead: a const view of
    // it is all that the decoding gives.
    Unread unread{content, discardRead && positions == Positions::Skip ? const_cast<char*>(content.data()) : nullptr};
    xmlParserInputBufferPtr buffer = xmlParserInputBufferCreateIO(ReadPiece, nullptr, &unread, XML_CHAR_ENCODING_UTF8);
    if (buffer == nullptr) return failed(LoadError::OutOfMemory);
    const xmlParserInputPtr input = xmlNewIOInputStream(ctxt.get(), buffer, XML_CHAR_ENCODING_UTF8);
    if (input == nullptr) {
        xmlFreeParserInputBuffer(buffer);
        return failed(LoadError::OutOfMemory);
    }
    // The context owns the input from here; a push that fails frees it.
    if (inputPush(ctxt.get(), input) < 0) return failed(LoadError::OutOfMemory);
    Load load{ctxt.get(), reading, names, values, toCodePage, content};
    load.positions = positions == Positions::Keep;
    // Only counting lines needs to know of carriage returns.
    load.carriageReturns = load.positions && std::memchr(content.data(), '\r', content.size()) != nullptr;
    // Most files hold no '&': one search of the whole spares one for each value.
    load.ampersands = std::memchr(content.data(), '&', content.size()) != nullptr;
    // Without a reference, each value is the content's own bytes, blanks
    // aside, which become spaces.
    load.plainRows = !load.ampersands && !load.positions && toCodePage.PassesUnchanged(content);
    load.pendingAt = values.size();
    const std::size_t asked = reading.names.size();
    load.askedBits = (1U << asked) - 1;
    const std::string_view* const askings = reading.names.data();
    for (std::size_t k = 0; k < asked; ++k) {
        load.firstAsking[k] = static_cast<std::uint32_t>(std::find(askings, askings + k, askings[k]) - askings);
    }
    load.elementRow.found = std::span<const TextSpan>(load.found, asked);
    load.otherRow.found = std::span<const TextSpan>(Load::kNoneFound, asked);
    ctxt->_private = &load;
    xmlCtxtUseOptions(ctxt.get(), kParseOptions);
    xmlParseDocument(ctxt.get());
    if (load.failure) std::rethrow_exception(load.failure);
    // Where an allocation failed, whatever the parser made of it (a halt, a
    // name it could not store and so calls invalid) is no fault of the
    // file's, and what it gave may be incomplete.
    if (allocations.failed()) return failed(LoadError::OutOfMemory);
    if (load.documentType) return failed(LoadError::DocumentType);
    // A prefix that no declaration binds, or two attributes of one expanded
    // name, break the namespaces rule: such a file is refused.
    if (quiet.failed() && load.refusal == nullptr) load.refusal = "bytes that are not text in the file's encoding";
    if (ctxt->wellFormed == 0 || ctxt->nsWellFormed == 0 || load.refusal != nullptr || !load.documentElementClosed) {
        if (status != nullptr) {
            const xmlError& last = ctxt->lastError;
            if (load.refusal != nullptr) {
                DescribeParseError(*status, load.refusalLine, 0, load.refusal);
            } else {
                DescribeParseError(*status, last.line, last.int2, last.message != nullptr ? last.message : "");
            }
        }
        return failed(LoadError::NotWellFormed);
    }
    load.FlushValues();
    restore.Keep();
    return true;
}

void ReleaseParser() noexcept { xmlCleanupParser(); }

}  // namespace xml
