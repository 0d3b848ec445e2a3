#include "runtime/Kernels.h"
#include "runtime/Runtime.h"

#include <cstring>

// The C library's own, which reads many bytes at a time.
const unsigned char* FindByte(const unsigned char* at, const unsigned char* end, unsigned char byte)
{
    if (at == end) return end;
    const void* found = std::memchr(at, byte, static_cast<std::size_t>(end - at));
    return found != nullptr ? static_cast<const unsigned char*>(found) : end;
}

// libgcc asks the processor, and for AVX2 whether the system saves its
// registers too.
ProcessorFeatures ProcessorFeaturesHere()
{
#if defined(KX_X86_KERNELS)
    __builtin_cpu_init();
    return {__builtin_cpu_supports("sse2") != 0, __builtin_cpu_supports("avx2") != 0};
#else
    return {false, false};
#endif
}
