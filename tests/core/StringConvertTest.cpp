#include <gtest/gtest.h>

#include "core/StringConvert.h"

using namespace System::String;

TEST(StringConvert, Utf8AndWideRoundTrip)
{
    const std::wstring samples[] = {L"", L"plain ascii", L"日本語のテキスト", L"mixed é ß €",
                                    std::wstring(1, static_cast<wchar_t>(0x1F600))};
    for (const auto& s : samples) {
        EXPECT_EQ(utf8ToWide(wideToUtf8(s)), s);
        std::string narrow;
        wideToUtf8(s.c_str(), narrow);
        std::wstring back;
        utf8ToWide(narrow.c_str(), back);
        EXPECT_EQ(back, s);
    }
}

TEST(StringConvert, InvalidUtf8GivesReplacementCharacters)
{
    const struct {
        const char* bytes;
        std::wstring wide;
    } cases[] = {
        {"a\xFF" "b", L"a\uFFFDb"},
        {"\xC3", L"\uFFFD"},                         // truncated two-byte sequence
        {"\xE3\x81" "x", L"\uFFFDx"},                // truncated three-byte sequence: one U+FFFD
        {"\xC0\xAF", L"\uFFFD\uFFFD"},               // overlong form
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},     // an encoded surrogate
        {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
    };
    for (const auto& c : cases) EXPECT_EQ(utf8ToWide(c.bytes), c.wide) << c.bytes;
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));
    EXPECT_TRUE(isValidUtf8("\xE6\x97\xA5"));
}

TEST(StringConvert, LoneSurrogatesBecomeReplacementCharacters)
{
    std::wstring s = L"a";
    s.push_back(static_cast<wchar_t>(0xD800));
    s += L"b";
    EXPECT_EQ(wideToUtf8(s), "a\xEF\xBF\xBD" "b");
    const std::u16string lone = {u'x', static_cast<char16_t>(0xDC00), u'y'};
    EXPECT_EQ(fromUtf16(lone), L"x\uFFFDy");
}

TEST(StringConvert, ConversionStopsAtTheFirstNul)
{
    const std::string withNul("ab\0cd", 5);
    EXPECT_EQ(utf8ToWide(withNul), L"ab");
    EXPECT_EQ(wideToUtf8(std::wstring(L"xy\0z", 4)), "xy");
}

TEST(StringConvert, Utf16FormIsTheSameOnEveryPlatform)
{
    const std::wstring emoji(1, static_cast<wchar_t>(0x1F600));
    const std::u16string units = toUtf16(emoji);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0], 0xD83D);
    EXPECT_EQ(units[1], 0xDE00);
    EXPECT_EQ(fromUtf16(units), emoji);
}

TEST(StringConvert, AnsiCodePageIsShiftJis)
{
    const std::wstring text = L"日本語テキストabc";
    const std::string ansi = toAnsi(text);
    EXPECT_EQ(ansi, "\x93\xfa\x96\x7b\x8c\xea\x83\x65\x83\x4c\x83\x58\x83\x67" "abc");
    EXPECT_EQ(fromAnsi(ansi), text);
    EXPECT_EQ(toAnsi(L""), "");
}
