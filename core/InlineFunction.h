#pragma once
// A move-only callable whose target lives inside the object when it fits in
// Capacity bytes, as every task the render and cache workers post does:
// posting one allocates nothing. A larger target goes to the heap, so any
// callable is still accepted.
#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace System {

template <class Signature, std::size_t Capacity = 96>
class InlineFunction;

template <class R, class... Args, std::size_t Capacity>
class InlineFunction<R(Args...), Capacity> {
public:
    InlineFunction() noexcept = default;
    InlineFunction(std::nullptr_t) noexcept {}

    template <class F, class D = std::decay_t<F>,
              class = std::enable_if_t<!std::is_same_v<D, InlineFunction> && std::is_invocable_r_v<R, D&, Args...>>>
    InlineFunction(F&& f)
    {
        if constexpr (std::is_pointer_v<D> || std::is_member_pointer_v<D> ||
                      std::is_same_v<D, std::function<R(Args...)>>) {
            // An empty pointer or function makes an empty task, as std::function does.
            if (!f) return;
        }
        if constexpr (fitsInline<D>) {
            ::new (static_cast<void*>(&storage_)) D(std::forward<F>(f));
            ops_ = &inlineOps<D>;
        } else {
            *reinterpret_cast<D**>(&storage_) = new D(std::forward<F>(f));
            ops_ = &heapOps<D>;
        }
    }

    InlineFunction(InlineFunction&& other) noexcept { moveFrom(other); }
    InlineFunction& operator=(InlineFunction&& other) noexcept
    {
        if (this != &other) {
            reset();
            moveFrom(other);
        }
        return *this;
    }
    InlineFunction& operator=(std::nullptr_t) noexcept
    {
        reset();
        return *this;
    }
    InlineFunction(const InlineFunction&) = delete;
    InlineFunction& operator=(const InlineFunction&) = delete;
    ~InlineFunction() { reset(); }

    explicit operator bool() const noexcept { return ops_ != nullptr; }

    R operator()(Args... args)
    {
        if (!ops_) throw std::bad_function_call();
        return ops_->call(&storage_, std::forward<Args>(args)...);
    }

private:
    struct Ops {
        R (*call)(void* storage, Args&&... args);
        void (*move)(void* from, void* to) noexcept;  // leaves from destroyed
        void (*destroy)(void* storage) noexcept;
    };

    template <class D>
    static constexpr bool fitsInline =
        sizeof(D) <= Capacity && alignof(D) <= alignof(std::max_align_t) && std::is_nothrow_move_constructible_v<D>;

    template <class D>
    static constexpr Ops inlineOps = {
        [](void* s, Args&&... args) -> R { return std::invoke(*static_cast<D*>(s), std::forward<Args>(args)...); },
        [](void* from, void* to) noexcept {
            ::new (to) D(std::move(*static_cast<D*>(from)));
            static_cast<D*>(from)->~D();
        },
        [](void* s) noexcept { static_cast<D*>(s)->~D(); },
    };

    template <class D>
    static constexpr Ops heapOps = {
        [](void* s, Args&&... args) -> R { return std::invoke(**static_cast<D**>(s), std::forward<Args>(args)...); },
        [](void* from, void* to) noexcept { *static_cast<D**>(to) = *static_cast<D**>(from); },
        [](void* s) noexcept { delete *static_cast<D**>(s); },
    };

    void moveFrom(InlineFunction& other) noexcept
    {
        if (!other.ops_) return;
        other.ops_->move(&other.storage_, &storage_);
        ops_ = std::exchange(other.ops_, nullptr);
    }
    void reset() noexcept
    {
        if (ops_) std::exchange(ops_, nullptr)->destroy(&storage_);
    }

    alignas(std::max_align_t) unsigned char storage_[Capacity];
    const Ops* ops_ = nullptr;
};

}  // namespace System
