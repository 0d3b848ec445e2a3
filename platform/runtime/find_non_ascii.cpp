// The first byte from 0x80 of a text by each of its ways (Kernels.h): the
// check at the door runs over every byte of every file, and a file is
// nearly all ASCII. Each way reads 64 bytes to a test while that many are
// left, and the rest a byte at a time.
#include "HostText.h"
#include "runtime/Kernels.h"

namespace {

// The first byte from 0x80 in [at, end), a byte at a time.
const char* FirstNonAsciiByte(const char* at, const char* end)
{
    while (at != end && static_cast<unsigned char>(*at) < 0x80) ++at;
    return at;
}

}  // namespace

const char* FindNonAsciiByWords(const char* at, const char* end)
{
    while (end - at >= 64 && IsAscii(std::string_view(at, 64))) at += 64;
    return FirstNonAsciiByte(at, end);
}

#if defined(KX_X86_KERNELS)

#include <immintrin.h>

__attribute__((target("sse2"))) const char* FindNonAsciiSse2(const char* at, const char* end)
{
    for (; end - at >= 64; at += 64) {
        const auto* v = reinterpret_cast<const __m128i*>(at);
        const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                                         _mm_or_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
        if (_mm_movemask_epi8(any) != 0) break;
    }
    return FirstNonAsciiByte(at, end);
}

__attribute__((target("avx2"))) const char* FindNonAsciiAvx2(const char* at, const char* end)
{
    for (; end - at >= 64; at += 64) {
        const auto* v = reinterpret_cast<const __m256i*>(at);
        const __m256i any = _mm256_or_si256(_mm256_loadu_si256(v), _mm256_loadu_si256(v + 1));
        if (_mm256_movemask_epi8(any) != 0) break;
    }
    return FirstNonAsciiByte(at, end);
}

#endif
