#pragma once
// A replacement of the global operator new that counts every allocation, so
// that a benchmark can prove its loop allocates nothing.
#include <cstdint>

namespace Bench {

uint64_t allocationCount();
// From now on writes the call stacks of the next `limit` allocations (raw
// backtrace_symbols_fd lines, each stack headed "=== size") to the file, to
// find what a loop still allocates; a second call starts a new file.
void traceAllocations(const char* path, int limit);
// The allocations of the calling thread alone, to tell one stage's from the
// rest of a request's.
uint64_t threadAllocationCount();

}  // namespace Bench
