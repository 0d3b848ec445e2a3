#include "runtime/FindByWords.h"
#include "runtime/FindUInt16.h"
#include "runtime/Runtime.h"

#include <processthreadsapi.h>

// The C runtime's memchr, as Wine gives it at least, reads a byte at a
// time.
const unsigned char* FindByte(const unsigned char* at, const unsigned char* end, unsigned char byte)
{
    return FindByWords(at, end, byte);
}

// A 32-bit build runs on processors without SSE2 too, so Windows is asked.
std::span<const FindUInt16Way> FindUInt16Ways()
{
    static const FindUInt16Way ways[] = {
        {"sse2", FindUInt16Sse2, IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != 0},
        {"words", FindUInt16ByWords, true}};
    return ways;
}
