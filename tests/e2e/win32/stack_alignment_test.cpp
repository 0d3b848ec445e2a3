// The library called as a 32-bit host may call it, with the stack aligned to
// 4 bytes only: the export, and each way of each kernel reached through its
// pointer, give the answers they give on an aligned stack.
#include "runtime/Kernels.h"
#include "support/Env.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Call {
    std::function<void()> body;
    std::uintptr_t argumentAt = 0;
};

void Run(void* call)
{
    static_cast<Call*>(call)->argumentAt = reinterpret_cast<std::uintptr_t>(&call);
    static_cast<Call*>(call)->body();
}

// Runs body on a stack at 4 mod 16 where Run's argument lies, 12 bytes off
// the alignment that GCC keeps and relies on by default. Only ebx, esi and
// edi survive the call, and the stack pointer is put back from ebx; this
// file's own code has no vector registers to lose.
void OnMisalignedStack(std::function<void()> body)
{
    Call call{std::move(body)};
    void (*const run)(void*) = Run;
    Call* const argument = &call;
    asm volatile("movl %%esp, %%ebx\n\t"
                 "andl $-16, %%esp\n\t"
                 "subl $8, %%esp\n\t"
                 "pushl %%edi\n\t"
                 "call *%%esi\n\t"
                 "movl %%ebx, %%esp"
                 :
                 : "S"(run), "D"(argument)
                 : "eax", "ebx", "ecx", "edx", "memory", "cc");
    ASSERT_EQ(call.argumentAt % 16, 4U) << "the stack was not set as the test means";
}

// What keeps the kernels safe whatever they keep on the stack: their build
// realigns it for what needs alignment, where a build that trusted the
// caller would hand out an address 4 bytes off.
TEST(StackAlignment, TheKernelsBuildRealignsTheStack)
{
    std::uintptr_t aligned = 1;
    std::uintptr_t misaligned = 1;
    StackBlockAddress(aligned);
    OnMisalignedStack([&] { StackBlockAddress(misaligned); });
    EXPECT_EQ(aligned % 16, 0U);
    EXPECT_EQ(misaligned % 16, 0U);
}

TEST(StackAlignment, EachKernelWayAnswersAsOnAnAlignedStack)
{
    std::vector<std::uint16_t> keys(1000, 0x0707);
    keys[777] = 0x1234;
    std::string text;
    for (int i = 0; i < 40; ++i) text += "<Module name=\"Kx" + std::to_string(i) + ".dll\" ver='2'/>\n";
    for (const KernelWay& way : KernelWays()) {
        if (!way.runs) continue;
        SCOPED_TRACE(way.name);
        const std::uint16_t* found = nullptr;
        const char* nonAscii = nullptr;
        std::vector<MarkBits> marks;
        std::string high = text + "\xC3\xA9";
        OnMisalignedStack([&] {
            found = way.findUInt16(keys.data(), keys.data() + keys.size(), 0x1234);
            nonAscii = way.findNonAscii(high.data(), high.data() + high.size());
            for (std::size_t at = 0; at + kMarkBlock <= text.size(); at += kMarkBlock) {
                marks.push_back(way.findMarks(text.data() + at));
            }
        });
        EXPECT_EQ(found, keys.data() + 777);
        EXPECT_EQ(nonAscii, high.data() + text.size());
        ASSERT_EQ(marks.size(), text.size() / kMarkBlock);
        for (std::size_t i = 0; i < marks.size(); ++i) {
            EXPECT_EQ(marks[i], MarksByBytes(text.data() + i * kMarkBlock, kMarkBlock)) << "block " << i;
        }
    }
}

TEST(StackAlignment, TheExportAnswersAsOnAnAlignedStack)
{
    // A portal version file of many rows, so that the scan and the key
    // search run their vectors over many blocks.
    const TempDir dir;
    std::filesystem::copy(KX_EXAMPLE, dir.path(), std::filesystem::copy_options::recursive);
    std::string rows;
    for (int i = 0; i < 3000; ++i) rows += "  <Module name=\"KxFiller" + std::to_string(i) + ".dll\" ver=\"1\"/>\n";
    dir.Write("AppComs/Main/PortalVer.cfg", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PortalVer>\n" + rows +
                                                "  <Module name=\"kxquote.dll\" ver=\"2\"/>\n"
                                                "  <Module name=\"KxTrade.dll\" ver=\"2\"/>\n</PortalVer>\n");
    const ScopedEnv appPath("MODULELIB_APP_PATH", dir.prefix());
    HMODULE library = LoadLibraryA(KX_LIBRARY);
    ASSERT_NE(library, nullptr) << GetLastError();
    using Query = std::int32_t(__stdcall*)(const char*, std::int32_t);
    const auto query =
        reinterpret_cast<Query>(reinterpret_cast<void*>(GetProcAddress(library, "getPortalInVersion")));
    ASSERT_NE(query, nullptr);
    const std::string root = dir.prefix();
    std::int32_t misaligned = 0;
    OnMisalignedStack([&] { misaligned = query(root.c_str(), 0); });
    EXPECT_EQ(misaligned, 2);
    EXPECT_EQ(query(root.c_str(), 0), misaligned);
    FreeLibrary(library);
}

}  // namespace
