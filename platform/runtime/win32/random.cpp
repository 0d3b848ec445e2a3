/*
 * Fills a buffer from the system's preferred random generator, in pieces that fit a ULONG; after
 * false, its contents must not be used.
 */
#include "runtime/Runtime.h"

#include <windows.h>

#include <bcrypt.h>

#include <climits>

bool SystemRandomBytes(void* out, std::size_t size)
{
    auto* at = static_cast<unsigned char*>(out);
    while (size > 0) {
        const ULONG n = size > ULONG_MAX ? ULONG_MAX : static_cast<ULONG>(size);
        if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, at, n, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) return false;
        at += n;
        size -= n;
    }
    return true;
}
