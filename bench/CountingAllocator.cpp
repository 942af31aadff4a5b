#include "bench/CountingAllocator.h"

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> allocations{0};
std::atomic<int> traceLeft{0};
std::atomic<int> traceFile{-1};
thread_local bool tracing = false;

void trace(std::size_t size)
{
    // backtrace may allocate on its first call: that allocation is not traced.
    tracing = true;
    void* frames[32];
    const int n = backtrace(frames, 32);
    char head[48];
    const int m = std::snprintf(head, sizeof head, "=== %zu\n", size);
    const int fd = traceFile.load();
    // One stack at a time, or the lines of two threads interleave.
    static std::atomic_flag busy = ATOMIC_FLAG_INIT;
    while (busy.test_and_set(std::memory_order_acquire)) {
    }
    if (fd >= 0 && m > 0 && ::write(fd, head, static_cast<size_t>(m)) == m) backtrace_symbols_fd(frames, n, fd);
    busy.clear(std::memory_order_release);
    tracing = false;
}
thread_local uint64_t threadAllocations = 0;
}  // namespace

namespace Bench {

uint64_t allocationCount()
{
    return allocations.load(std::memory_order_relaxed);
}

void traceAllocations(const char* path, int limit)
{
    traceLeft = 0;
    const int old = traceFile.exchange(::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644));
    if (old >= 0) ::close(old);
    traceLeft = limit;
}

uint64_t threadAllocationCount()
{
    return threadAllocations;
}

}  // namespace Bench

void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (traceLeft.load(std::memory_order_relaxed) > 0 && !tracing && traceLeft.fetch_sub(1) > 0) trace(size);
    ++threadAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
