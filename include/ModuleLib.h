// The host's module library: what this library calls of it and relies on,
// and nothing more. Every operation is called on the thread that queries the
// library, never while the library loads or unloads. Texts are the shared
// runtime's 8-bit strings in the host's code page; a failure inside an
// operation may be raised as an exception, which passes through the library
// to the host. (How the stand-in in platform/modulelib answers is its own
// choice, documented there.)
#pragma once

#include "Platform.h"
#include "runtime/Runtime.h"

#include <cstdint>

// What the module library knows of one sub-application. The library reads
// only the leading text and never keeps the record's address.
struct TSubAppInfo {
    ShortString ModulePath;  // the path of the sub-application's module file
};

// The application path, ending in a backslash: the library appends
// "AppComs\Main\KXStatic.cfg" to it directly.
MODULELIB_API AnsiString GetAppPath();

// Reads the integer setting Key in section Section of the INI-style file
// FileName. True with the setting's value in *Value, or false, after which
// the library counts the setting as 0 whatever *Value holds. The library
// passes 0 as Default.
MODULELIB_API bool ReadIniValueInt(const AnsiString& FileName, const AnsiString& Section, const AnsiString& Key,
                                   std::int32_t Default, std::int32_t* Value);

// Appends the code of every sub-application of the host to List, one entry
// per sub-application; the library walks them in the order given.
MODULELIB_API void GetALLSubAppCodeList(TStringList* List);

// The record of the sub-application with a code that GetALLSubAppCodeList
// gave: readable until the library has copied its leading text, and never
// freed by the library. A null address counts for neither version.
MODULELIB_API const TSubAppInfo* GetpSubAppInfo(const AnsiString& Code);
