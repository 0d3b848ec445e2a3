#include "../Host.h"

#include <cstdlib>
#include <dlfcn.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

const char* const kLibraryName = "libKxMorvVer.so";
const char kFolderSeparator = '/';

PortalInVersionFn LoadPortalInVersion()
{
    // From ../lib beside the program, named in full: a run path would not
    // apply where a sanitizer intercepts dlopen. The library stays loaded
    // until the program ends.
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    path.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    path = path.substr(0, path.find_last_of('/') + 1) + "../lib/" + kLibraryName;
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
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
