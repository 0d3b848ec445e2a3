#include "../Host.h"

#include <cstdlib>
#include <dlfcn.h>
#include <stdexcept>
#include <sys/stat.h>

const char* const kLibraryName = "libKxMorvVer.so";
const char kFolderSeparator = '/';

PortalInVersionFn LoadPortalInVersion()
{
    // Found through the program's run path. The library stays loaded until
    // the program ends.
    void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) throw std::runtime_error(dlerror());
    void* query = dlsym(library, "getPortalInVersion");
    if (query == nullptr) throw std::runtime_error(dlerror());
    return reinterpret_cast<PortalInVersionFn>(query);
}

void SetEnvironment(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
