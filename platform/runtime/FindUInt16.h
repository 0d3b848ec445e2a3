// The ways FindUInt16 can take, each on its own so that the tests check every
// one that the machine they run on can run, not only the one it picks.
#pragma once

#include <cstdint>
#include <span>

using FindUInt16Function = const std::uint16_t* (*)(const std::uint16_t* at, const std::uint16_t* end,
                                                     std::uint16_t value);

struct FindUInt16Way {
    const char* name;
    FindUInt16Function find;
    bool runs;  // this processor has what the way needs
};

// The ways of this platform's backend, fastest first; FindUInt16 takes the
// first that runs, and the last always does.
std::span<const FindUInt16Way> FindUInt16Ways();

// A machine word at a time, on any processor.
const std::uint16_t* FindUInt16ByWords(const std::uint16_t* at, const std::uint16_t* end, std::uint16_t value);

// 8 and 16 elements at a time, for x86 processors with SSE2 and AVX2. Built
// by GCC and Clang for x86 only, whatever the target's own flags.
const std::uint16_t* FindUInt16Sse2(const std::uint16_t* at, const std::uint16_t* end, std::uint16_t value);
const std::uint16_t* FindUInt16Avx2(const std::uint16_t* at, const std::uint16_t* end, std::uint16_t value);
