// The marks of a block of text by each of its ways. Only the ways on x86
// compare many bytes at once: with SSE2, '<' and '>' are the bytes that are
// '>' with bit 1 set, and the quotes are compared one by one; with AVX2, a
// table of the marks by their low four bits finds all four at once.
#include "runtime/Kernels.h"

namespace {

constexpr std::array<bool, 256> kMarks = [] {
    std::array<bool, 256> marks{};
    for (const char c : {'<', '>', '"', '\''}) marks[static_cast<unsigned char>(c)] = true;
    return marks;
}();

}  // namespace

MarkBits MarksByBytes(const char* at, std::ptrdiff_t size)
{
    MarkBits marks = 0;
    for (std::ptrdiff_t i = 0; i < size; ++i) marks |= MarkBits{kMarks[static_cast<unsigned char>(at[i])]} << i;
    return marks;
}

MarkBits FindMarksByBytes(const char* at) { return MarksByBytes(at, kMarkBlock); }

#if defined(KX_X86_KERNELS)

#include <immintrin.h>

namespace {

static_assert(('<' | 2) == '>');

__attribute__((target("sse2"))) MarkBits Marks16(const char* at)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i tags = _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(2)), _mm_set1_epi8('>'));
    const __m128i quotes =
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\'')));
    return static_cast<MarkBits>(static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(tags, quotes))));
}

// The marks' low four bits differ, so each is the byte that the table gives
// for them; the table's other bytes have low four bits other than their
// place, and so match no byte. The shuffle takes a byte's low four bits as
// the place and gives 0 for a byte with the high bit set, which is no such
// byte either.
static_assert(('<' & 15) == 12 && ('>' & 15) == 14 && ('"' & 15) == 2 && ('\'' & 15) == 7);

__attribute__((target("avx2"))) MarkBits Marks32(const char* at)
{
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i table = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(1, 0, '"', 0, 0, 0, 0, '\'', 0, 0, 0, 0, '<', 0, '>', 0));
    const __m256i expected = _mm256_shuffle_epi8(table, bytes);
    return static_cast<MarkBits>(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, expected))));
}

}  // namespace

__attribute__((target("sse2"))) MarkBits FindMarksSse2(const char* at)
{
    MarkBits marks = 0;
#pragma GCC unroll 4
    for (int k = 0; k < kMarkBlock; k += 16) marks |= Marks16(at + k) << k;
    return marks;
}

__attribute__((target("avx2"))) MarkBits FindMarksAvx2(const char* at)
{
    MarkBits marks = 0;
#pragma GCC unroll 2
    for (int k = 0; k < kMarkBlock; k += 32) marks |= Marks32(at + k) << k;
    return marks;
}

#endif
