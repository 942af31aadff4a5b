#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Format.h"
#include "core/StringUtil.h"

using namespace System::String;

TEST(StringUtil, TimeDisplay)
{
    const struct {
        double seconds;
        const wchar_t* hundredths;
        const wchar_t* whole;
    } cases[] = {
        {-3725.5, L"-01:02:05.50", L"-01:02:05"},
        {0.999, L"00:00:00.99", L"00:00:00"},
        {0.0, L"00:00:00.00", L"00:00:00"},
        {-0.25, L"-00:00:00.25", L"-00:00:00"},
        {360000.0, L"100:00:00.00", L"100:00:00"},       // hours are not limited to two digits
        {1e13, L"2777777777:46:4", L"2777777777:46:4"},  // cut to 15 characters
    };
    for (const auto& c : cases) {
        wchar_t out[16];
        formatTimeHundredths(out, c.seconds);
        EXPECT_STREQ(out, c.hundredths) << c.seconds;
        formatTimeSeconds(out, c.seconds);
        EXPECT_STREQ(out, c.whole) << c.seconds;
    }
}

TEST(StringUtil, SplittingKeepsEveryPiece)
{
    EXPECT_EQ(split("a,,b,", ','), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(split("", ','), (std::vector<std::string>{""}));
    EXPECT_EQ(splitComma("16,-16"), (std::vector<std::string>{"16", "-16"}));
    EXPECT_EQ(splitWide(L"名前\\素材\\", L'\\'), (std::vector<std::wstring>{L"名前", L"素材", L""}));
}

TEST(StringUtil, TrimNumberJoinTrimAndReplace)
{
    const struct {
        const char* in;
        const char* out;
    } numbers[] = {{"1.500", "1.5"}, {"2.000", "2"}, {"100", "100"}, {"0.0", "0"}, {"10", "10"}};
    for (const auto& n : numbers) {
        std::string s = n.in;
        trimNumber(s);
        EXPECT_EQ(s, n.out) << n.in;
    }

    EXPECT_EQ(join(L"x", std::vector<std::wstring>{L"a", L"b"}, L';'), L"x;a;b");
    EXPECT_EQ(join(L"x", std::vector<std::wstring>{}, L';'), L"x");

    std::wstring t = L"  a b \t ";
    trim(t);
    EXPECT_EQ(t, L"a b \t");  // only U+0020 is trimmed
    t = L"   ";
    trim(t);
    EXPECT_EQ(t, L"");

    t = L"aaa";
    replaceAll(t, L"a", L"aa");  // continues after each inserted replacement
    EXPECT_EQ(t, L"aaaaaa");
    replaceAll(t, L"", L"x");
    EXPECT_EQ(t, L"aaaaaa");
}

TEST(StringUtil, PlaceholdersAreReplacedOncePerMatch)
{
    std::wstring text = L"{A}-{A}";
    int calls = 0;
    replacePlaceholders(text, [&](const std::wstring& name) -> const wchar_t* {
        ++calls;
        return name == L"A" ? L"1" : L"?";
    });
    EXPECT_EQ(text, L"1-1");
    EXPECT_EQ(calls, 2);

    text = L"{ProjectName} - {CurrentTime} {} {x";
    std::vector<std::wstring> names;
    replacePlaceholders(text, [&](const std::wstring& name) -> const wchar_t* {
        names.push_back(name);
        return name == L"ProjectName" ? L"無題" : L"12:00";
    });
    EXPECT_EQ(text, L"無題 - 12:00 {} {x");
    EXPECT_EQ(names, (std::vector<std::wstring>{L"ProjectName", L"CurrentTime"}));
}

TEST(StringUtil, FormatIsCutAt1023Utf16UnitsAndAtItsFirstNul)
{
    EXPECT_EQ(format(L"%s", std::wstring(2000, L'a')).size(), 1023u);
    // Characters past U+FFFF take two units each: 511 of them fit, and the
    // 512th, which would be split, is dropped.
    const std::wstring cut = format(L"%s", std::wstring(1000, L'\U0001F600'));
    EXPECT_EQ(cut.size(), 511u);
    EXPECT_EQ(cut.find_first_not_of(L'\U0001F600'), std::wstring::npos);
    EXPECT_EQ(format(L"a%sb", std::wstring(L"x\0y", 3)), L"ax");
}
