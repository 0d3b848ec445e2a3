// The DLL's entry point: the library needs the process notifications only,
// and does nothing at load beyond what the runtime starts. The table is
// released with the module's other static data at detach.
#include "xml/XmlReader.h"

#include <windows.h>

namespace {

HINSTANCE libraryInstance = nullptr;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        libraryInstance = instance;
        DisableThreadLibraryCalls(instance);
    }
    // The parser is the DLL's own, linked in: what it keeps for the process
    // goes with a FreeLibrary, or a host that loads and unloads the DLL
    // would lose it at every cycle. At the process's end (reserved set) the
    // system takes back all of it.
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) xml::ReleaseParser();
    return TRUE;
}
