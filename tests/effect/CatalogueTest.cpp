#include <gtest/gtest.h>

#include <set>
#include <string>

#include "effect/BuiltinCatalogue.h"

using namespace Effect::Catalogue;

TEST(Catalogue, EffectsRunInOrderWithUniqueNames)
{
    const auto list = effects();
    ASSERT_EQ(list.size(), 81u);
    std::set<std::wstring> names;
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].order, static_cast<int>(i) + 9) << i;
        EXPECT_TRUE(names.insert(list[i].name).second) << i;
    }
    EXPECT_EQ(std::wstring(list.front().name), L"動画ファイル");
    EXPECT_EQ(std::wstring(list.back().name), L"音量調整");
    const auto moves = movements();
    ASSERT_EQ(moves.size(), 9u);
    EXPECT_EQ(std::wstring(moves[1].name), L"再生範囲");
    EXPECT_EQ(std::wstring(moves[8].name), L"移動量指定");
}

TEST(Catalogue, ItemNamesAreUniqueWithinAnEffectAndGroupsFollowNumbers)
{
    for (const EffectSpec& e : effects()) {
        std::set<std::wstring> names;
        for (size_t i = 0; i < e.items.size(); ++i) {
            const ItemSpec& item = e.items[i];
            EXPECT_TRUE(names.insert(item.name).second) << e.className << " " << i;
            if (item.kind == ItemKind::NumberGroup) {
                ASSERT_GE(i, static_cast<size_t>(item.groupSize)) << e.className;
                for (int k = 1; k <= item.groupSize; ++k)
                    EXPECT_EQ(e.items[i - k].kind, ItemKind::Number) << e.className;
            }
            if (item.kind == ItemKind::MaskSelect) {
                ASSERT_LT(i + 1, e.items.size());
                EXPECT_EQ(e.items[i + 1].kind, ItemKind::Check) << e.className;
            }
            if (item.kind == ItemKind::Select || item.kind == ItemKind::SelectButton) {
                bool found = false;
                for (const Choice& c : choices(item.list)) found |= c.value == static_cast<int>(item.value);
                EXPECT_TRUE(found) << e.className << " " << i;
            }
            if (item.kind == ItemKind::Number) {
                EXPECT_LE(item.minimum, item.value) << e.className << " " << i;
                EXPECT_LE(item.value, item.maximum) << e.className << " " << i;
            }
        }
    }
}

TEST(Catalogue, RowsOfTheReferenceTables)
{
    struct Row {
        const wchar_t* name;
        int kind, media, target;
        const wchar_t* category;
        size_t items;
    };
    const Row rows[] = {
        {L"動画ファイル", 1, 3, 3, L"", 7},
        {L"標準描画", 2, 1, 1, L"", 14},
        {L"映像再生", 2, 3, 3, L"", 15},
        {L"カメラ制御", 4, 1, 4, L"オブジェクト制御", 12},
        {L"時間制御(オブジェクト)", 4, 3, 5, L"オブジェクト制御", 4},
        {L"シーンチェンジ", 4, 1, 5, L"シーンチェンジ", 7},
        {L"並行光源(カメラ制御)", 3, 4, 4, L"カメラ制御", 7},
        {L"オフスクリーン描画", 3, 1, 1, L"", 0},
        {L"直前オブジェクト", 1, 1, 1, L"", 0},
        {L"モノラル化", 3, 2, 2, L"音声効果", 1},
    };
    for (const Row& r : rows) {
        const EffectSpec* e = findEffect(r.name);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->kind, r.kind);
        EXPECT_EQ(e->media, r.media);
        EXPECT_EQ(e->target, r.target);
        EXPECT_EQ(std::wstring(e->category), r.category);
        EXPECT_EQ(e->items.size(), r.items) << e->className;
    }
    EXPECT_EQ(findEffect(L"ぼかしX"), nullptr);
    const EffectSpec* option = findEffect(L"カメラ制御オプション");
    ASSERT_NE(option, nullptr);
    const auto facing = choices(option->items[0].list);
    ASSERT_EQ(facing.size(), 2u);
    EXPECT_EQ(facing[1].value, 3);
}
