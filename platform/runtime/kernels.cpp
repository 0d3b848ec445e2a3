// The one table of ways, and the choice among them. Each platform's backend
// tells only what the processor has (ProcessorFeaturesHere).
#include "runtime/Kernels.h"

std::array<KernelWay, kKernelWays> KernelWaysFor(ProcessorFeatures features)
{
#if defined(KX_X86_KERNELS)
    // FindUInt16's AVX2 way hands spans shorter than its vectors to the SSE2
    // one.
    return {{{"avx2", FindUInt16Avx2, FindMarksAvx2, FindNonAsciiAvx2, features.avx2 && features.sse2},
             {"sse2", FindUInt16Sse2, FindMarksSse2, FindNonAsciiSse2, features.sse2},
             {"portable", FindUInt16ByWords, FindMarksByBytes, FindNonAsciiByWords, true}}};
#else
    static_cast<void>(features);
    return {{{"portable", FindUInt16ByWords, FindMarksByBytes, FindNonAsciiByWords, true}}};
#endif
}

std::span<const KernelWay> KernelWays()
{
    static const std::array<KernelWay, kKernelWays> ways = KernelWaysFor(ProcessorFeaturesHere());
    return ways;
}

const KernelWay& FirstThatRuns(std::span<const KernelWay> ways)
{
    for (const KernelWay& way : ways) {
        if (way.runs) return way;
    }
    return ways.back();
}

const KernelWay& Kernels()
{
    static const KernelWay& way = FirstThatRuns(KernelWays());
    return way;
}
