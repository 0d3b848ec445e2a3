// FindUInt16 by each of its ways (Kernels.h).
#include "runtime/FindByWords.h"
#include "runtime/Kernels.h"
#include "runtime/Runtime.h"

#include <cstddef>

const std::uint16_t* FindUInt16(const std::uint16_t* at, const std::uint16_t* end, std::uint16_t value)
{
    static const FindUInt16Function find = Kernels().findUInt16;
    return find(at, end, value);
}

const std::uint16_t* FindUInt16ByWords(const std::uint16_t* at, const std::uint16_t* end, std::uint16_t value)
{
    return FindByWords(at, end, value);
}

#if defined(KX_X86_KERNELS)

#include <immintrin.h>

// Both ways go alike (FindByVectors): the first vector's elements where
// they lie, then blocks of kBlock vectors from the next aligned address (one
// test for them all), then vectors one by one up to the last whole one, and
// last the vector that ends at end, over elements already found unequal. A
// block's loop is unrolled, as -O2 does not.
namespace {

constexpr int kBlock = 16;

// The element that a comparison's byte mask marks first: each element's
// two bytes set two bits.
std::ptrdiff_t FirstMarked(unsigned mask) { return __builtin_ctz(mask) / 2; }

// The first address after at that is a multiple of alignment, at most
// alignment bytes on.
const std::uint16_t* AlignedAfter(const std::uint16_t* at, std::uintptr_t alignment)
{
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(at);
    return at + (((address + alignment) & ~(alignment - 1)) - address) / sizeof(std::uint16_t);
}

__attribute__((target("sse2"))) unsigned EqualMask8(const std::uint16_t* at, std::uint16_t value)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_set1_epi16(static_cast<short>(value)))));
}

// Whether any of the block's elements from at, aligned to 16 bytes, equals
// value.
__attribute__((target("sse2"))) bool AnyEqualSse2(const std::uint16_t* at, std::uint16_t value)
{
    const __m128i pattern = _mm_set1_epi16(static_cast<short>(value));
    const auto* v = reinterpret_cast<const __m128i*>(at);
    __m128i any = _mm_cmpeq_epi16(_mm_load_si128(v), pattern);
#pragma GCC unroll kBlock
    for (int k = 1; k < kBlock; ++k) any = _mm_or_si128(any, _mm_cmpeq_epi16(_mm_load_si128(v + k), pattern));
    return _mm_movemask_epi8(any) != 0;
}

__attribute__((target("avx2"))) unsigned EqualMask16(const std::uint16_t* at, std::uint16_t value)
{
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    return static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi16(v, _mm256_set1_epi16(static_cast<short>(value)))));
}

// Whether any of the block's elements from at, aligned to 32 bytes, equals
// value.
__attribute__((target("avx2"))) bool AnyEqualAvx2(const std::uint16_t* at, std::uint16_t value)
{
    const __m256i pattern = _mm256_set1_epi16(static_cast<short>(value));
    const auto* v = reinterpret_cast<const __m256i*>(at);
    __m256i any = _mm256_cmpeq_epi16(_mm256_load_si256(v), pattern);
#pragma GCC unroll kBlock
    for (int k = 1; k < kBlock; ++k) any = _mm256_or_si256(any, _mm256_cmpeq_epi16(_mm256_load_si256(v + k), pattern));
    return _mm256_testz_si256(any, any) == 0;
}

// The steps of both ways, for vectors of kLanes elements: Mask marks the
// elements of a vector that equal value, AnyInBlock tells whether any of a
// block's do, and Shorter finds in spans shorter than a vector. Inlined into
// each way, so that it runs with the way's own instructions.
template <std::ptrdiff_t kLanes, unsigned (*Mask)(const std::uint16_t*, std::uint16_t),
          bool (*AnyInBlock)(const std::uint16_t*, std::uint16_t), FindUInt16Function Shorter>
[[gnu::always_inline]] inline const std::uint16_t* FindByVectors(const std::uint16_t* at, const std::uint16_t* end,
                                                                 std::uint16_t value)
{
    if (end - at < kLanes) return Shorter(at, end, value);
    if (const unsigned mask = Mask(at, value)) return at + FirstMarked(mask);
    at = AlignedAfter(at, kLanes * sizeof(std::uint16_t));
    while (end - at >= kBlock * kLanes && !AnyInBlock(at, value)) at += kBlock * kLanes;
    for (; end - at >= kLanes; at += kLanes) {
        if (const unsigned mask = Mask(at, value)) return at + FirstMarked(mask);
    }
    if (at == end) return end;
    const unsigned mask = Mask(end - kLanes, value);
    return mask != 0 ? end - kLanes + FirstMarked(mask) : end;
}

}  // namespace

__attribute__((target("sse2"))) const std::uint16_t* FindUInt16Sse2(const std::uint16_t* at, const std::uint16_t* end,
                                                                    std::uint16_t value)
{
    return FindByVectors<8, EqualMask8, AnyEqualSse2, FindUInt16ByWords>(at, end, value);
}

__attribute__((target("avx2"))) const std::uint16_t* FindUInt16Avx2(const std::uint16_t* at, const std::uint16_t* end,
                                                                    std::uint16_t value)
{
    return FindByVectors<16, EqualMask16, AnyEqualAvx2, FindUInt16Sse2>(at, end, value);
}

#endif
