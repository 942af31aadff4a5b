#include <gtest/gtest.h>

#include <functional>

#include "effect/BuiltinEffects.h"
#include "effect/EffectHooks.h"
#include "effect/EffectItemButton.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemLayerObject.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/EffectItemText.h"
#include "effect/EffectItemYUV.h"
#include "tests/effect/EffectTestSupport.h"

using namespace Effect;

namespace {

struct Items {
    EffectTest::TestEffect effect;
    EffectItemInteger integer{effect, L"整数", 5, -100, 100};
    EffectItemScene scene{effect, L"シーン", 0, 0, 1000000};
    EffectItemCheck check{effect, L"チェック", false};
    EffectItemCheckButton checkButton{effect, L"ボタン型", true};
    EffectItemText text{effect, L"テキスト", L""};
    EffectItemString string{effect, L"文字列", L""};
    EffectItemFile file{effect, L"ファイル", L"", nullptr};
    EffectItemColor color{effect, L"色", 255, 255, 255};
    EffectItemColor scriptColor{effect, L"color", 0, 0, 0, true, EffectItem::typeScriptColor};
    EffectItemYUV yuv{effect, L"YUV"};
    EffectItemButton button{effect, L"参照", [] {}};
};

// Writes with toString, then reads the text into a fresh set of items and
// compares: every kind must come back equal.
TEST(EffectItemTextForm, WritesAndReadsBackEveryKind)
{
    Hooks::setYuvSettingNames({L"BT.601", L"BT.709"});
    Items a;
    a.integer.value = -42;
    a.scene.value = 7;
    a.check.value = true;
    a.checkButton.value = false;
    a.text.text = L"a\\b\r\nc\rd\ne\\n";
    a.string.text = L"日本語 = text";
    a.file.path = L"/tmp/動画.mp4";
    a.color.red = 0x12, a.color.green = 0xab, a.color.blue = 0x00;
    a.yuv.setting = 2, a.yuv.number = 3;

    const struct {
        EffectItem& item;
        std::string text;
    } table[] = {
        {a.integer, "-42"},
        {a.scene, "7"},
        {a.check, "1"},
        {a.checkButton, "0"},
        {a.text, "a\\\\b\\nc\\nd\\ne\\\\n"},
        {a.string, "日本語 = text"},
        {a.file, "/tmp/動画.mp4"},
        {a.color, "12ab00"},
        {a.scriptColor, ""},
        {a.yuv, "BT.709,3"},
        {a.button, ""},
    };
    Items b;
    ASSERT_EQ(a.effect.items.size(), b.effect.items.size());
    for (const auto& row : table) {
        SCOPED_TRACE(System::String::wideToUtf8(row.item.name));
        EXPECT_EQ(row.item.toString(), row.text);
        EffectItem* target = nullptr;
        for (size_t k = 0; k < a.effect.items.size(); ++k)
            if (a.effect.items[k] == &row.item) target = b.effect.items[k];
        ASSERT_NE(target, nullptr);
        target->fromString(row.text);
        if (&row.item != &a.text) {
            EXPECT_TRUE(target->isEqual(row.item));
        }
    }
    // Line breaks come back as LF alone.
    EXPECT_EQ(b.text.text, L"a\\b\nc\nd\ne\\n");
    EXPECT_TRUE(b.scriptColor.unset);
    Hooks::setYuvSettingNames({});
}

TEST(EffectItemTextForm, TextEscapesOnlyBackslashAndN)
{
    EffectTest::TestEffect effect;
    EffectItemText text(effect, L"テキスト", L"");
    const struct {
        const char* in;
        const wchar_t* out;
    } table[] = {
        {"\\\\", L"\\"}, {"\\n", L"\n"}, {"\\t", L"\\t"}, {"end\\", L"end\\"}, {"\\\\n", L"\\n"}, {"", L""},
    };
    for (const auto& row : table) {
        text.fromString(row.in);
        EXPECT_EQ(text.text, row.out) << row.in;
    }
}

TEST(EffectItemTextForm, NumbersFollowTheStandardReaders)
{
    EffectTest::TestEffect effect;
    EffectItemInteger integer(effect, L"整数", 0, 0, 10);
    EffectItemCheck check(effect, L"チェック", false);
    integer.fromString("  123abc");
    EXPECT_EQ(integer.value, 123);  // no clamping
    integer.fromString("-7");
    EXPECT_EQ(integer.value, -7);
    check.fromString(" 2");
    EXPECT_TRUE(check.value);
    check.fromString("0");
    EXPECT_FALSE(check.value);
    try {
        integer.fromString("x1");
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid stoi argument");
    }
    try {
        integer.fromString("99999999999");
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "stoi argument out of range");
    }
    EXPECT_EQ(integer.value, -7);
}

TEST(EffectItemTextForm, ColourAndYuvEdgeCases)
{
    Hooks::setYuvSettingNames({L"BT.601"});
    EffectTest::TestEffect effect;
    EffectItemColor color(effect, L"色", 1, 2, 3);
    color.fromString("ff0000");
    EXPECT_EQ(color.toString(), "ff0000");
    EXPECT_FALSE(color.unset);
    color.fromString(" 00ff00 ");
    EXPECT_EQ(color.green, 255);
    color.fromString("abc");  // another length keeps the colour but sets the item
    EXPECT_EQ(color.toString(), "00ff00");
    EXPECT_THROW(color.fromString("zz0000"), std::invalid_argument);
    color.fromNumberString("16711680");
    EXPECT_EQ(color.toString(), "ff0000");
    color.fromNumberString("ff00ff");  // not an integer: read as the text form
    EXPECT_EQ(color.toString(), "ff00ff");

    EffectItemYUV yuv(effect, L"YUV", 1, 5);
    const struct {
        const char* in;
        int32_t setting;
        int32_t number;
        const char* out;
    } table[] = {
        {"", 0, 0, ""},
        {",2", 0, 2, ",2"},
        {"BT.601", 1, 0, "BT.601"},
        {"BT.601,x", 1, 0, "BT.601"},
        {"unknown,4", 0, 4, ",4"},
    };
    for (const auto& row : table) {
        yuv.fromString(row.in);
        EXPECT_EQ(yuv.setting, row.setting) << row.in;
        EXPECT_EQ(yuv.number, row.number) << row.in;
        EXPECT_EQ(yuv.toString(), row.out) << row.in;
    }
    yuv.setting = 9;
    yuv.number = 0;
    EXPECT_EQ(yuv.toString(), "自動");
    Hooks::setYuvSettingNames({});
}

TEST(EffectItemLegacyForm, ColourKeys)
{
    EffectTest::TestEffect effect;
    EffectItemColor color(effect, L"色", 10, 20, 30);
    color.fromKmoString("0", L"no_color", L"", false);
    EXPECT_FALSE(color.unset);
    color.fromKmoString("1", L"no_color", L"", false);
    EXPECT_TRUE(color.unset);
    color.fromKmoString("000000000000", L"color_yc", L"", false);
    EXPECT_FALSE(color.unset);
    EXPECT_EQ(color.toString(), "000000");
    // Y 4096 (0x1000, low byte first), no chroma: white.
    color.fromKmoString("001000000000", L"color_yc", L"", false);
    EXPECT_EQ(color.toString(), "ffffff");
    // Y 2048, Cr 1024 (0x0400): red above grey, clamped to bytes.
    color.fromKmoString("000800000004", L"color_yc", L"", false);
    EXPECT_EQ(color.red, 217);                             // (2048 + 1.402 * 1024) * 255/4096
    EXPECT_EQ(color.green, 82);                            // (2048 - 0.714 * 1024) * 255/4096
    EXPECT_EQ(color.blue, 128);                            // 127.5, halves away from zero
    color.fromKmoString("0010", L"color_yc", L"", false);  // other lengths change nothing
    EXPECT_EQ(color.red, 217);
    color.fromKmoString("00ff00", L"color", L"", false);
    EXPECT_EQ(color.toString(), "00ff00");
}

TEST(EffectItemLegacyForm, TextUnderKeyTextIsUtf16Hex)
{
    EffectTest::TestEffect effect;
    EffectItemText text(effect, L"テキスト", L"");
    // "A", "あ" (U+3042), then padding zeros.
    text.fromKmoString("410042300000", L"text", L"", false);
    EXPECT_EQ(text.text.size(), 3u);
    EXPECT_EQ(text.text.substr(0, 2), L"Aあ");
    EXPECT_EQ(text.toString(), "Aあ");  // the text form ends at the first zero unit
    text.fromKmoString("a\\nb", L"other", L"", false);
    EXPECT_EQ(text.text, L"a\nb");
    EXPECT_THROW(text.fromKmoString("zz00", L"text", L"", false), std::invalid_argument);
}

TEST(EffectItemText, ChangedRangeKeepsTheDifferingMiddle)
{
    EffectTest::TestEffect effect;
    EffectItemText before(effect, L"before", L"abcdef");
    EffectItemText after(effect, L"after", L"abXYef");
    before.getChangedRange(after);
    EXPECT_EQ(before.text, L"cd");
    EXPECT_EQ(after.text, L"XY");
    EXPECT_EQ(before.prefixLength, 2);
    EXPECT_EQ(before.suffixLength, 2);
    EXPECT_EQ(after.prefixLength, 2);

    EffectItemText current(effect, L"current", L"abcdef");
    current.copyFrom(after);
    EXPECT_EQ(current.text, L"abXYef");

    EffectItemText same1(effect, L"s1", L"same"), same2(effect, L"s2", L"same");
    same1.getChangedRange(same2);
    EXPECT_EQ(same1.text, L"same");
    EXPECT_EQ(same1.prefixLength, 0);

    // Suffix never overlaps the prefix: "aa" -> "aaa".
    EffectItemText shortText(effect, L"a", L"aa"), longText(effect, L"b", L"aaa");
    shortText.getChangedRange(longText);
    EXPECT_EQ(shortText.prefixLength + shortText.suffixLength, 2);
    EXPECT_EQ(longText.text, L"a");
}

// A reduced copy spliced into a text shorter than its prefix and suffix must
// cut both to the current text instead of reading past its end.
TEST(EffectItemText, RestoreIntoShorterTextIsClamped)
{
    EffectTest::TestEffect effect;
    EffectItemText reduced(effect, L"reduced", L"XY");
    reduced.prefixLength = 5;
    reduced.suffixLength = 4;
    const struct {
        const wchar_t* current;
        const wchar_t* result;
    } table[] = {
        {L"", L"XY"},
        {L"abc", L"abcXY"},
        {L"abcdefg", L"abcdeXYfg"},
        {L"abcdefghijk", L"abcdeXYhijk"},
    };
    for (const auto& row : table) {
        EffectItemText current(effect, L"current", row.current);
        current.copyFrom(reduced);
        EXPECT_EQ(current.text, row.result) << System::String::wideToUtf8(row.current);
    }
}

TEST(EffectItem, CopyCompareCloneAndPaths)
{
    EffectTest::EffectTestSupportGuard guard;
    EffectTest::TestEffect a, b;
    EffectItemCheckButton checkA(a, L"x", true);
    EffectItemCheckButton checkB(b, L"x", false);
    checkA.notify = true;
    checkB.copyFrom(checkA);
    EXPECT_TRUE(checkB.value);
    EXPECT_FALSE(checkB.notify);  // copyFrom copies the value only
    const auto clone = checkA.clone();
    EXPECT_EQ(clone->type, EffectItem::typeCheckButton);
    EXPECT_TRUE(clone->notify);
    EXPECT_TRUE(dynamic_cast<EffectItemCheck*>(clone.get()));
    EXPECT_FALSE(dynamic_cast<EffectItemCheckButton*>(clone.get()));

    EffectItemInteger integer(a, L"n", 1, 0, 10);
    EXPECT_EQ(integer.getFilePath(), nullptr);
    try {
        integer.setFilePath(L"/x");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("not implement."), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("Effect::EffectItem::setFilePath"), std::string::npos);
    }
    EXPECT_THROW(integer.copyFrom(checkA), std::runtime_error);

    EffectItemFile file(a, L"file", L"%AppData%/x.png", nullptr);
    EXPECT_EQ(file.path.find(L"%AppData%"), std::wstring::npos);
    file.setFilePath(L"/movies/a.mp4");
    ASSERT_NE(file.getFilePath(), nullptr);
    EXPECT_EQ(*file.getFilePath(), L"/movies/a.mp4");
}

TEST(EffectItemNumberGroup, DisplayNameAndFlag)
{
    EffectTest::EffectTestSupportGuard guard;
    EffectTest::TestEffect effect;
    EffectItemNumber x(effect, L"X", 0, -100, 100, 0.1), y(effect, L"Y", 0, -100, 100, 0.1),
        z(effect, L"Z", 0, -100, 100, 0.1);
    EffectItemNumberGroup group(effect, L"座標", {&x, &y, &z});
    EXPECT_EQ(group.getDisplayName(), L"[X,Y,Z]");
    EXPECT_EQ(x.group, &group);
    EXPECT_EQ(group.toString(), "0");
    group.fromString("1");
    EXPECT_TRUE(group.grouped);
}

}  // namespace

TEST(EffectItemLayerObject, TheCamerasTargetLayerKeepsItsTextAndHidesItsWorkingNumbers)
{
    EffectTest::BuiltinMovements movements;
    Effect::ItemOnly::CameraControl camera;
    auto* target = dynamic_cast<Effect::EffectItemLayerObject*>(camera.findItem(L"目標レイヤー"));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->type, EffectItem::typeNumber);
    EXPECT_EQ(target->toString(), "0");
    for (const EffectItem* item : camera.items) {
        EXPECT_NE(item, &target->x);
        EXPECT_NE(item, &target->positionGroup);
    }
    EXPECT_EQ(target->x.group, &target->positionGroup);
    EXPECT_EQ(target->positionGroup.members.size(), 3u);
    EXPECT_EQ(target->z.scale, 100);
    // A clone has working numbers of its own.
    target->fromString("3");
    const auto clone = target->clone();
    auto* copy = dynamic_cast<Effect::EffectItemLayerObject*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->toString(), "3");
    EXPECT_EQ(copy->y.group, &copy->positionGroup);
    EXPECT_EQ(copy->positionGroup.members[0], &copy->x);
}
