// Code-page conversion with the code page named, for the POSIX platform layer
// and its tests. Names are iconv's ("UTF-8", "GBK", "ISO-8859-1", ...).
#pragma once

#include "runtime/Runtime.h"

#include <cstddef>
#include <memory>
#include <string_view>

// The host's ANSI code page: the code set of the process's LC_CTYPE locale
// once the host has chosen one, UTF-8 while it runs in the "C" locale.
const char* HostCodePage();

// Whether every byte below 0x80 is a character of its own in the host's code
// page, as in every single-byte one and in UTF-8: there a '\' byte is
// always a backslash.
bool HostAsciiStandsAlone();

// The length of the character that begins at s[i] in the host's code page:
// where Windows has a double-byte code page for it, 2 for each of its lead
// bytes but the last byte of s, else 1; in any other, as the C library reads
// the process's LC_CTYPE locale, 1 for a byte that begins none, 2 for a lead
// byte before a byte that does not continue it, what is left of s for a
// character cut off at its end. For a code page in which ASCII does not
// stand alone.
std::size_t HostCharacterLength(std::string_view s, std::size_t i);

// As AnsiToWide and WideToAnsi, in the named code page. Throws
// std::runtime_error when the code page is unknown.
WideString CodePageToWide(const AnsiString& s, const char* codePage);
AnsiString WideToCodePage(const WideString& s, const char* codePage);

class Converter;

// UTF-8 text to one code page, with one conversion state for every text it
// is given. A character that the code page cannot hold becomes one '?', and
// so does a byte that does not begin a UTF-8 character. Text in UTF-8 passes
// unchanged, and ASCII text unconverted where the code page holds ASCII as
// itself.
class Utf8ToCodePage {
public:
    // Throws std::runtime_error when the code page is unknown.
    explicit Utf8ToCodePage(const char* codePage);
    ~Utf8ToCodePage();
    Utf8ToCodePage(const Utf8ToCodePage&) = delete;
    Utf8ToCodePage& operator=(const Utf8ToCodePage&) = delete;

    AnsiString operator()(std::string_view utf8);
    // Appends the converted text to out. Inline where nothing converts: a
    // reader appends every value of a file through it.
    void AppendTo(AnsiString& out, std::string_view utf8)
    {
        if (converter_) return AppendConverted(out, utf8);
        out.append(utf8);
    }

private:
    void AppendConverted(AnsiString& out, std::string_view utf8);

    std::unique_ptr<Converter> converter_;  // none for UTF-8
    bool asciiIsItself_ = true;
};
