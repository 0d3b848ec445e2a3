// The encodings a portal version file may be written in, one table for
// every platform, and the one decoding of a file into the text that both the
// scan and the parser read.
#pragma once

#include "Prescan.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace xml {

enum class Form : unsigned char {
    Utf8,     // validated, not converted
    Ascii,    // as UTF-8, ASCII only
    Utf16Le,  // decoded here, on every platform alike
    Utf16Be,
    SingleByte,  // one character a byte, through a table that the platform's converter fills
    MultiByte,   // by the platform's converter
};

struct Encoding {
    std::string_view name;                    // IANA's registered name
    std::span<const std::string_view> aliases;  // IANA's aliases that XML can name; no other spelling is read
    Form form;
    unsigned codePage;      // the Windows code page that decodes it
    const char* converter;  // iconv's name of the converter that decodes as that code page does
    bool controls = false;  // bytes 0x80 to 0x9F are the C1 controls, as in the ISO 8859 encodings
};

// Every encoding read, in the order docs/file-format.md lists them.
std::span<const Encoding> Encodings();

// The encoding of that name or one of its aliases, in any letter case; null
// for any other spelling.
const Encoding* FindEncoding(std::string_view name);

// A file as the scan and the parser read it: UTF-8 without a byte-order
// mark, in which the XML declaration, where there is one, still names the
// file's own encoding.
struct DecodedText {
    std::string_view file;  // the file itself, where it is its own text (UTF-8)
    std::string storage;    // the text otherwise
    bool converted = false;
    const Encoding* encoding = nullptr;
    std::size_t declaredAt = 0, declaredSize = 0;  // the declared name in text(); size 0 where none is declared

    std::string_view text() const { return converted ? std::string_view(storage) : file; }
};

// The file's encoding, found from its first bytes (a byte-order mark; else
// UTF-16 by the "<?" of a declaration in either byte order; else the
// declaration's name; else UTF-8), and its whole text decoded from it; or
// why it cannot be. The result may point into file, which must outlive it.
std::variant<DecodedText, Refusal> Decode(std::string_view file);

// The encoding declared at the start of ASCII-compatible text: empty when
// there is no declaration or it names none, nullopt when the declaration is
// not one that a parser reads.
std::optional<std::string_view> DeclaredEncoding(std::string_view text);

// What the platform's converter made of some bytes.
enum class Conversion : unsigned char {
    Text,     // all of them text, appended
    NotText,  // some of them no text in the encoding, nothing appended
};

// Bytes in a byte encoding (Form::SingleByte or Form::MultiByte) as UTF-8,
// appended to utf8, by the platform's converter, all at once: one backend
// on each platform. Throws std::bad_alloc where memory runs out, and
// ConverterFailure, with the system's reason, where the converter cannot be
// opened or run whatever the bytes.
Conversion ConvertToUtf8(std::string_view bytes, const Encoding& encoding, std::string& utf8);

// Bytes in a byte encoding as UTF-8, appended to utf8; false where some of
// them are no text in it (it throws as ConvertToUtf8 does). In a single-byte
// encoding each byte is its own character, as Windows reads it: glibc's
// converters of windows-1255 and windows-1258 would join a letter and the
// combining mark after it into one. A C1 control (but in an encoding whose
// controls they are) or a private-use character is no text either: Windows
// gives those to bytes that its code page leaves undefined, where iconv
// refuses them.
bool DecodeBytes(std::string_view bytes, const Encoding& encoding, std::string& utf8);

}  // namespace xml
