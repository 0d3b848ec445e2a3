// The DLL as the host loads it: its export, its calling convention, its
// threads and the failures that pass through it.
#include "support/CaptureStderr.h"
#include "support/Env.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace {

using Query = std::int32_t(__stdcall*)(const char*, std::int32_t);

// Each test works on its own copy of the example installation, so it can overwrite files there
// without disturbing the others.
class LoadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::copy(KX_EXAMPLE, dir.path(), std::filesystem::copy_options::recursive);
    }
    // An expectation cannot end the calling test from here, so callers assert on the handle
    // themselves, and then release it with FreeLibrary.
    HMODULE Load() const
    {
        HMODULE library = LoadLibraryA(KX_LIBRARY);
        EXPECT_NE(library, nullptr) << GetLastError();
        return library;
    }
    // The cast goes by way of void* because FARPROC and Query are unrelated function types. The
    // result is null where the library has no such export.
    static Query Lookup(HMODULE library, const char* name)
    {
        return reinterpret_cast<Query>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    }

    // Must stay declared before appPath, whose initializer reads the prefix of this folder.
    TempDir dir;
    ScopedEnv appPath{"MODULELIB_APP_PATH", dir.prefix()};
    ScopedEnv trace{"MODULELIB_TRACE", std::nullopt};
};

TEST_F(LoadingTest, LoadingAndUnloadingAskTheModuleLibraryNothing)
{
    const ScopedEnv tracing("MODULELIB_TRACE", "1");
    // Capturing starts before the load, so that output from the library's start-up code would be
    // caught too.
    CaptureStderr captured;
    HMODULE library = Load();
    ASSERT_NE(library, nullptr);
    FreeLibrary(library);
    EXPECT_EQ(captured.Text(), "");
}

TEST_F(LoadingTest, ByNameAndByOrdinal1IsTheSameFunction)
{
    HMODULE library = Load();
    ASSERT_NE(library, nullptr);
    const Query byName = Lookup(library, "getPortalInVersion");
    ASSERT_NE(byName, nullptr);
    // MAKEINTRESOURCEA carries the ordinal in the pointer itself, so it can stand where Lookup
    // takes a name.
    EXPECT_EQ(byName, Lookup(library, MAKEINTRESOURCEA(1)));
    EXPECT_EQ(Lookup(library, MAKEINTRESOURCEA(2)), nullptr);
    EXPECT_EQ(Lookup(library, "_getPortalInVersion@8"), nullptr);
    FreeLibrary(library);
}

TEST_F(LoadingTest, TheFunctionRemovesItsOwnArguments)
{
    // No settings and no root, so each call is short.
    const ScopedEnv nowhere("MODULELIB_APP_PATH", dir.prefix() + "nowhere\\");
    HMODULE library = Load();
    ASSERT_NE(library, nullptr);
    const Query query = Lookup(library, "getPortalInVersion");
    std::uintptr_t before = 0;
    std::uintptr_t after = 0;
    std::int32_t answers = 0;
    // A callee that left its arguments, or took more, moves the stack by
    // their 8 bytes at each call: a few calls show it.
    constexpr int kCalls = 16;
    asm volatile("movl %%esp, %0" : "=r"(before));
    // If the callee left its arguments behind, sixteen calls would set the two readings 16 * 8 =
    // 128 bytes apart.
    for (int i = 0; i < kCalls; ++i) answers += query(nullptr, i) == 1;
    asm volatile("movl %%esp, %0" : "=r"(after));
    EXPECT_EQ(after, before);
    EXPECT_EQ(answers, kCalls);
    FreeLibrary(library);
}

// The library needs nothing of COM: a thread without it, one in a
// single-threaded apartment and one in the multithreaded apartment all read
// the portal version file, and answer as the thread the tests run on.
TEST_F(LoadingTest, AThreadInAnyStateOfCOMGetsTheWholeAnswer)
{
    HMODULE library = Load();
    ASSERT_NE(library, nullptr);
    const Query query = Lookup(library, "getPortalInVersion");
    const std::string root = dir.prefix();
    EXPECT_EQ(query(root.c_str(), 0), 2);
    for (const char* state : {"none", "sta", "mta"}) {
        std::int32_t answer = 0;
        bool started = true;
        std::thread([&] {
            const std::string_view s = state;
            const bool com = s != "none";
            if (com) started = SUCCEEDED(CoInitializeEx(nullptr, s == "mta" ? COINIT_MULTITHREADED
                                                                           : COINIT_APARTMENTTHREADED));
            answer = query(root.c_str(), 0);
            if (com && started) CoUninitialize();
        }).join();
        EXPECT_TRUE(started) << state;
        EXPECT_EQ(answer, 2) << state;
    }
    FreeLibrary(library);
}

TEST_F(LoadingTest, AFailureOfTheModuleLibraryReachesTheHost)
{
    // The path has 303 characters, more than the 260 of MAX_PATH.
    dir.Write("AppComs/Main/SubApps.ini", "[SubApps]\nLONG=C:\\" + std::string(300, 'p') + "\n");
    HMODULE library = Load();
    ASSERT_NE(library, nullptr);
    const Query query = Lookup(library, "getPortalInVersion");
    try {
        query(dir.prefix().c_str(), 0);
        ADD_FAILURE() << "the query returned";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("LONG"), std::string::npos) << e.what();
    }
    // The exception object is gone once the handler ends, so nothing thrown by the library
    // outlives its code.
    FreeLibrary(library);
}

TEST_F(LoadingTest, EachUnloadReallyUnloads)
{
    for (int cycle = 0; cycle < 100; ++cycle) {
        HMODULE library = Load();
        ASSERT_NE(library, nullptr);
        // A query in each cycle makes the unload also cover whatever answering one sets up.
        ASSERT_EQ(Lookup(library, "getPortalInVersion")(dir.prefix().c_str(), 0), 2) << cycle;
        ASSERT_TRUE(FreeLibrary(library));
        // FreeLibrary succeeds even when it merely lowers the reference count; a null handle shows
        // that the module has left the process.
        ASSERT_EQ(GetModuleHandleA(KX_LIBRARY), nullptr) << cycle;
    }
}

}  // namespace
