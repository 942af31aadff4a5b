#pragma once
// The process heap.

namespace Platform::Os {

// Gives the free memory at the end of the heap and in its free pages back to
// the system, after something large (a project) was released.
void trimHeap();

}  // namespace Platform::Os
