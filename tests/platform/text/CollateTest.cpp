// Natural order of names, whatever the locale of the test process.
#include <gtest/gtest.h>

#include "core/StringCompare.h"

TEST(CompareNatural, DigitsAsNumbersCaseAndSymbolsIgnored)
{
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        int expected;
    } cases[] = {
        {L"a2", L"A10", -1}, {L"A10", L"a2", 1},     {L"font 9", L"font 10", -1},   {L"abc", L"ABC", 0},
        {L"a-b", L"ab", 0},  {L"ａｂｃ", L"abc", 0}, {L"カタカナ", L"かたかな", 0}, {L"Noto Sans", L"IPAGothic", 1},
        {L"", L"a", -1},     {L"x", L"x", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(System::compareNatural(c.a, c.b), c.expected)
            << testing::PrintToString(std::wstring(c.a)) << " " << testing::PrintToString(std::wstring(c.b));
}
