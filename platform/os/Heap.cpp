#include "platform/os/Heap.h"

#include <malloc.h>

namespace Platform::Os {

int64_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>(info.uordblks) + static_cast<int64_t>(info.hblkhd);
}

void trimHeap()
{
    malloc_trim(0);
}

}  // namespace Platform::Os
