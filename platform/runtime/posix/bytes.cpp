#include "runtime/Runtime.h"

#include <cstring>

// The C library's own, which reads many bytes at a time.
const unsigned char* FindByte(const unsigned char* at, const unsigned char* end, unsigned char byte)
{
    if (at == end) return end;
    const void* found = std::memchr(at, byte, static_cast<std::size_t>(end - at));
    return found != nullptr ? static_cast<const unsigned char*>(found) : end;
}
