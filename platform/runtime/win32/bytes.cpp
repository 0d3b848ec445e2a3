#include "runtime/FindByWords.h"
#include "runtime/Kernels.h"
#include "runtime/Runtime.h"

#include <processthreadsapi.h>

// The C runtime's memchr, as Wine gives it at least, reads a byte at a
// time.
const unsigned char* FindByte(const unsigned char* at, const unsigned char* end, unsigned char byte)
{
    return FindByWords(at, end, byte);
}

// A 32-bit build runs on processors without SSE2 too, so Windows is asked.
// Its answer for AVX2 tells that the system saves the registers too; a
// system older than Windows 10 answers no, and keeps SSE2.
ProcessorFeatures ProcessorFeaturesHere()
{
    return {IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != 0,
            IsProcessorFeaturePresent(PF_AVX2_INSTRUCTIONS_AVAILABLE) != 0};
}
