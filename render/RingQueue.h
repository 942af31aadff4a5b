#pragma once
// A first-in, first-out queue on one block that it reuses: once its capacity
// covers the longest queue, pushing and popping allocate nothing (a deque
// frees and takes a block every few dozen entries).
#include <cstddef>
#include <utility>
#include <vector>

namespace Render {

template <class T>
class RingQueue {
public:
    void reserve(size_t n)
    {
        if (n > slots_.size()) grow(n);
    }
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    size_t capacity() const { return slots_.size(); }

    // Grows (doubling) only when full.
    void push_back(T value)
    {
        if (count_ == slots_.size()) grow(slots_.empty() ? 8 : slots_.size() * 2);
        slots_[(head_ + count_) % slots_.size()] = std::move(value);
        ++count_;
    }
    T& front() { return slots_[head_]; }
    const T& front() const { return slots_[head_]; }
    T& operator[](size_t i) { return slots_[(head_ + i) % slots_.size()]; }
    // The entry leaves by value, so that what it owns goes where the caller wants.
    T take_front()
    {
        T value = std::move(slots_[head_]);
        slots_[head_] = T();
        head_ = (head_ + 1) % slots_.size();
        --count_;
        return value;
    }
    void pop_front() { (void)take_front(); }
    void clear()
    {
        while (count_ > 0) pop_front();
        head_ = 0;
    }

private:
    void grow(size_t n)
    {
        std::vector<T> next(n);
        for (size_t i = 0; i < count_; ++i) next[i] = std::move(slots_[(head_ + i) % slots_.size()]);
        slots_ = std::move(next);
        head_ = 0;
    }

    std::vector<T> slots_;
    size_t head_ = 0;
    size_t count_ = 0;
};

}  // namespace Render
