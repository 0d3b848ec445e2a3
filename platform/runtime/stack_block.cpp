// A routine built as the kernels are, and nothing else: its block needs the
// alignment that a kernel's vector on the stack needs.
#include "runtime/Kernels.h"

std::uintptr_t StackBlockAddress()
{
    alignas(16) volatile unsigned char block[16];
    block[0] = 0;
    return reinterpret_cast<std::uintptr_t>(&block[0]);
}
