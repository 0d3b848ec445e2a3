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
