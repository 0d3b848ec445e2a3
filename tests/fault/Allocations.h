// Counts the blocks that operator new and libxml2 hand out, and makes the
// n-th allocation from a chosen moment fail.
#pragma once

// Blocks allocated and not yet freed, by either allocator.
long LiveBlocks();

// From now on, the n-th allocation (counted from 1, either allocator) fails:
// operator new throws std::bad_alloc, libxml2's allocator gives null. 0 turns
// failing off.
void FailAllocation(long n);

// How many allocations have been made since the last FailAllocation.
long AllocationsSinceArmed();

// Routes libxml2's allocations through the counter; call before libxml2
// allocates anything.
void CountLibxml2Allocations();
