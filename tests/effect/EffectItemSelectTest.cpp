#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/GlobalTables.h"
#include "effect/EffectHooks.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemComboFile.h"
#include "effect/EffectItemMaskSelect.h"
#include "effect/EffectItemSelect.h"
#include "tests/effect/EffectTestSupport.h"

using namespace Effect;

namespace {

using SharedList = EffectItemSelect::SharedList;

std::shared_ptr<SharedList> makeList(std::initializer_list<std::pair<int32_t, const wchar_t*>> entries)
{
    auto list = std::make_shared<SharedList>();
    for (const auto& [value, label] : entries) list->addText(value, label);
    return list;
}

TEST(SharedList, FirstLabelWinsAndSharedLabelsMapToTheSmallerValue)
{
    SharedList list;
    list.addText(5, L"五");
    list.addText(2, L"同じ");
    list.addText(7, L"同じ");
    list.addText(5, L"別");
    EXPECT_STREQ(list.getLabel(5), L"五");
    EXPECT_EQ(list.getValue(L"同じ"), 2);
    EXPECT_FALSE(list.contains(L"別"));
    try {
        list.getValue(L"無い");
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid unordered_map<K, T> key");
    }
    try {
        list.getLabel(3);
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid map<K, T> key");
    }
}

TEST(EffectItemSelect, TextAndLegacyForms)
{
    EffectTest::TestEffect effect;
    auto list = makeList({{0, L"通常"}, {1, L"加算"}, {12, L"スクリーン"}});
    EffectItemSelect select(effect, L"合成モード", 1, list);
    EXPECT_EQ(select.toString(), "加算");
    select.fromString("スクリーン");
    EXPECT_EQ(select.value, 12);
    select.fromString("知らない");
    EXPECT_EQ(select.value, 12);  // not listed: unchanged

    const struct {
        const char* text;
        int32_t value;
    } table[] = {
        {"1", 1}, {"12", 12}, {"7", 0}, {"通常", 0}, {"加算", 1}, {"100", 0}, {"", 0},
    };
    for (const auto& row : table) {
        select.value = 0;
        select.fromKmoString(row.text, L"blend", L"", false);
        EXPECT_EQ(select.value, row.value) << row.text;
    }
    // A listed label whose value is not an entry falls back to the smallest value.
    auto odd = std::make_shared<SharedList>();
    odd->addEntry(3, L"三");
    odd->index[L"幽霊"] = 9;
    EffectItemSelect ghost(effect, L"x", 3, odd);
    ghost.fromString("幽霊");
    EXPECT_EQ(ghost.value, 3);
    ghost.value = 4;
    EXPECT_THROW(ghost.toString(), std::out_of_range);

    EffectItemSelectButton button(effect, L"ボタン", 0, list);
    const auto clone = button.clone();
    EXPECT_EQ(clone->type, EffectItem::typeSelectButton);
    EXPECT_FALSE(dynamic_cast<EffectItemSelectButton*>(clone.get()));
    EXPECT_TRUE(clone->isEqual(button));
}

TEST(EffectItemFontSelect, InstalledFontList)
{
    Global::defaultFontFamily = L"Noto Sans CJK JP";
    EffectItemFontSelect::setFontNames([] {
        return std::vector<std::wstring>({L"DejaVu Sans", L"Noto Sans CJK JP", L"Noto Serif"});
    });
    EffectTest::TestEffect effect;
    EffectItemFontSelect byDefault(effect, L"フォント");
    EXPECT_EQ(byDefault.value, 1);
    EXPECT_EQ(byDefault.toString(), "Noto Sans CJK JP");
    EffectItemFontSelect named(effect, L"フォント", L"Noto Serif");
    EXPECT_EQ(named.value, 2);
    EXPECT_THROW(EffectItemFontSelect(effect, L"フォント", L"Missing"), std::out_of_range);
    named.fromKmoString("0", L"font", L"", false);
    EXPECT_EQ(named.value, 0);
    // Built once: later changes of the installed fonts are not seen.
    EffectItemFontSelect::setFontNames([] { return std::vector<std::wstring>({L"Other"}); });
    EXPECT_EQ(EffectItemFontSelect::getFontList()->entries.size(), 3u);
}

TEST(EffectItemComboFile, FigureOrPath)
{
    EffectItemFigureSelect::setFigureList(makeList({{0, L"背景"}, {1, L"円"}, {2, L"四角形"}}));
    EffectTest::TestEffect effect;
    EffectItemFigureSelect figure(effect, L"図形の種類");
    EXPECT_EQ(figure.index, 1);
    EXPECT_EQ(figure.toString(), "円");
    EXPECT_EQ(figure.getDisplayName(), L"円");
    EffectItemFigureSelect square(effect, L"図形の種類", L"四角形");
    EXPECT_EQ(square.index, 2);
    EXPECT_THROW(EffectItemFigureSelect(effect, L"x", L"星"), std::out_of_range);

    figure.fromString("star");  // no dot, not a label: nothing changes
    EXPECT_EQ(figure.index, 1);
    figure.fromString("/figures/star.svg");
    EXPECT_EQ(figure.index, -1);
    EXPECT_EQ(figure.toString(), "/figures/star.svg");
    EXPECT_EQ(figure.getDisplayName(), L"star.svg");
    figure.fromString("背景");
    EXPECT_EQ(figure.index, 0);
    EXPECT_TRUE(figure.path.empty());
    figure.fromKmoString("2", L"type", L"", false);
    EXPECT_EQ(figure.index, 2);
    figure.fromKmoString("9", L"type", L"", false);
    EXPECT_EQ(figure.index, 0);
    figure.setFilePath(L"");
    EXPECT_EQ(figure.index, 0);
    figure.setFilePath(L"/x/y.png");
    EXPECT_EQ(figure.index, -1);
    const auto clone = figure.clone();
    EXPECT_TRUE(clone->isEqual(figure));
    EXPECT_FALSE(dynamic_cast<EffectItemFigureSelect*>(clone.get()));
    EffectItemFigureSelect::setFigureList({});
}

TEST(EffectItemMaskSelect, FigureSceneOrPath)
{
    EffectItemFigureSelect::setFigureList(makeList({{0, L"円"}, {1, L"四角形"}}));
    Hooks::setSceneLookup({[](int32_t id, std::wstring& name) {
                               if (id != 0 && id != 3) return false;
                               name = id == 0 ? L"Root" : L"Scene3";
                               return true;
                           },
                           [](const std::wstring& name, int32_t& id) {
                               if (name != L"Scene3") return false;
                               id = 3;
                               return true;
                           }});
    EffectTest::TestEffect effect;
    EffectItemCheck fit(effect, L"シーンの長さを合わせる", false);
    EffectItemMaskSelect mask(effect, L"マスクの種類", 1, &fit);
    EXPECT_EQ(mask.toString(), "四角形");
    mask.fromString("Scene3");
    EXPECT_EQ(mask.scene, 3);
    EXPECT_EQ(mask.figure, -1);
    EXPECT_EQ(mask.toString(), "Scene3");
    mask.fromString("*temp");
    EXPECT_EQ(mask.path, L"*temp");
    EXPECT_EQ(mask.scene, -1);
    EXPECT_EQ(mask.getFilePath(), nullptr);  // a temporary image is not a file
    EXPECT_EQ(mask.toString(), "*temp");
    mask.fromString("mask");  // nothing it could be
    EXPECT_EQ(mask.path, L"*temp");
    mask.fromString("/m/mask.png");
    ASSERT_NE(mask.getFilePath(), nullptr);
    EXPECT_EQ(*mask.getFilePath(), L"/m/mask.png");
    mask.fromString("円");
    EXPECT_EQ(mask.figure, 0);
    EXPECT_TRUE(mask.path.empty());
    mask.setScene(8);  // no such scene: the first figure
    EXPECT_EQ(mask.scene, -1);
    EXPECT_EQ(mask.figure, 0);
    mask.setScene(0);
    EXPECT_EQ(mask.toString(), "Root");
    EffectItemMaskSelect other(effect, L"マスクの種類");
    other.copyFrom(mask);
    EXPECT_TRUE(other.isEqual(mask));
    Hooks::setSceneLookup({});
    EXPECT_EQ(mask.toString(), "");  // the scene is gone
    // No scene and no figure to fall back on: the mask stays as it is.
    EffectItemFigureSelect::setFigureList(makeList({}));
    EffectItemMaskSelect bare(effect, L"マスクの種類");
    bare.setFilePath(L"/m/mask.png");
    bare.setScene(8);
    EXPECT_EQ(bare.path, L"/m/mask.png");
    EXPECT_EQ(bare.figure, -1);
    EffectItemFigureSelect::setFigureList({});
}

}  // namespace

TEST(EffectItemFontSelect, FontNamesSortIgnoringCaseWithNumbersByValue)
{
    const std::vector<std::pair<std::wstring, std::wstring>> ordered = {
        {L"Font 2", L"Font 10"}, {L"alpha", L"Beta"},    {L"Noto", L"Noto Sans"},
        {L"A02", L"A3"},         {L"DejaVu", L"dejavu"}, {L"メイリオ", L"游ゴシック"},
    };
    for (const auto& [a, b] : ordered) {
        SCOPED_TRACE(System::String::wideToUtf8(a + L" < " + b));
        EXPECT_TRUE(fontNameLess(a, b));
        EXPECT_FALSE(fontNameLess(b, a));
    }
    EXPECT_FALSE(fontNameLess(L"Same", L"Same"));
}

TEST(EffectItemFontSelect, WithoutAFontManagerTheFontsOfTheMachineAreListedSorted)
{
    // The font list is built once a process: other tests of this binary
    // may have built it already, so the check runs in a process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Global::defaultFontFamily = L"No Such Family";
            EffectItemFontSelect::useInstalledFonts();
            const auto list = EffectItemFontSelect::getFontList();
            EXPECT_FALSE(list->entries.empty());
            std::vector<std::wstring> names;
            for (const auto& [value, label] : list->entries) names.push_back(label);
            EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), fontNameLess));
            EXPECT_EQ(EffectItemFontSelect::getDefaultFontIndex(), 0);
            // An installed source stays: the font manager's list is not replaced.
            EffectItemFontSelect::useInstalledFonts();
            EXPECT_EQ(EffectItemFontSelect::getFontList(), list);
            std::fflush(stdout);
            std::_Exit(testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}
