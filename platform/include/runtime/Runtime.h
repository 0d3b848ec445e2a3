// The shared runtime's routines that the library's logic relies on. Text is
// 8-bit in the host's ANSI code page; Unicode text is UTF-16.
#pragma once

// AnsiString, ShortString and TStringList are the host's, shared with its
// module library.
#include "RuntimeStrings.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using WideString = std::u16string;

// What a converter of text throws where it cannot be opened or run for a
// reason of the system's (no file descriptor left, a code page it does not
// know), never for the text it is given: what() ends with the system's
// words for it.
class ConverterFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Copies the Length bytes of s.
inline AnsiString FromShortString(const ShortString& s) { return AnsiString(s.Chars, s.Length); }

// True when something that is not a folder exists at fileName.
bool FileExists(const AnsiString& fileName);

// Where the text after the last of delimiters in s begins: the index past
// it, 0 when s holds none. s is stepped through a character at a time in the
// host's code page, so the trail byte of a double-byte character is never
// taken for a delimiter, whatever its value (the 0x5C, a backslash's byte,
// of GBK's and Shift_JIS's 0x81 0x5C). A lead byte takes the byte after it
// even where the two make no character, as Windows' code pages read one.
// delimiters are ASCII.
std::size_t LastDelimiter(std::string_view delimiters, std::string_view s);

// The part of fileName after its last backslash or colon; all of it when it
// has neither, empty when it ends in one. As LastDelimiter steps.
std::string_view ExtractFileName(std::string_view fileName);

// ASCII upper-casing: only 'a' to 'z' change; every other byte, 0x80 and up
// included, stays; the length never changes. It goes a byte at a time, in
// every code page: a double-byte character's trail byte in 'a' to 'z'
// (Shift_JIS and GBK have them) changes too, on both sides of a comparison.
inline char UpperCaseAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
AnsiString UpperCase(const AnsiString& s);

// UpperCaseAscii on each byte of word: a byte from 'a' to 'z' loses its
// 0x20 bit, and no other byte changes, 0x80 and up included. The low seven
// bits of each byte, plus 0x1F, reach 0x80 from 'a' up, plus 0x05 from '{'
// up, and carry into no other byte.
inline std::uint64_t UpperCaseAscii8(std::uint64_t word)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    const std::uint64_t low = word & (kOnes * 0x7F);
    const std::uint64_t small = (low + kOnes * 0x1F) & ~(low + kOnes * 0x05) & ~word & (kOnes * 0x80);
    return word ^ (small >> 2);
}

// Eight bytes from at, and four, as one word in the processor's byte order,
// wherever they lie: for code that takes bytes a word at a time and treats
// each byte alike, so that the order does not matter.
inline std::uint64_t Load8(const char* at)
{
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

inline std::uint64_t Load4(const char* at)
{
    std::uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// a and b are equal once both are upper-cased in ASCII: the one comparison
// of names that ignores letter case.
bool SameTextAscii(std::string_view a, std::string_view b);

// The first byte equal to byte from at up to end, or end: memchr, here
// because a C runtime's may step a byte at a time.
const unsigned char* FindByte(const unsigned char* at, const unsigned char* end, unsigned char byte);

// The first element equal to value from at up to end, or end: as FindByte,
// for 16-bit elements, many at a time where the processor can.
const std::uint16_t* FindUInt16(const std::uint16_t* at, const std::uint16_t* end, std::uint16_t value);

// Fills size bytes at out from the system's source of random bytes; false
// where it gives none (a sandbox without it), and out is then no secret.
bool SystemRandomBytes(void* out, std::size_t size);

// Fills size bytes at out from what only this process can know at this
// moment: where its code, stack and heap lie and the time, mixed. For where
// the system gives no random bytes: someone who can guess the time and the
// layout of the process can guess these.
void AddressAndTimeBytes(void* out, std::size_t size);

// Bytes that nothing outside the process can know: the system's random
// bytes, else AddressAndTimeBytes.
void UnpredictableBytes(void* out, std::size_t size);

// text between double quotes, as diagnostics and traces show a value.
std::string Quoted(std::string_view text);

// The length of the UTF-8 character that begins with the byte lead; 1 for a
// byte that begins none.
inline std::size_t Utf8SequenceLength(unsigned char lead)
{
    if (lead < 0xC2) return 1;
    return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 1;
}

// How many bytes code point c takes in UTF-8.
inline std::size_t Utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// Writes code point c in UTF-8 at out; gives the end of what it wrote.
inline char* WriteUtf8(char* out, char32_t c)
{
    constexpr unsigned char kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
    const std::size_t length = Utf8Length(c);
    if (length == 1) {
        *out++ = static_cast<char>(c);
        return out;
    }
    *out++ = static_cast<char>(kLead[length] | (c >> (6 * (length - 1))));
    for (std::size_t k = length - 1; k-- > 0;) *out++ = static_cast<char>(0x80 | ((c >> (6 * k)) & 0x3F));
    return out;
}

// The length of the well-formed UTF-8 character, ASCII included, that s
// starts with; 0 where it starts with none: no overlong form, no surrogate,
// nothing past U+10FFFF, nothing cut off.
inline std::size_t Utf8CharacterLength(std::string_view s)
{
    if (s.empty()) return 0;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    if (byte(0) < 0x80) return 1;
    const std::size_t length = Utf8SequenceLength(byte(0));
    if (length == 1 || length > s.size()) return 0;
    // The second byte's range depends on the first.
    unsigned low = 0x80, high = 0xBF;
    if (byte(0) == 0xE0) low = 0xA0;
    if (byte(0) == 0xED) high = 0x9F;
    if (byte(0) == 0xF0) low = 0x90;
    if (byte(0) == 0xF4) high = 0x8F;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return 0;
    }
    return length;
}

// The length of the well-formed UTF-8 character that s starts with; 1 when
// it starts with none, so that each byte that is no text is one '?'.
inline std::size_t Utf8CharacterOrByte(std::string_view s) { return std::max<std::size_t>(Utf8CharacterLength(s), 1); }

// UTF-8 to UTF-16 without the system's converter: each byte that begins no
// character is one '?'.
WideString Utf8ToUtf16(std::string_view s);

// The halves of a UTF-16 surrogate pair.
inline bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The bytes up to the terminating zero; empty for a null pointer.
AnsiString StrPas(const char* s);

// s read as a 32-bit signed integer, or def when it is not one. Accepted:
// leading spaces, then an optional '+' or '-', then either decimal digits or
// a hexadecimal prefix ('$', '0x' or '0X') and hexadecimal digits, and
// nothing after them. A value outside the 32-bit signed range is not one.
std::int32_t StrToIntDef(std::string_view s, std::int32_t def);

// Between the host's ANSI code page and Unicode. A character that the code
// page cannot hold becomes '?' (one for a character outside the Basic
// Multilingual Plane, and never a look-alike), and so does a byte sequence
// that is not text in it. Throws std::runtime_error when the host's code page
// cannot be converted at all, std::bad_alloc when memory runs out.
WideString AnsiToWide(const AnsiString& s);
AnsiString WideToAnsi(const WideString& s);
