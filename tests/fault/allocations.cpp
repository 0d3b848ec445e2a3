/*
 * Replaces the program's operator new and delete, libxml2's allocator and iconv_open with versions
 * that can fail on demand. Blocks of both allocators come from malloc and share one count of live
 * blocks, while a second count, reset at each arming, picks the allocation that fails.
 */
#include "Allocations.h"

#include <libxml/xmlmemory.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <iconv.h>
#include <new>
#include <stdexcept>

namespace {

long live = 0;
long made = 0;
long failAt = 0;
bool failWithOther = false;
int converterOpenError = 0;

// True when this allocation is the one that must fail.
bool Fails()
{
    // Counting goes on past the failure, and just the exact match fails: with failAt at 3, calls 1
    // and 2 succeed, 3 fails and 4 succeeds.
    ++made;
    return failAt != 0 && made == failAt;
}

void* Allocate(std::size_t size)
{
    void* block = std::malloc(size);
    if (block != nullptr) ++live;
    return block;
}

void* CountedMalloc(std::size_t size)
{
    // Counted in live but not in made, so that n numbers the calls of operator new alone.
    if (failWithOther) return Allocate(size);
    if (Fails()) return nullptr;
    void* block = std::malloc(size);
    if (block != nullptr) ++live;
    return block;
}

void CountedFree(void* block)
{
    if (block == nullptr) return;
    --live;
    std::free(block);
}

void* CountedRealloc(void* block, std::size_t size)
{
    if (block == nullptr) return CountedMalloc(size);
    if (!failWithOther && Fails()) return nullptr;
    // A resized block is still one block, so live stays as it is.
    return std::realloc(block, size);
}

char* CountedStrdup(const char* text)
{
    const std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(CountedMalloc(size));
    if (copy != nullptr) std::memcpy(copy, text, size);
    return copy;
}

}  // namespace

long LiveBlocks() { return live; }

const char* const kOtherFailure = "a failure injected in place of an allocation";

void FailAllocation(long n)
{
    made = 0;
    failAt = n;
    failWithOther = false;
}

void FailAllocationWithOther(long n)
{
    // Must come first, as it clears failWithOther.
    FailAllocation(n);
    failWithOther = n != 0;
}

void FailConverterOpen(int error) { converterOpenError = error; }

long AllocationsSinceArmed() { return made; }

void CountLibxml2Allocations() { xmlMemSetup(CountedFree, CountedMalloc, CountedRealloc, CountedStrdup); }

void* operator new(std::size_t size)
{
    if (failWithOther) {
        // made already equals failAt here, so an allocation for the exception's own text gets a
        // later number and succeeds.
        if (Fails()) throw std::runtime_error(kOtherFailure);
        void* block = Allocate(size == 0 ? 1 : size);
        if (block == nullptr) throw std::bad_alloc();
        return block;
    }
    // malloc(0) may give null, which would pass for a failure, so one byte is asked for instead.
    void* block = CountedMalloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

// The library's converters are opened through this, the program's own,
// which calls the C library's unless a failure is armed.
extern "C" iconv_t iconv_open(const char* to, const char* from)
{
    if (const int error = converterOpenError) {
        errno = error;
        return reinterpret_cast<iconv_t>(-1);
    }
    using Open = iconv_t (*)(const char*, const char*);
    // RTLD_NEXT looks past this definition, which would otherwise call itself without end.
    static const auto open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "iconv_open"));
    return open(to, from);
}

void operator delete(void* block) noexcept { CountedFree(block); }

void operator delete(void* block, std::size_t) noexcept { CountedFree(block); }

namespace {

// Before main, so that libxml2 allocates nothing through another allocator.
const bool countingLibxml2 = (CountLibxml2Allocations(), true);

}  // namespace
