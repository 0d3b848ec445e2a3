// What no parser is given: a NUL character, where parsers stop reading
// without a word; an element with more than kMaxAttributes attributes, whose
// duplicate check costs a parser time in the square of their number;
// elements nested deeper than kMaxDepth; and a document type declaration.
//
// The scan follows the markup as XML reads it (comments to "-->", CDATA
// sections to "]]>", processing instructions and the XML declaration to
// "?>", values in either kind of quote), character by character in the
// file's encoding. All it looks for are ASCII characters, so it reads only
// encodings that write ASCII as ASCII and whose other characters it can step
// over whole; a file in any other encoding is refused. Where the markup
// stops being XML in a way that the scan cannot follow, the file is refused
// too: a parser would refuse it anyway.
#include "Prescan.h"

#include "runtime/Runtime.h"

#include <algorithm>
#include <array>

namespace xml {

namespace {

using namespace std::string_view_literals;

constexpr std::size_t npos = std::string_view::npos;

std::optional<Refusal> Refuse(Rule rule, std::string reason) { return Refusal{rule, std::move(reason), {}}; }

// text.find(c, from), by the runtime's byte search.
std::size_t Find(std::string_view text, char c, std::size_t from = 0)
{
    if (from >= text.size()) return npos;
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = begin + text.size();
    const unsigned char* const found = FindByte(begin + from, end, static_cast<unsigned char>(c));
    return found == end ? npos : static_cast<std::size_t>(found - begin);
}

// How a byte encoding's characters other than ASCII are stepped over.
enum class Stepping {
    Single,      // each byte ≥ 0x80 belongs to a character that is no markup: UTF-8, single-byte code pages
    DoubleByte,  // a lead byte 0x81 to 0xFE and one trail byte 0x40 or above
    Gb18030,     // as DoubleByte, or four bytes when the second is a digit
    ShiftJis,    // a lead byte 0x81 to 0x9F or 0xE0 to 0xFC and one trail byte 0x40 or above
    EucJp,       // 0x8E and one byte, 0x8F and two, or 0xA1 to 0xFE and one; trail bytes 0xA1 or above
};

struct ByteEncoding {
    std::string_view name;
    Stepping stepping;
};

// The byte encodings that both platforms' parsers know by these names.
constexpr std::array kByteEncodings{
    ByteEncoding{"UTF-8", Stepping::Single},         ByteEncoding{"US-ASCII", Stepping::Single},
    ByteEncoding{"ISO-8859-1", Stepping::Single},    ByteEncoding{"LATIN1", Stepping::Single},
    ByteEncoding{"ISO-8859-2", Stepping::Single},
    ByteEncoding{"ISO-8859-3", Stepping::Single},    ByteEncoding{"ISO-8859-4", Stepping::Single},
    ByteEncoding{"ISO-8859-5", Stepping::Single},    ByteEncoding{"ISO-8859-6", Stepping::Single},
    ByteEncoding{"ISO-8859-7", Stepping::Single},    ByteEncoding{"ISO-8859-8", Stepping::Single},
    ByteEncoding{"ISO-8859-9", Stepping::Single},    ByteEncoding{"ISO-8859-13", Stepping::Single},
    ByteEncoding{"ISO-8859-15", Stepping::Single},   ByteEncoding{"KOI8-R", Stepping::Single},
    ByteEncoding{"KOI8-U", Stepping::Single},        ByteEncoding{"WINDOWS-874", Stepping::Single},
    ByteEncoding{"WINDOWS-1250", Stepping::Single},  ByteEncoding{"WINDOWS-1251", Stepping::Single},
    ByteEncoding{"WINDOWS-1252", Stepping::Single},  ByteEncoding{"WINDOWS-1253", Stepping::Single},
    ByteEncoding{"WINDOWS-1254", Stepping::Single},  ByteEncoding{"WINDOWS-1255", Stepping::Single},
    ByteEncoding{"WINDOWS-1256", Stepping::Single},  ByteEncoding{"WINDOWS-1257", Stepping::Single},
    ByteEncoding{"WINDOWS-1258", Stepping::Single},  ByteEncoding{"GBK", Stepping::DoubleByte},
    ByteEncoding{"GB2312", Stepping::DoubleByte},    ByteEncoding{"BIG5", Stepping::DoubleByte},
    ByteEncoding{"EUC-KR", Stepping::DoubleByte},    ByteEncoding{"GB18030", Stepping::Gb18030},
    ByteEncoding{"SHIFT_JIS", Stepping::ShiftJis},   ByteEncoding{"EUC-JP", Stepping::EucJp},
};

const ByteEncoding* FindByteEncoding(std::string_view name)
{
    const auto found = std::find_if(kByteEncodings.begin(), kByteEncodings.end(),
                                    [&](const ByteEncoding& e) { return SameTextAscii(e.name, name); });
    return found != kByteEncodings.end() ? &*found : nullptr;
}

bool IsUtf16Name(std::string_view name)
{
    return SameTextAscii(name, "UTF-16") || SameTextAscii(name, "UTF-16LE") ||
           SameTextAscii(name, "UTF-16BE");
}

// The length of the character at s[i] other than ASCII, or 0 where the bytes
// there are no character of the encoding.
std::size_t CharacterLength(Stepping stepping, std::string_view s, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
    const auto isDigit = [&](std::size_t k) { return byte(k) >= '0' && byte(k) <= '9'; };
    const unsigned lead = byte(0);
    switch (stepping) {
    case Stepping::Single: return 1;
    case Stepping::DoubleByte:
        if (lead < 0x81 || lead == 0xFF) return 1;
        return byte(1) >= 0x40 ? 2 : 0;
    case Stepping::Gb18030:
        if (lead < 0x81 || lead == 0xFF) return 1;
        if (isDigit(1)) return byte(2) >= 0x81 && byte(2) <= 0xFE && isDigit(3) ? 4 : 0;
        return byte(1) >= 0x40 ? 2 : 0;
    case Stepping::ShiftJis:
        if ((lead < 0x81 || lead > 0x9F) && (lead < 0xE0 || lead > 0xFC)) return 1;
        return byte(1) >= 0x40 ? 2 : 0;
    case Stepping::EucJp:
        if (lead == 0x8F) return byte(1) >= 0xA1 && byte(2) >= 0xA1 ? 3 : 0;
        if (lead == 0x8E || lead >= 0xA1) return byte(1) >= 0xA1 ? 2 : 0;
        return 1;
    }
    return 0;
}

// The file as the scan reads it: one byte for each character, ASCII as
// itself and every other character as 0x80.
std::optional<std::string> OneBytePerCharacter(std::string_view bytes, Stepping stepping)
{
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            text += bytes[i++];
            continue;
        }
        const std::size_t length = CharacterLength(stepping, bytes, i);
        if (length == 0) return std::nullopt;
        text += '\x80';
        i += length;
    }
    return text;
}

std::string OneBytePerUnit(std::string_view bytes, std::size_t low)
{
    std::string text(bytes.size() / 2, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned unit = static_cast<unsigned char>(bytes[2 * i + low]) |
                              static_cast<unsigned>(static_cast<unsigned char>(bytes[2 * i + 1 - low])) << 8;
        text[i] = unit < 0x80 ? static_cast<char>(unit) : '\x80';
    }
    return text;
}

// The encoding that the XML declaration at the start of text names: empty
// when there is no declaration or it names none, nullopt when the
// declaration is not one that a parser reads.
std::optional<std::string_view> DeclaredEncoding(std::string_view text)
{
    if (!text.starts_with("<?xml") || text.size() < 6 || !IsBlank(text[5])) return std::string_view();
    std::string_view encoding;
    std::size_t i = 5;
    for (;;) {
        const std::size_t blanks = i;
        while (i < text.size() && IsBlank(text[i])) ++i;
        if (text.substr(i).starts_with("?>")) return encoding;
        if (i == blanks) return std::nullopt;
        const std::size_t name = i;
        while (i < text.size() && ((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= 'A' && text[i] <= 'Z'))) ++i;
        const std::string_view key = text.substr(name, i - name);
        while (i < text.size() && IsBlank(text[i])) ++i;
        if (key.empty() || i >= text.size() || text[i] != '=') return std::nullopt;
        ++i;
        while (i < text.size() && IsBlank(text[i])) ++i;
        if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) return std::nullopt;
        const std::size_t close = text.find(text[i], i + 1);
        if (close == npos) return std::nullopt;
        if (key == "encoding") encoding = text.substr(i + 1, close - i - 1);
        i = close + 1;
    }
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

std::optional<Refusal> Prescan(std::string_view file)
{
    // UTF-32, by its byte-order mark or by a '<' that takes four bytes.
    for (const std::string_view start : {"\xFF\xFE\0\0"sv, "\0\0\xFE\xFF"sv, "<\0\0\0"sv, "\0\0\0<"sv, "\0<\0\0"sv,
                                         "\0\0<\0"sv}) {
        if (file.starts_with(start)) return Refuse(Rule::Encoding, "UTF-32");
    }
    // UTF-16 as the parsers detect it: by its byte-order mark, or by the
    // "<?" that a declaration starts with.
    std::size_t low = 2;
    if (file.starts_with("\xFF\xFE") || file.starts_with(std::string_view("<\0?\0", 4))) low = 0;
    if (file.starts_with("\xFE\xFF") || file.starts_with(std::string_view("\0<\0?", 4))) low = 1;
    if (low != 2) {
        if (file.starts_with("\xFF\xFE") || file.starts_with("\xFE\xFF")) file.remove_prefix(2);
        const std::string text = OneBytePerUnit(file, low);
        const auto declared = DeclaredEncoding(text);
        if (!declared) return Refuse(Rule::Markup, "a malformed XML declaration");
        if (!declared->empty() && !IsUtf16Name(*declared)) {
            return Refuse(Rule::Encoding, "UTF-16 text declared as " + std::string(*declared));
        }
        return ScanMarkup(text);
    }

    const bool utf8Mark = file.starts_with("\xEF\xBB\xBF");
    if (utf8Mark) file.remove_prefix(3);
    const auto declared = DeclaredEncoding(file);
    if (!declared) return Refuse(Rule::Markup, "a malformed XML declaration");
    const ByteEncoding* encoding = FindByteEncoding(declared->empty() ? "UTF-8" : *declared);
    if (encoding == nullptr) return Refuse(Rule::Encoding, "an encoding that is not read: " + std::string(*declared));
    if (utf8Mark && encoding->name != "UTF-8") {
        return Refuse(Rule::Encoding, "UTF-8 text declared as " + std::string(*declared));
    }
    if (encoding->stepping == Stepping::Single) return ScanMarkup(file);
    const auto text = OneBytePerCharacter(file, encoding->stepping);
    if (!text) {
        return Refusal{Rule::Undecodable, "bytes that are not text in " + std::string(encoding->name),
                       std::string(encoding->name)};
    }
    return ScanMarkup(*text);
}

}  // namespace xml
