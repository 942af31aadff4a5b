#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <memory>
#include <string>

#include "core/FixedBlockPool.h"
#include "core/InlineFunction.h"

namespace {

// Counts its live copies, to see that a task's captures are destroyed once.
struct Tracked {
    static inline int alive = 0;
    Tracked() { ++alive; }
    Tracked(const Tracked&) { ++alive; }
    Tracked(Tracked&&) noexcept { ++alive; }
    ~Tracked() { --alive; }
};

}  // namespace

TEST(InlineFunction, HoldsSmallAndLargeMoveOnlyCallablesAndDestroysEachCaptureOnce)
{
    using Task = System::InlineFunction<int(int), 32>;
    {
        auto owned = std::make_unique<int>(5);
        Task small = [p = std::move(owned), t = Tracked()](int x) { return *p + x; };
        char big[200] = {7};
        Task large = [big, t = Tracked()](int x) { return big[0] * x; };  // beyond 32 bytes: on the heap
        EXPECT_EQ(Tracked::alive, 2);
        Task moved = std::move(small);
        Task movedLarge = std::move(large);
        EXPECT_FALSE(small);
        EXPECT_FALSE(large);
        EXPECT_EQ(moved(2), 7);
        EXPECT_EQ(movedLarge(3), 21);
        EXPECT_EQ(Tracked::alive, 2);
        moved = nullptr;
        EXPECT_EQ(Tracked::alive, 1);
    }
    EXPECT_EQ(Tracked::alive, 0);
    // Empty sources make empty functions, which refuse to be called.
    Task fromEmpty = std::function<int(int)>();
    Task fromNull = static_cast<int (*)(int)>(nullptr);
    EXPECT_FALSE(fromEmpty);
    EXPECT_FALSE(fromNull);
    EXPECT_THROW(fromEmpty(1), std::bad_function_call);
}

TEST(FixedBlockPool, ReusesFreedBlocksAndNodesSpliceBetweenPooledLists)
{
    using Pool = System::FixedBlockPool<48, 8>;
    void* a = Pool::take();
    void* b = Pool::take();
    EXPECT_NE(a, b);
    Pool::give(a);
    EXPECT_EQ(Pool::take(), a);
    Pool::give(a);
    Pool::give(b);

    using List = std::list<std::string, System::PoolAllocator<std::string>>;
    List first{"x", "y"}, second;
    const std::string* node = &first.front();
    second.splice(second.end(), first, first.begin());
    EXPECT_EQ(&second.front(), node);
    EXPECT_EQ(first.front(), "y");
    second.clear();
    second.push_back("z");
    EXPECT_EQ(&second.front(), node);  // the freed node came back
}
