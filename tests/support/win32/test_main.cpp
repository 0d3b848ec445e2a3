// The tests stand in for the host, which initialises COM on the thread it
// queries from.
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>

bool UnderWine()
{
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The first parser of a process costs Wine a second or more to start;
    // started here, it is not counted against the first test's load.
    CLSID clsid{};
    IUnknown* parser = nullptr;
    if (SUCCEEDED(CLSIDFromProgID(L"Msxml2.DOMDocument.6.0", &clsid)) &&
        SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&parser)))) {
        parser->Release();
    }
    const int result = RUN_ALL_TESTS();
    CoUninitialize();
    return result;
}
