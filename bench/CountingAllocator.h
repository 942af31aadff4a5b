#pragma once
// A replacement of the global operator new that counts every allocation, so
// that a benchmark can prove its loop allocates nothing.
#include <cstdint>

namespace Bench {

uint64_t allocationCount();

}  // namespace Bench
