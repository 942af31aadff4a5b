#pragma once
// The timeline zoom of a scene (10000 = 100 %). Only the levels of the table
// are kept; anything else becomes 100 %.
#include <array>
#include <cstdint>

namespace Edit {

class FrameZoom {
public:
    static constexpr std::array<int32_t, 27> levels{20,   30,    40,    50,    75,    100,   150,   200,   300,
                                                    400,  500,   750,   1000,  1500,  2000,  3000,  4000,  5000,
                                                    7500, 10000, 15000, 20000, 30000, 40000, 50000, 75000, 100000};
    static constexpr int32_t defaultValue = 10000;

    static int32_t validate(int32_t value);
    // The position of a zoom in the table, -1 when absent.
    static int32_t indexOf(int32_t value);
    // Table arithmetic, not multiplication: delta levels from the level of
    // from (an absent value counts as -1), kept within the table.
    static FrameZoom step(const FrameZoom& from, int32_t delta);
    void set(int32_t v) { value_ = validate(v); }
    int32_t get() const { return value_; }

private:
    int32_t value_ = defaultValue;
};

}  // namespace Edit
