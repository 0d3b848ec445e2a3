#include "runtime/FindUInt16.h"
#include "runtime/Runtime.h"

#include <cstdint>
#include <cstring>

#include <processthreadsapi.h>

// The C runtime's memchr, as Wine gives it at least, reads a byte at a
// time; this reads a word at a time, and a byte at a time only within the
// first word that holds byte.
const unsigned char* FindByte(const unsigned char* at, const unsigned char* end, unsigned char byte)
{
    using Word = std::uintptr_t;
    constexpr Word kOnes = ~Word{0} / 0xFF;  // 0x01 in every byte
    constexpr Word kHighs = kOnes * 0x80;
    const Word pattern = kOnes * byte;
    for (; end - at >= static_cast<std::ptrdiff_t>(sizeof(Word)); at += sizeof(Word)) {
        Word word;
        std::memcpy(&word, at, sizeof word);
        // A byte of word ^ pattern is zero where word holds byte; the test
        // is true for a word with a zero byte, and for no other.
        const Word x = word ^ pattern;
        if (((x - kOnes) & ~x & kHighs) != 0) break;
    }
    for (; at != end; ++at) {
        if (*at == byte) return at;
    }
    return end;
}

// A 32-bit build runs on processors without SSE2 too, so Windows is asked.
std::span<const FindUInt16Way> FindUInt16Ways()
{
    static const FindUInt16Way ways[] = {
        {"sse2", FindUInt16Sse2, IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != 0},
        {"words", FindUInt16ByWords, true}};
    return ways;
}
