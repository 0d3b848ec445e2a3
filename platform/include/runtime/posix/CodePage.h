// Code-page conversion with the code page named, for the POSIX platform layer
// and its tests. Names are iconv's ("UTF-8", "GBK", "ISO-8859-1", ...).
#pragma once

#include "runtime/Runtime.h"
#include "runtime/Utf8ToCodePage.h"
#include "runtime/posix/CodePageId.h"

#include <cstddef>
#include <string_view>

// The host's ANSI code page: the code set of the process's LC_CTYPE locale
// once the host has chosen one, UTF-8 while it runs in the "C" locale.
CodePageId HostCodePage();

// Whether every byte below 0x80 is a character of its own in the host's code
// page, as in every single-byte one and in UTF-8: there a '\' byte is
// always a backslash.
bool HostAsciiStandsAlone();

// The length of the character that begins at s[i] in the host's code page:
// where Windows has a double-byte code page for it, 2 for each of its lead
// bytes but the last byte of s, else 1; in any other, as the C library reads
// the process's LC_CTYPE locale, 1 for a byte that begins none, 2 for a lead
// byte before a byte that does not continue it, and for a character cut off
// at the end of s its lead byte and the byte after it, if any. For a code
// page in which ASCII does not stand alone.
std::size_t HostCharacterLength(std::string_view s, std::size_t i);

// As AnsiToWide and WideToAnsi, in the named code page. Throws
// std::runtime_error when the code page is unknown.
WideString CodePageToWide(const AnsiString& s, const char* codePage);
AnsiString WideToCodePage(const WideString& s, const char* codePage);
