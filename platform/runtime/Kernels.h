// The routines that read many bytes at a time, each in every way this build
// has for it, and the way the process takes: the first that the processor
// runs, chosen once. Each way stands on its own so that the tests check
// every one that the machine they run on can run, not only the one taken.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <type_traits>

// The ways for x86 processors with SSE2 and with AVX2, built by GCC and Clang
// whatever the target's own flags, and taken only where the processor has
// them.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define KX_X86_KERNELS 1
#endif

using FindUInt16Function = const std::uint16_t* (*)(const std::uint16_t* at, const std::uint16_t* end,
                                                     std::uint16_t value);

// One bit for each byte of a block of text: a machine word's bits.
using MarkBits = std::conditional_t<sizeof(void*) >= 8, std::uint64_t, std::uint32_t>;
inline constexpr std::ptrdiff_t kMarkBlock = std::numeric_limits<MarkBits>::digits;

// Bit i set where byte i of the kMarkBlock bytes from at is one of the marks
// that the scan before the parse stops at: '<', '>', '"' and '\''.
using FindMarksFunction = MarkBits (*)(const char* at);

// The first byte from 0x80 in [at, end), or end.
using FindNonAsciiFunction = const char* (*)(const char* at, const char* end);

struct KernelWay {
    const char* name;
    FindUInt16Function findUInt16;
    FindMarksFunction findMarks;
    FindNonAsciiFunction findNonAscii;
    bool runs;  // this processor, and its system, have what the way needs
};

// What the processor has, as this platform's backend asks it. A way with
// wider registers needs the system to save them too.
struct ProcessorFeatures {
    bool sse2;
    bool avx2;
};
ProcessorFeatures ProcessorFeaturesHere();

#if defined(KX_X86_KERNELS)
inline constexpr std::size_t kKernelWays = 3;
#else
inline constexpr std::size_t kKernelWays = 1;
#endif

// Every way built, fastest first, each marked with whether a processor with
// features runs it; the last runs on any.
std::array<KernelWay, kKernelWays> KernelWaysFor(ProcessorFeatures features);

// The ways for this processor, asked once.
std::span<const KernelWay> KernelWays();

// The first of ways that runs.
const KernelWay& FirstThatRuns(std::span<const KernelWay> ways);

// The way this process takes: FirstThatRuns(KernelWays()), chosen once.
const KernelWay& Kernels();

// Each way of FindUInt16 (in Runtime.h): a machine word at a time, on any
// processor; 8 and 16 elements at a time with SSE2 and AVX2.
const std::uint16_t* FindUInt16ByWords(const std::uint16_t* at, const std::uint16_t* end, std::uint16_t value);

// The marks of size bytes from at, size at most kMarkBlock, a byte at a
// time: for the end of a text, and as the way on any processor.
MarkBits MarksByBytes(const char* at, std::ptrdiff_t size);
MarkBits FindMarksByBytes(const char* at);

// Each way of finding the first byte from 0x80: eight machine words to a
// test on any processor; four and two vectors with SSE2 and AVX2.
const char* FindNonAsciiByWords(const char* at, const char* end);

#if defined(KX_X86_KERNELS)
const std::uint16_t* FindUInt16Sse2(const std::uint16_t* at, const std::uint16_t* end, std::uint16_t value);
const std::uint16_t* FindUInt16Avx2(const std::uint16_t* at, const std::uint16_t* end, std::uint16_t value);
// 16 and 32 bytes to a comparison.
MarkBits FindMarksSse2(const char* at);
MarkBits FindMarksAvx2(const char* at);
const char* FindNonAsciiSse2(const char* at, const char* end);
const char* FindNonAsciiAvx2(const char* at, const char* end);
#endif

// Sets address to that of a block of 16-byte alignment that the kernels'
// build keeps on the stack of this call: a multiple of 16, however the
// caller aligned its stack, where that build realigns the stack as vector
// code needs. For the tests, which call it as a host may.
void StackBlockAddress(std::uintptr_t& address);
