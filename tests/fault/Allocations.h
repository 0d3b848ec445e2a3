// Counts the blocks that operator new and libxml2 hand out, and makes the
// n-th allocation from a chosen moment fail.
#pragma once

// Blocks allocated and not yet freed, by either allocator.
long LiveBlocks();

// From now on, the n-th allocation (counted from 1, either allocator) fails:
// operator new throws std::bad_alloc, libxml2's allocator gives null. 0 turns
// failing off.
void FailAllocation(long n);

// As FailAllocation, but the n-th allocation by operator new throws an
// exception that is not std::bad_alloc, and libxml2's allocations are left
// alone and not counted.
void FailAllocationWithOther(long n);

// The message of the exception that FailAllocationWithOther throws.
extern const char* const kOtherFailure;

// From now on every iconv_open fails with that errno (0: none fails); a
// shim in front of the C library's, as a system that lacks memory or the
// converter would fail it.
void FailConverterOpen(int error);

// How many allocations have been made since the last FailAllocation.
long AllocationsSinceArmed();

// Routes libxml2's allocations through the counter; call before libxml2
// allocates anything.
void CountLibxml2Allocations();
