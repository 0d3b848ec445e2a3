// Code pages on Windows, with the code page named, for the platform layer
// and its tests. Code pages are Windows code page numbers (CP_ACP, 936, ...).
#pragma once

#include "runtime/Runtime.h"
#include "runtime/Utf8ToCodePage.h"
#include "runtime/win32/CodePageId.h"

#include <cstddef>
#include <string_view>

// The host's ANSI code page, as the system has set it for the process.
CodePageId HostCodePage();

WideString CodePageToWide(const AnsiString& s, unsigned codePage);
// The code page that codePage names: CP_ACP, CP_OEMCP and CP_THREAD_ACP
// stand for the ones the system has set; any other is itself.
unsigned RealCodePage(unsigned codePage);

// How text goes from Unicode into a code page, CP_ACP and the like taken for
// what they stand for. A code page that holds every character (UTF-8,
// UTF-7, GB 18030) is documented to refuse both flags and a default
// character; any other gets no best fit and '?' for what it cannot hold.
struct FromUnicodeRule {
    unsigned long flags;
    const char* defaultCharacter;  // null: none
};
FromUnicodeRule FromUnicodeRuleFor(unsigned codePage);

AnsiString WideToCodePage(const WideString& s, unsigned codePage);

// As LastDelimiter, in the named code page: a trail byte of a double-byte
// character is never a delimiter, whatever its value.
std::size_t LastDelimiterInCodePage(std::string_view delimiters, std::string_view s, unsigned codePage);
