// The DLL's entry point: the library needs the process notifications only,
// and does nothing at load beyond what the runtime starts. The table is
// released with the module's other static data at detach.
#include <windows.h>

namespace {

HINSTANCE libraryInstance = nullptr;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/)
{
    if (reason == DLL_PROCESS_ATTACH) {
        libraryInstance = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}
