// Code pages on Windows, with the code page named, for the platform layer
// and its tests. Code pages are Windows code page numbers (CP_ACP, 936, ...).
#pragma once

#include "runtime/Runtime.h"

WideString CodePageToWide(const AnsiString& s, unsigned codePage);
AnsiString WideToCodePage(const WideString& s, unsigned codePage);

// As ExtractFileName, in the named code page: a trail byte of a double-byte
// character never ends the folder part, whatever its value.
AnsiString ExtractFileNameInCodePage(const AnsiString& fileName, unsigned codePage);
