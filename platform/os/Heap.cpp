#include "platform/os/Heap.h"

#include <malloc.h>

namespace Platform::Os {

void trimHeap()
{
    malloc_trim(0);
}

}  // namespace Platform::Os
