// A routine built as the kernels are, and nothing else: its block needs the
// alignment that a kernel's vector on the stack needs.
#include "runtime/Kernels.h"

void StackBlockAddress(std::uintptr_t& address)
{
    alignas(16) volatile unsigned char block[16];
    block[0] = 0;
    address = reinterpret_cast<std::uintptr_t>(&block[0]);
}
