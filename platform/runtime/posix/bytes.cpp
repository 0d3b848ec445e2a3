#include "runtime/FindUInt16.h"
#include "runtime/Runtime.h"

#include <cstring>

// The C library's own, which reads many bytes at a time.
const unsigned char* FindByte(const unsigned char* at, const unsigned char* end, unsigned char byte)
{
    if (at == end) return end;
    const void* found = std::memchr(at, byte, static_cast<std::size_t>(end - at));
    return found != nullptr ? static_cast<const unsigned char*>(found) : end;
}

#if defined(__x86_64__) && defined(__GNUC__)

// Every x86-64 processor has SSE2; AVX2 compares twice as many elements at a
// time, where the processor (and the system, which must keep its registers)
// has it. The default build's flags go no further than SSE2.
std::span<const FindUInt16Way> FindUInt16Ways()
{
    __builtin_cpu_init();
    static const FindUInt16Way ways[] = {{"avx2", FindUInt16Avx2, __builtin_cpu_supports("avx2") != 0},
                                         {"sse2", FindUInt16Sse2, true},
                                         {"words", FindUInt16ByWords, true}};
    return ways;
}

#else

std::span<const FindUInt16Way> FindUInt16Ways()
{
    static const FindUInt16Way ways[] = {{"words", FindUInt16ByWords, true}};
    return ways;
}

#endif
