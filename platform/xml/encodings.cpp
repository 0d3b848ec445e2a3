// The table of encodings and the decoding at the door. Windows is the
// reference: each name is read through the code page that the platform's own
// XML reader reads it through, and on Linux through the iconv converter of
// that code page, so that a file gives one text on both.
#include "Encodings.h"

#include "runtime/Kernels.h"
#include "runtime/Runtime.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>

namespace xml {

namespace {

using namespace std::string_view_literals;

constexpr std::array kUtf8{"csUTF8"sv};
constexpr std::array kAscii{"iso-ir-6"sv, "ANSI_X3.4-1968"sv, "ANSI_X3.4-1986"sv, "ISO646-US"sv, "us"sv,
                            "IBM367"sv,   "cp367"sv,          "csASCII"sv};
constexpr std::array kLatin1{"iso-ir-100"sv, "ISO_8859-1"sv, "latin1"sv,     "l1"sv,
                             "IBM819"sv,     "CP819"sv,      "csISOLatin1"sv};
constexpr std::array kLatin2{"iso-ir-101"sv, "ISO_8859-2"sv, "latin2"sv, "l2"sv, "csISOLatin2"sv};
constexpr std::array kLatin3{"iso-ir-109"sv, "ISO_8859-3"sv, "latin3"sv, "l3"sv, "csISOLatin3"sv};
constexpr std::array kLatin4{"iso-ir-110"sv, "ISO_8859-4"sv, "latin4"sv, "l4"sv, "csISOLatin4"sv};
constexpr std::array kCyrillic{"iso-ir-144"sv, "ISO_8859-5"sv, "cyrillic"sv, "csISOLatinCyrillic"sv};
constexpr std::array kArabic{"iso-ir-127"sv, "ISO_8859-6"sv, "ECMA-114"sv,        "ASMO-708"sv,
                             "arabic"sv,     "csISOLatinArabic"sv};
constexpr std::array kGreek{"iso-ir-126"sv, "ISO_8859-7"sv, "ELOT_928"sv, "ECMA-118"sv,
                            "greek"sv,      "greek8"sv,     "csISOLatinGreek"sv};
constexpr std::array kHebrew{"iso-ir-138"sv, "ISO_8859-8"sv, "hebrew"sv, "csISOLatinHebrew"sv};
constexpr std::array kLatin5{"iso-ir-148"sv, "ISO_8859-9"sv, "latin5"sv, "l5"sv, "csISOLatin5"sv};
constexpr std::array kLatin7{"csISO885913"sv};
constexpr std::array kLatin9{"ISO_8859-15"sv, "Latin-9"sv, "csISO885915"sv};
constexpr std::array k874{"cswindows874"sv};
constexpr std::array k1250{"cswindows1250"sv};
constexpr std::array k1251{"cswindows1251"sv};
constexpr std::array k1252{"cswindows1252"sv};
constexpr std::array k1253{"cswindows1253"sv};
constexpr std::array k1254{"cswindows1254"sv};
constexpr std::array k1255{"cswindows1255"sv};
constexpr std::array k1256{"cswindows1256"sv};
constexpr std::array k1257{"cswindows1257"sv};
constexpr std::array k1258{"cswindows1258"sv};
constexpr std::array kKoi8R{"csKOI8R"sv};
constexpr std::array kKoi8U{"csKOI8U"sv};
constexpr std::array kGbk{"CP936"sv, "MS936"sv, "windows-936"sv, "csGBK"sv};
constexpr std::array kGb2312{"csGB2312"sv};
constexpr std::array kGb18030{"csGB18030"sv};
constexpr std::array kBig5{"csBig5"sv};
constexpr std::array kEucKr{"csEUCKR"sv};
constexpr std::array kShiftJis{"MS_Kanji"sv, "csShiftJIS"sv};
constexpr std::array kEucJp{"Extended_UNIX_Code_Packed_Format_for_Japanese"sv, "csEUCPkdFmtJapanese"sv};
constexpr std::array kUtf16{"csUTF16"sv};
constexpr std::array kUtf16Le{"csUTF16LE"sv};
constexpr std::array kUtf16Be{"csUTF16BE"sv};

// The ISO 8859 encodings' aliases that hold ':' (ISO_8859-1:1987 and the
// like, ISO_646.irv:1991) are left out: XML's encoding names cannot hold
// one, so no well-formed file names them.
//
// GB2312 and EUC-KR are read through the wider code pages 936 and 949, as
// the platform's reader reads them; EUC-JP through 20932.
constexpr std::array kEncodings{
    Encoding{"UTF-8", kUtf8, Form::Utf8, 65001, "UTF-8"},
    Encoding{"UTF-16", kUtf16, Form::Utf16Le, 1200, "UTF-16"},
    Encoding{"UTF-16LE", kUtf16Le, Form::Utf16Le, 1200, "UTF-16LE"},
    Encoding{"UTF-16BE", kUtf16Be, Form::Utf16Be, 1201, "UTF-16BE"},
    Encoding{"US-ASCII", kAscii, Form::Ascii, 20127, "US-ASCII"},
    Encoding{"ISO-8859-1", kLatin1, Form::SingleByte, 28591, "ISO-8859-1", true},
    Encoding{"ISO-8859-2", kLatin2, Form::SingleByte, 28592, "ISO-8859-2", true},
    Encoding{"ISO-8859-3", kLatin3, Form::SingleByte, 28593, "ISO-8859-3", true},
    Encoding{"ISO-8859-4", kLatin4, Form::SingleByte, 28594, "ISO-8859-4", true},
    Encoding{"ISO-8859-5", kCyrillic, Form::SingleByte, 28595, "ISO-8859-5", true},
    Encoding{"ISO-8859-6", kArabic, Form::SingleByte, 28596, "ISO-8859-6", true},
    Encoding{"ISO-8859-7", kGreek, Form::SingleByte, 28597, "ISO-8859-7", true},
    Encoding{"ISO-8859-8", kHebrew, Form::SingleByte, 28598, "ISO-8859-8", true},
    Encoding{"ISO-8859-9", kLatin5, Form::SingleByte, 28599, "ISO-8859-9", true},
    Encoding{"ISO-8859-13", kLatin7, Form::SingleByte, 28603, "ISO-8859-13", true},
    Encoding{"ISO-8859-15", kLatin9, Form::SingleByte, 28605, "ISO-8859-15", true},
    Encoding{"windows-874", k874, Form::SingleByte, 874, "CP874"},
    Encoding{"windows-1250", k1250, Form::SingleByte, 1250, "CP1250"},
    Encoding{"windows-1251", k1251, Form::SingleByte, 1251, "CP1251"},
    Encoding{"windows-1252", k1252, Form::SingleByte, 1252, "CP1252"},
    Encoding{"windows-1253", k1253, Form::SingleByte, 1253, "CP1253"},
    Encoding{"windows-1254", k1254, Form::SingleByte, 1254, "CP1254"},
    Encoding{"windows-1255", k1255, Form::SingleByte, 1255, "CP1255"},
    Encoding{"windows-1256", k1256, Form::SingleByte, 1256, "CP1256"},
    Encoding{"windows-1257", k1257, Form::SingleByte, 1257, "CP1257"},
    Encoding{"windows-1258", k1258, Form::SingleByte, 1258, "CP1258"},
    Encoding{"KOI8-R", kKoi8R, Form::SingleByte, 20866, "KOI8-R"},
    Encoding{"KOI8-U", kKoi8U, Form::SingleByte, 21866, "KOI8-U"},
    Encoding{"GBK", kGbk, Form::MultiByte, 936, "CP936"},
    Encoding{"GB2312", kGb2312, Form::MultiByte, 936, "CP936"},
    Encoding{"GB18030", kGb18030, Form::MultiByte, 54936, "GB18030"},
    Encoding{"Big5", kBig5, Form::MultiByte, 950, "CP950"},
    Encoding{"EUC-KR", kEucKr, Form::MultiByte, 949, "CP949"},
    Encoding{"Shift_JIS", kShiftJis, Form::MultiByte, 932, "CP932"},
    Encoding{"EUC-JP", kEucJp, Form::MultiByte, 20932, "EUC-JP"},
};

// The encoding of that name, found in the table as it is built: a name that
// it does not hold stops the build.
consteval const Encoding& Named(std::string_view name)
{
    for (const Encoding& encoding : kEncodings) {
        if (encoding.name == name) return encoding;
    }
    throw "no encoding of that name";
}

constexpr const Encoding& kUtf8Encoding = Named("UTF-8");
constexpr const Encoding& kUtf16Encoding = Named("UTF-16");
constexpr const Encoding& kUtf16LeEncoding = Named("UTF-16LE");
constexpr const Encoding& kUtf16BeEncoding = Named("UTF-16BE");

// Names the table's entry, not the alias that the file used: a file declared as latin1 is refused
// as "bytes that are not text in ISO-8859-1".
Refusal Undecodable(const Encoding& encoding)
{
    return Refusal{Rule::Undecodable, "bytes that are not text in " + std::string(encoding.name)};
}

// True for three entries: UTF-16 itself carries the form Utf16Le, beside UTF-16LE and UTF-16BE.
bool IsUtf16(const Encoding& encoding) { return encoding.form == Form::Utf16Le || encoding.form == Form::Utf16Be; }

// Whether s is UTF-8 throughout (ascii: ASCII throughout). The ASCII found
// many bytes at a time (Kernels.h), as most of a file is: this reads every
// byte of every file.
bool IsUtf8(std::string_view s, bool ascii)
{
    static const FindNonAsciiFunction findNonAscii = Kernels().findNonAscii;
    const char* const data = s.data();
    const std::size_t size = s.size();
    std::size_t i = 0;
    while ((i = static_cast<std::size_t>(findNonAscii(data + i, data + size) - data)) < size) {
        const std::size_t length = ascii ? 0 : Utf8CharacterLength(s.substr(i));
        if (length == 0) return false;
        i += length;
    }
    return true;
}

void AppendUtf8(std::string& out, char32_t c)
{
    // Four bytes hold the longest UTF-8 character. WriteUtf8 fills them before append runs, since
    // it is called to give append its length.
    char bytes[4];
    out.append(bytes, WriteUtf8(bytes, c));
}

// UTF-16 in the byte order given as UTF-8; false for a lone surrogate or a
// byte left over.
bool Utf16ToUtf8(std::string_view bytes, bool bigEndian, std::string& out)
{
    if (bytes.size() % 2 != 0) return false;
    // Counts in units, not bytes. The casts to unsigned char keep bytes from 0x80 up from being
    // sign-extended. The bytes 3C 00 give 0x003C in little-endian order and 0x3C00 in big-endian.
    const auto unit = [&](std::size_t i) -> char32_t {
        const char32_t a = static_cast<unsigned char>(bytes[2 * i]), b = static_cast<unsigned char>(bytes[2 * i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    const std::size_t units = bytes.size() / 2;
    // Half as much again is the most the text can grow: a two-byte unit becomes at most three
    // bytes, and a surrogate pair of four bytes stays at four.
    out.reserve(out.size() + bytes.size() + bytes.size() / 2);
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t c = unit(i);
        // A pair is consumed whole below, so a low surrogate met here has no high one before it.
        if (IsLowSurrogate(c)) return false;
        if (!IsHighSurrogate(c)) {
            AppendUtf8(out, c);
            continue;
        }
        // The test for the last unit comes first, as unit(i + 1) would otherwise read past the
        // end.
        if (i + 1 == units || !IsLowSurrogate(unit(i + 1))) return false;
        // The increment steps over the low surrogate. For D83D DE00 this is 0x10000 + 0xF400 +
        // 0x200, which is U+1F600.
        AppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (unit(++i) - 0xDC00));
    }
    return true;
}

// Whether name is one that an XML declaration can give: a letter, then
// letters, digits, '.', '_' and '-'.
bool IsEncodingName(std::string_view name)
{
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (name.empty() || !letter(name[0])) return false;
    return std::all_of(name.begin() + 1, name.end(), [&](char c) {
        return letter(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    });
}

// Where the declared name stands in text, and what the declaration names.
struct Declaration {
    const Encoding* encoding = nullptr;  // null where none is named
    // Byte offsets into the text given to ReadDeclaration, covering the name without its quotes;
    // both 0 where none is named.
    std::size_t at = 0, size = 0;
};

std::variant<Declaration, Refusal> ReadDeclaration(std::string_view text)
{
    const auto declared = DeclaredEncoding(text);
    if (!declared) return Refuse(Rule::Markup, "a malformed XML declaration");
    if (declared->empty()) return Declaration{};
    if (!IsEncodingName(*declared)) {
        return Refuse(Rule::Markup, "an encoding name that XML does not allow: " + std::string(*declared));
    }
    const Encoding* encoding = FindEncoding(*declared);
    if (encoding == nullptr) {
        return Refuse(Rule::UnknownEncoding, "an encoding that is not read: " + std::string(*declared));
    }
    return Declaration{encoding, static_cast<std::size_t>(declared->data() - text.data()), declared->size()};
}

// The declaration must have been read from the text that decoded gives, since its offsets are
// stored as places in that text.
std::variant<DecodedText, Refusal> Decoded(DecodedText decoded, const Declaration& declaration)
{
    decoded.declaredAt = declaration.at;
    decoded.declaredSize = declaration.size;
    return decoded;
}

// UTF-16 found by its mark (marked) or by "<?": its declaration may name
// UTF-16 or this byte order, nothing else.
std::variant<DecodedText, Refusal> DecodeUtf16(std::string_view bytes, const Encoding& found, bool marked)
{
    DecodedText decoded;
    decoded.encoding = &found;
    decoded.converted = true;
    if (!Utf16ToUtf8(bytes, found.form == Form::Utf16Be, decoded.storage)) return Undecodable(found);
    const auto declaration = ReadDeclaration(decoded.text());
    if (const auto* refusal = std::get_if<Refusal>(&declaration)) return *refusal;
    const Declaration& declared = std::get<Declaration>(declaration);
    if (declared.encoding != nullptr && declared.encoding != &found && declared.encoding != &kUtf16Encoding) {
        std::string reason(found.name);
        reason.append(" text declared as ").append(declared.encoding->name);
        return Refuse(marked ? Rule::MarkContradicts : Rule::Utf16Mismatch, std::move(reason));
    }
    return Decoded(std::move(decoded), declared);
}

// Whether utf8 holds a C1 control (U+0080 to U+009F, C2 80 to C2 9F) or a
// character of the private use area (U+E000 to U+F8FF, EE 80 80 to EF A3 BF).
bool HoldsUndefined(std::string_view utf8, bool controls)
{
    // Goes byte by byte rather than by character, which relies on utf8 being well formed:
    // continuation bytes lie between 80 and BF, so the test below skips them along with ASCII.
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0xC2) continue;
        const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0u;
        // C2 85 (U+0085) counts unless controls are allowed, while C2 A0, the no-break space,
        // passes.
        if (lead == 0xC2 && next <= 0x9F && !controls) return true;
        // Lead byte EE covers U+E000 to U+EFFF, and EF with a second byte up to A3 covers U+F000
        // to U+F8FF. EF A4 80, which is U+F900, passes.
        if (lead == 0xEE || (lead == 0xEF && next <= 0xA3)) return true;
    }
    return false;
}

// What each byte of a single-byte encoding is alone: its character in
// UTF-8, or none (size 0).
struct ByteTable {
    std::array<std::array<char, 4>, 256> text{};
    std::array<std::uint8_t, 256> size{};
};

// The table of a single-byte encoding, from the platform's converter one
// byte at a time, so that no byte joins the one after it. A converter that
// fails throws, and no table is kept: a later load tries again.
std::unique_ptr<const ByteTable> MakeByteTable(const Encoding& encoding)
{
    auto table = std::make_unique<ByteTable>();
    std::string utf8;
    for (unsigned byte = 0; byte < 256; ++byte) {
        utf8.clear();
        const Conversion conversion = ConvertToUtf8(std::string(1, static_cast<char>(byte)), encoding, utf8);
        // A byte of a single-byte code page is one character of the Basic
        // Multilingual Plane, three bytes of UTF-8 at most; an entry holds four.
        if (conversion == Conversion::NotText || utf8.empty() || utf8.size() > 4 ||
            HoldsUndefined(utf8, encoding.controls)) {
            continue;
        }
        std::memcpy(table->text[byte].data(), utf8.data(), utf8.size());
        table->size[byte] = static_cast<std::uint8_t>(utf8.size());
    }
    return table;
}

// Each single-byte encoding's table, made when first read and kept for the
// process; loads on several threads may read and make them at once.
const ByteTable* TableOf(const Encoding& encoding)
{
    static std::array<std::atomic<const ByteTable*>, std::size(kEncodings)> tables{};
    static std::array<std::unique_ptr<const ByteTable>, std::size(kEncodings)> owned;
    static std::mutex making;
    const auto index = static_cast<std::size_t>(&encoding - kEncodings.data());
    if (const ByteTable* table = tables[index].load(std::memory_order_acquire)) return table;
    const std::lock_guard lock(making);
    if (owned[index] == nullptr) owned[index] = MakeByteTable(encoding);
    tables[index].store(owned[index].get(), std::memory_order_release);
    return owned[index].get();
}

// Bytes through the table: the size of their text first, so that it is
// made in one piece, however much it grows.
bool DecodeByTable(std::string_view bytes, const ByteTable& table, std::string& utf8)
{
    std::size_t size = 0;
    for (const char c : bytes) {
        const std::uint8_t length = table.size[static_cast<unsigned char>(c)];
        if (length == 0) return false;
        size += length;
    }
    const std::size_t start = utf8.size();
    // Each character is copied whole, four bytes, and the next written over
    // what it had beyond its own: room for the last one's three more.
    utf8.resize(start + size + 3);
    char* out = utf8.data() + start;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        std::memcpy(out, table.text[byte].data(), 4);
        out += table.size[byte];
    }
    utf8.resize(start + size);
    return true;
}

}  // namespace

bool DecodeBytes(std::string_view bytes, const Encoding& encoding, std::string& utf8)
{
    if (encoding.form == Form::SingleByte) {
        const ByteTable* table = TableOf(encoding);
        return table != nullptr && DecodeByTable(bytes, *table, utf8);
    }
    const std::size_t start = utf8.size();
    if (ConvertToUtf8(bytes, encoding, utf8) != Conversion::Text) return false;
    if (!HoldsUndefined(std::string_view(utf8).substr(start), encoding.controls)) return true;
    utf8.resize(start);
    return false;
}

std::span<const Encoding> Encodings() { return kEncodings; }

// Null when no entry has the name. The pointer leads into the constant table, so it stays valid
// for the whole program and may be compared by address.
const Encoding* FindEncoding(std::string_view name)
{
    for (const Encoding& encoding : kEncodings) {
        if (SameTextAscii(encoding.name, name)) return &encoding;
        for (const std::string_view alias : encoding.aliases) {
            if (SameTextAscii(alias, name)) return &encoding;
        }
    }
    return nullptr;
}

// Three outcomes: nullopt for a malformed declaration, an empty view where no encoding is named,
// and otherwise the name as a view into text, which must outlive it.
std::optional<std::string_view> DeclaredEncoding(std::string_view text)
{
    // The size is tested before text[5] is read. The blank is required so that <?xml-stylesheet is
    // not taken for a declaration.
    if (!text.starts_with("<?xml") || text.size() < 6 || !IsBlank(text[5])) return std::string_view();
    std::string_view encoding;
    // Starts on the blank just checked, so the first round finds its separator.
    std::size_t i = 5;
    for (;;) {
        const std::size_t blanks = i;
        while (i < text.size() && IsBlank(text[i])) ++i;
        if (text.substr(i).starts_with("?>")) return encoding;
        // No blank was passed, so two attributes run together, as in
        // version="1.0"encoding="UTF-8", or the text has ended.
        if (i == blanks) return std::nullopt;
        const std::size_t name = i;
        while (i < text.size() && ((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= 'A' && text[i] <= 'Z'))) ++i;
        const std::string_view key = text.substr(name, i - name);
        while (i < text.size() && IsBlank(text[i])) ++i;
        // An empty key also catches a declaration that breaks off after a blank.
        if (key.empty() || i >= text.size() || text[i] != '=') return std::nullopt;
        ++i;
        while (i < text.size() && IsBlank(text[i])) ++i;
        if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) return std::nullopt;
        // Looks for the same quote that opened the value, so the other kind may stand inside it.
        const std::size_t close = text.find(text[i], i + 1);
        if (close == std::string_view::npos) return std::nullopt;
        if (key == "encoding") encoding = text.substr(i + 1, close - i - 1);
        // Just past the closing quote, where the next round demands a blank or the closing "?>".
        i = close + 1;
    }
}

std::variant<DecodedText, Refusal> Decode(std::string_view file)
{
    // UTF-32, by its byte-order mark or by a '<' that takes four bytes.
    for (const std::string_view start : {"\xFF\xFE\0\0"sv, "\0\0\xFE\xFF"sv, "<\0\0\0"sv, "\0\0\0<"sv, "\0<\0\0"sv,
                                         "\0\0<\0"sv}) {
        if (file.starts_with(start)) return Refuse(Rule::Encoding, "UTF-32");
    }
    if (file.starts_with("\xFF\xFE")) return DecodeUtf16(file.substr(2), kUtf16LeEncoding, true);
    if (file.starts_with("\xFE\xFF")) return DecodeUtf16(file.substr(2), kUtf16BeEncoding, true);
    if (file.starts_with("<\0?\0"sv)) return DecodeUtf16(file, kUtf16LeEncoding, false);
    if (file.starts_with("\0<\0?"sv)) return DecodeUtf16(file, kUtf16BeEncoding, false);

    const bool marked = file.starts_with("\xEF\xBB\xBF");
    if (marked) file.remove_prefix(3);
    if (auto refusal = RefuseNoMarkupFirst(file)) return *std::move(refusal);
    const auto declaration = ReadDeclaration(file);
    if (const auto* refusal = std::get_if<Refusal>(&declaration)) return *refusal;
    const Declaration& declared = std::get<Declaration>(declaration);
    const Encoding& encoding = declared.encoding != nullptr ? *declared.encoding : kUtf8Encoding;
    if (marked && &encoding != &kUtf8Encoding) {
        return Refuse(Rule::MarkContradicts, "UTF-8 text declared as " + std::string(encoding.name));
    }
    if (IsUtf16(encoding)) return Refuse(Rule::Utf16Mismatch, "byte text declared as " + std::string(encoding.name));
    DecodedText decoded;
    decoded.encoding = &encoding;
    if (encoding.form != Form::SingleByte && encoding.form != Form::MultiByte) {
        if (!IsUtf8(file, encoding.form == Form::Ascii)) return Undecodable(encoding);
        decoded.file = file;
        return Decoded(std::move(decoded), declared);
    }
    decoded.converted = true;
    if (!DecodeBytes(file, encoding, decoded.storage)) return Undecodable(encoding);
    // The declaration is ASCII, and so the same characters decoded.
    const auto again = ReadDeclaration(decoded.text());
    if (const auto* refusal = std::get_if<Refusal>(&again)) return *refusal;
    return Decoded(std::move(decoded), std::get<Declaration>(again));
}

}  // namespace xml
