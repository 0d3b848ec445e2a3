#include "Host.h"

#include "runtime/NativeFile.h"
#include "runtime/posix/CodePage.h"

#include <clocale>
#include <cstdlib>
#include <dlfcn.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

// By the name it goes by at run time: the tools ship no link to it.
const char* const kLibraryName = "libKxMorvVer.so.1";

getPortalInVersion_t LoadPortalInVersion()
{
    // From the tools' library folder, named in full: a run path would not
    // apply where a sanitizer intercepts dlopen. The library stays loaded
    // until the program ends.
    const std::string path = ProgramFolder() + KX_LIBRARY_FOLDER + kLibraryName;
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) throw std::runtime_error(dlerror());
    void* query = dlsym(library, "getPortalInVersion");
    if (query == nullptr) throw std::runtime_error(dlerror());
    return reinterpret_cast<getPortalInVersion_t>(query);
}

// The library needs libModuleLib.so by that name, which the stand-in that
// portalver is linked to holds from the start: another cannot take its
// place in this process.
void LoadModuleLibrary(const std::string&)
{
    throw std::runtime_error("the tools take another module library on Windows only; here they run against the "
                             "stand-in beside them");
}

// A program here takes its code page from the environment's locale, and
// the library reads the host's code page from there.
void InitHost() { std::setlocale(LC_ALL, ""); }

void SetEnvironment(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string HostTextToUtf8(const std::string& text) { return WideToCodePage(AnsiToWide(text), "UTF-8"); }
