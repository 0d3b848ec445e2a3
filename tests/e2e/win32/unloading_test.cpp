// The DLL loaded, asked and unloaded many times in one process, as a host
// that loads it for each query does: each cycle gives back all the heap it
// took. Whatever a cycle keeps adds up over the host's life.
#include "support/Env.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using Query = std::int32_t(__stdcall*)(const char*, std::int32_t);

// What the process's heaps hold, exactly: every heap is walked, block by
// block, and the sizes of the blocks in use summed. Every allocator of the
// process (msvcrt's malloc, operator new, the loader's, libxml2's) takes
// its blocks from one of these heaps, so a byte that a cycle keeps shows
// here, and nothing else that the cycles do moves the sum: a figure of the
// process's memory (its working set, its committed pages) moves by whole
// pages and with what the system keeps. The walk allocates nothing.
struct HeapUse {
    std::uint64_t bytes = 0;
    std::uint64_t blocks = 0;
};

HeapUse HeapInUse()
{
    HANDLE heaps[256];
    const DWORD count = GetProcessHeaps(static_cast<DWORD>(std::size(heaps)), heaps);
    if (count == 0 || count > std::size(heaps)) {
        ADD_FAILURE() << "GetProcessHeaps gave " << count << ", error " << GetLastError();
        return {};
    }
    HeapUse use;
    for (DWORD i = 0; i < count; ++i) {
        // A heap that serializes nothing cannot be locked; nothing else
        // runs here to change it.
        const bool locked = HeapLock(heaps[i]) != FALSE;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heaps[i], &entry)) {
            if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) {
                use.bytes += entry.cbData;
                ++use.blocks;
            }
        }
        const DWORD error = GetLastError();
        if (locked) HeapUnlock(heaps[i]);
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_NO_MORE_ITEMS)) << "heap " << i;
    }
    return use;
}

class UnloadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::copy(KX_EXAMPLE, dir.path(), std::filesystem::copy_options::recursive);
    }

    // Loads the DLL, asks it once, and unloads it: the example installation
    // has no settings that answer, so the query reads the portal version
    // file and asks the module library for every sub-application. The
    // stand-in module library stays loaded from the first query on, as the
    // host's own does: its thread-local records, whose destructors are
    // registered for this thread, hold it until the thread ends.
    bool Cycle() const
    {
        HMODULE library = LoadLibraryA(KX_LIBRARY);
        if (library == nullptr) return false;
        const auto query =
            reinterpret_cast<Query>(reinterpret_cast<void*>(GetProcAddress(library, "getPortalInVersion")));
        const bool answered = query != nullptr && query(root.c_str(), 0) == 2;
        return FreeLibrary(library) != FALSE && GetModuleHandleA(KX_LIBRARY) == nullptr && answered;
    }

    TempDir dir;
    std::string root = dir.prefix();
    ScopedEnv appPath{"MODULELIB_APP_PATH", dir.prefix()};
    ScopedEnv trace{"MODULELIB_TRACE", std::nullopt};
};

// The walk sees small blocks one by one, where a heap that groups them
// (a low-fragmentation front end) would hide them in blocks of its own.
TEST(HeapWalkTest, SeesEachSmallBlockOfMalloc)
{
    constexpr int kBlocks = 100;
    constexpr std::size_t kSize = 8;
    void* blocks[kBlocks];
    const HeapUse before = HeapInUse();
    for (void*& block : blocks) block = std::malloc(kSize);
    const HeapUse after = HeapInUse();
    for (void* block : blocks) std::free(block);
    EXPECT_EQ(after.blocks - before.blocks, static_cast<std::uint64_t>(kBlocks));
    EXPECT_GE(after.bytes - before.bytes, kBlocks * kSize);
    EXPECT_EQ(HeapInUse().bytes, before.bytes);
}

TEST_F(UnloadingTest, TenThousandCyclesKeepNoHeap)
{
    // The first cycles fill what the process keeps once, for good: the
    // loader's lists, the runtime DLLs' first use, the file system's caches.
    constexpr int kWarmUp = 200;
    constexpr int kCycles = 10000;
    // A few blocks of the system's own may come and go between the two
    // walks; a cycle that kept as little as a byte would pass this by ten
    // times.
    constexpr std::uint64_t kToleranceBytes = kCycles / 10;
    for (int cycle = 0; cycle < kWarmUp; ++cycle) ASSERT_TRUE(Cycle()) << "warm-up cycle " << cycle;
    const HeapUse before = HeapInUse();
    ASSERT_GT(before.blocks, 0u);
    const auto start = std::chrono::steady_clock::now();
    for (int cycle = 0; cycle < kCycles; ++cycle) ASSERT_TRUE(Cycle()) << "cycle " << cycle;
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const HeapUse after = HeapInUse();
    const auto grown = static_cast<std::int64_t>(after.bytes - before.bytes);
    const auto moreBlocks = static_cast<std::int64_t>(after.blocks - before.blocks);
    std::printf("%d cycles in %.1f s: heap %lld bytes in %lld blocks more (%.3f bytes a cycle)\n", kCycles, seconds,
                static_cast<long long>(grown), static_cast<long long>(moreBlocks),
                static_cast<double>(grown) / kCycles);
    EXPECT_LE(grown, static_cast<std::int64_t>(kToleranceBytes))
        << "the heap grew by " << grown << " bytes in " << moreBlocks << " blocks over " << kCycles << " cycles";
}

}  // namespace
