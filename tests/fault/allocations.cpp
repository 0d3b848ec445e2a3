/*
 * Sends operator new, operator delete and libxml2's allocation hooks through one set of counting
 * functions over malloc. The live count runs for the whole program, while the count of attempts
 * restarts whenever a failure is armed. Neither is locked, so counts are reliable only while one
 * thread allocates at a time.
 */
#include "Allocations.h"

#include <libxml/xmlmemory.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

long live = 0;
long made = 0;
long failAt = 0;

// True when this allocation is the one that must fail.
bool Fails()
{
    // Failed attempts count too, so after FailAllocation(3) the third fails and the fourth
    // succeeds again.
    ++made;
    return failAt != 0 && made == failAt;
}

void* CountedMalloc(std::size_t size)
{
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
    if (Fails()) return nullptr;
    // The live count stays as it is: one block replaces another, or on failure the old one
    // remains.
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

void FailAllocation(long n)
{
    made = 0;
    failAt = n;
}

long AllocationsSinceArmed() { return made; }

void CountLibxml2Allocations() { xmlMemSetup(CountedFree, CountedMalloc, CountedRealloc, CountedStrdup); }

void* operator new(std::size_t size)
{
    // malloc(0) may return null, which would look like exhausted memory.
    void* block = CountedMalloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void operator delete(void* block) noexcept { CountedFree(block); }

void operator delete(void* block, std::size_t) noexcept { CountedFree(block); }

namespace {

// Before main, so that libxml2 allocates nothing through another allocator.
const bool countingLibxml2 = (CountLibxml2Allocations(), true);

}  // namespace
