#pragma once
// The process heap.

#include <cstdint>

namespace Platform::Os {

// Gives the free memory at the end of the heap and in its free pages back to
// the system, after something large (a project) was released.
void trimHeap();
// Bytes the heap has handed out and not yet taken back, large blocks included.
int64_t heapInUse();

}  // namespace Platform::Os
