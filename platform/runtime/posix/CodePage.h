// Code-page conversion with the code page named, for the POSIX platform layer
// and its tests. Names are iconv's ("UTF-8", "GBK", "ISO-8859-1", ...).
#pragma once

#include "../Runtime.h"

// The host's ANSI code page: the code set of the process's LC_CTYPE locale
// once the host has chosen one, UTF-8 while it runs in the "C" locale.
const char* HostCodePage();

// As AnsiToWide and WideToAnsi, in the named code page. Throws
// std::runtime_error when the code page is unknown.
WideString CodePageToWide(const AnsiString& s, const char* codePage);
AnsiString WideToCodePage(const WideString& s, const char* codePage);
