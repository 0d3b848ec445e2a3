// The host's module library, ModuleLib.dll (libModuleLib.so on Linux): the
// four functions that KxMorvVer imports from it, the types they pass, and
// what KxMorvVer relies on of each. A host builds its module library from
// this header alone, with the string types it includes from
// RuntimeStrings.h beside it; KxMorvVer is built from the same ones.
//
// The four are C++ functions, and TStringList and std::string cross between
// the two modules as they are: both must be compiled by GCC 12 against
// libstdc++ with its C++11 string ABI, and share one copy of the language
// runtime in the process (on Windows the libstdc++-6.dll, libgcc_s_dw2-1.dll
// and libwinpthread-1.dll shipped with KxMorvVer; never a runtime linked in
// statically).
//
// Every function is called on the thread that calls getPortalInVersion,
// never while KxMorvVer loads or unloads. Texts are 8-bit, in the host's
// ANSI code page. A function may fail by throwing a C++ exception: it passes
// through getPortalInVersion unchanged, to the host's caller.
//
// MODULELIB_API marks the four declarations. The module library defines
// MODULELIB_BUILDING while it compiles its own definitions: on Windows they
// are then exported (__declspec(dllexport)), and only what is so marked is
// exported. Everyone else, KxMorvVer included, leaves it undefined and links
// the module library's import library. On Linux the four have default
// visibility either way.
#pragma once

#include "RuntimeStrings.h"

#include <cstdint>
#include <string>

#if defined(_MSC_VER) || !defined(__GLIBCXX__)
#error "ModuleLib.h: the module library's C++ interface needs GCC's C++ ABI and libstdc++"
#elif !_GLIBCXX_USE_CXX11_ABI
#error "ModuleLib.h: the module library's C++ interface needs libstdc++'s C++11 string ABI"
#endif

#if !defined(_WIN32)
#define MODULELIB_API __attribute__((visibility("default")))
#elif defined(MODULELIB_BUILDING)
#define MODULELIB_API __declspec(dllexport)
#else
#define MODULELIB_API
#endif

// What the module library knows of one sub-application. KxMorvVer reads
// only the leading text, the path of the sub-application's module file
// (e.g. "C:\Program Files\Kx\AppComs\News\KxNews.dll"), and looks up the part
// after its last backslash or colon.
struct TSubAppInfo {
    ShortString ModulePath;
};

// The application path, ending in a backslash: KxMorvVer appends
// "AppComs\Main\KXStatic.cfg" to it directly, adding no separator.
MODULELIB_API AnsiString GetAppPath();

// Reads the integer setting Key in section Section of the INI-style file
// FileName: true with the setting's value in *Value; false when there is no
// such setting (a missing file included), after which KxMorvVer counts the
// setting as 0, whatever *Value holds. KxMorvVer passes 0 as Default, and
// asks for UserType and InnerVerType in section StaticInfo.
MODULELIB_API bool ReadIniValueInt(const AnsiString& FileName, const AnsiString& Section, const AnsiString& Key,
                                   std::int32_t Default, std::int32_t* Value);

// Appends the code of every sub-application of the host to List with
// List->Add, one entry per sub-application. KxMorvVer passes an empty list
// that it owns and frees, and walks the codes in the order given.
MODULELIB_API void GetALLSubAppCodeList(TStringList* List);

// The record of the sub-application with a code that GetALLSubAppCodeList
// gave, or null, which counts for neither version. The record stays the
// module library's: KxMorvVer never frees it nor keeps its address, and
// reads it only until its next call into the module library, so it must
// stay readable at least that long.
MODULELIB_API const TSubAppInfo* GetpSubAppInfo(const AnsiString& Code);
