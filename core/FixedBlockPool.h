#pragma once
// Fixed-size blocks recycled through a free list, for the small objects the
// per-frame paths make and drop (image records, cache nodes, the shared
// states of pending loads): once the first frames have run, every block
// comes from the list and the heap is not touched. Blocks go back to the
// list, never to the heap, so a pool holds as many blocks as were ever alive
// at once; they stay reachable from the list (no leak report at exit).
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>

namespace System {

template <std::size_t Size, std::size_t Align>
class FixedBlockPool {
public:
    static void* take()
    {
        {
            std::lock_guard lock(mutex_);
            if (Node* node = head_) {
                head_ = node->next;
                return node;
            }
        }
        if constexpr (blockAlign > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
            return ::operator new (blockSize, std::align_val_t{blockAlign});
        else
            return ::operator new(blockSize);
    }

    static void give(void* block) noexcept
    {
        if (!block) return;
        auto* node = static_cast<Node*>(block);
        std::lock_guard lock(mutex_);
        node->next = head_;
        head_ = node;
    }

private:
    struct Node {
        Node* next;
    };
    static constexpr std::size_t blockSize = Size < sizeof(Node) ? sizeof(Node) : Size;
    static constexpr std::size_t blockAlign = Align < alignof(Node) ? alignof(Node) : Align;
    static inline std::mutex mutex_;
    static inline Node* head_ = nullptr;
};

// The class allocation functions of a type whose objects are made and
// dropped per frame: objects of exactly T's size from T's pool, others
// (a larger derived type) from the heap.
template <class T>
void* poolNew(std::size_t size)
{
    if (size == sizeof(T)) return FixedBlockPool<sizeof(T), alignof(T)>::take();
    return ::operator new(size);
}

template <class T>
void poolDelete(void* p, std::size_t size) noexcept
{
    if (size == sizeof(T))
        FixedBlockPool<sizeof(T), alignof(T)>::give(p);
    else
        ::operator delete(p);
}

// An allocator whose single objects (list and hash nodes, allocate_shared
// blocks) come from the block pool of their size; arrays (bucket tables)
// from the heap. Stateless: every instance equals every other, so nodes
// splice freely between containers.
template <class T>
struct PoolAllocator {
    using value_type = T;

    PoolAllocator() noexcept = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n == 1) return static_cast<T*>(FixedBlockPool<sizeof(T), alignof(T)>::take());
        return std::allocator<T>{}.allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n == 1)
            FixedBlockPool<sizeof(T), alignof(T)>::give(p);
        else
            std::allocator<T>{}.deallocate(p, n);
    }

    template <class U>
    bool operator==(const PoolAllocator<U>&) const noexcept
    {
        return true;
    }
};

}  // namespace System
