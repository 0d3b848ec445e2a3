// The tests run on a thread that nothing has set up for COM: the library and
// its reader need none.
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <windows.h>

bool UnderWine()
{
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
