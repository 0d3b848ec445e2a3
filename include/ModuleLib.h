// The host's module library, as this library calls it. Every operation is
// called on the thread that queries the library, never while the library
// loads or unloads. Texts are the shared runtime's 8-bit strings in the
// host's code page; a failure inside an operation is raised as an exception
// and passes through the library to the host.
#pragma once

#include "../platform/Platform.h"
#include "../platform/runtime/Runtime.h"

#include <cstdint>

// What the module library knows of one sub-application. The library reads
// only the leading text and never keeps the record's address.
struct TSubAppInfo {
    ShortString ModulePath;  // the path of the sub-application's module file
};

// The application path, ending in a separator, so that a relative path can
// be appended to it directly.
MODULELIB_API AnsiString GetAppPath();

// Reads the integer setting Key in section Section of the INI-style file
// FileName. True, with the setting's value in *Value, when the file, the
// section and the key exist and the value is a whole decimal 32-bit integer;
// false otherwise, leaving *Value as it was. Default is not used.
MODULELIB_API bool ReadIniValueInt(const AnsiString& FileName, const AnsiString& Section, const AnsiString& Key,
                                   std::int32_t Default, std::int32_t* Value);

// Appends the code of every sub-application of the host to List, one entry
// per sub-application, in the host's order.
MODULELIB_API void GetALLSubAppCodeList(TStringList* List);

// The record of the sub-application with the given code, or null when there
// is none. The record stays the module library's, valid until its next call.
MODULELIB_API const TSubAppInfo* GetpSubAppInfo(const AnsiString& Code);
