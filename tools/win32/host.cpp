#include "Host.h"

#include "runtime/NativeFile.h"
#include "runtime/win32/CodePage.h"

#include <windows.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

const char* const kLibraryName = "KxMorvVer.dll";

getPortalInVersion_t LoadPortalInVersion()
{
    // From the tools' library folder (the program's own), named in full.
    // The library stays loaded until the program ends.
    const std::string path = ProgramFolder() + KX_LIBRARY_FOLDER + kLibraryName;
    HMODULE library = LoadLibraryA(path.c_str());
    if (library == nullptr) throw std::runtime_error(LastSystemError());
    FARPROC query = GetProcAddress(library, "getPortalInVersion");
    if (query == nullptr) throw std::runtime_error(LastSystemError());
    return reinterpret_cast<getPortalInVersion_t>(reinterpret_cast<void*>(query));
}

void LoadModuleLibrary(const std::string& path)
{
    // The library imports the module library by its name alone, and the
    // loader takes a module of that name already in the process for it.
    // portalver imports the stand-in late, at its first call, so that a
    // module library loaded here first is the one every call reaches.
    const std::string name = path.substr(path.find_last_of("\\/") + 1);
    if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, name.c_str(), -1, "ModuleLib.dll", -1) != CSTR_EQUAL) {
        throw std::runtime_error("the library imports ModuleLib.dll, not " + name);
    }
    if (GetModuleHandleA("ModuleLib.dll") != nullptr) throw std::runtime_error("a module library is loaded already");
    // Its own DLLs are looked for beside it first, as beside the host.
    HMODULE library = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr) throw std::runtime_error(LastSystemError());
    if (GetModuleHandleA("ModuleLib.dll") != library) {
        throw std::runtime_error("the loader does not take it for ModuleLib.dll");
    }
}

// A program here has its code page from the system, as the library reads
// it; the library needs nothing of COM, so nothing is set up.
void InitHost() {}

void SetEnvironment(const char* name, const std::string& value) { _putenv_s(name, value.c_str()); }

bool IsFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string HostTextToUtf8(const std::string& text) { return WideToCodePage(AnsiToWide(text), CP_UTF8); }
