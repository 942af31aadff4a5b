// The context menu of an effect block: its entries by block, the effect
// clipboard (copies against the effects themselves, media rules, the place
// of a paste), defaults, aliases and folding; and the rule by which an
// object gives up an effect.
#include <gtest/gtest.h>

#include "core/ErrorDialog.h"
#include "edit/SetEffectCommand.h"
#include "effect/EffectDefine.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectService.h"
#include "panels/settings/EffectItemIntegerControl.h"
#include "tests/panels/settings/PanelFixture.h"

using namespace PanelTest;
namespace Headless = Platform::Ui::Headless;
using Effect::EffectBase;

namespace {

class LevelFilter : public TestEffect {
public:
    static constexpr const char* typeName = "PanelTest::LevelFilter";
    explicit LevelFilter(const wchar_t* name = L"F1", uint8_t media = mediaVideo)
        : TestEffect(name, kindFilter, media), level(*this, L"強さ", 0, 0, 100)
    {
    }
    std::shared_ptr<EffectBase> create() override { return std::make_shared<LevelFilter>(name, media); }
    Effect::EffectItemInteger level;
};

class BlockMenu : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        registry = &System::acquireInstance<Effect::EffectService>();
        for (const wchar_t* name : {L"F1", L"F2", L"F3", L"G"}) registry->registerEffect<LevelFilter>(name);
        registry->registerEffect<LevelFilter>(L"映像だけ", EffectBase::mediaVideo);
        registry->registerEffect<LevelFilter>(L"どこでも", uint8_t{0});
        System::ErrorDialog::setErrorHandler([this](const std::wstring& text) { errors.push_back(text); });
    }
    void TearDown() override
    {
        System::ErrorDialog::setErrorHandler({});
        if (panel) panel->effectClipboard.clear();
        focus(nullptr);
        for (auto& o : objects) o->effects.clear();
        objects.clear();
        // Its definitions save into the settings file, which goes with the dock.
        System::releaseInstance<Effect::EffectService>();
        EditorFixture::TearDown();
    }
    std::shared_ptr<LevelFilter> filter(const wchar_t* name, int32_t level = 0)
    {
        auto f = std::static_pointer_cast<LevelFilter>(registry->findEffect(name).createEffect());
        f->level.value = level;
        return f;
    }
    // A video object of the filters, kept for the tear-down.
    std::shared_ptr<Edit::Object> video(int32_t layer, std::vector<std::shared_ptr<LevelFilter>> filters)
    {
        std::vector<std::shared_ptr<EffectBase>> list{
            std::make_shared<TestEffect>(L"図形", EffectBase::kindInput),
            std::make_shared<TestEffect>(L"標準出力", EffectBase::kindOutput)};
        for (auto& f : filters) list.push_back(f);
        objects.push_back(object(layer, 0, 99, std::move(list)));
        return objects.back();
    }
    // The menu of block i, choosing the entry at the path.
    MenuAnswer rightClickBlock(size_t i, const std::wstring& choose = {})
    {
        MenuAnswer menu(choose);
        const auto& r = panel->blocks.at(i)->header->controlRect;
        const int x = r.x + 30, y = r.y + r.height / 2;
        Headless::pointerMove(hwnd(), x, y);
        Headless::button(hwnd(), 3, true, x, y);
        Headless::button(hwnd(), 3, false, x, y);
        drain();
        return menu;
    }
    std::vector<std::wstring> names(const Edit::Object& o)
    {
        std::vector<std::wstring> out;
        for (const auto& e : o.effects) out.push_back(e->name);
        return out;
    }
    std::vector<int32_t> levels(const Edit::Object& o)
    {
        std::vector<int32_t> out;
        for (const auto& e : o.effects)
            if (auto* f = dynamic_cast<LevelFilter*>(e.get())) out.push_back(f->level.value);
        return out;
    }

    Effect::EffectService* registry = nullptr;
    std::vector<std::wstring> errors;
};

TEST_F(BlockMenu, TheFirstBlockAndASourceBlockOfferWhatTheyCan)
{
    video(0, {filter(L"F1")});
    objects.push_back(object(1, 0, 99, {filter(L"F2"), filter(L"F3")}));
    const struct {
        size_t object, block;
        bool removable, copyable;
    } cases[] = {{0, 0, false, false}, {0, 1, true, true}, {1, 0, false, true}, {1, 1, true, true}};
    for (const auto& c : cases) {
        focus(objects[c.object]);
        const MenuAnswer menu = rightClickBlock(c.block);
        ASSERT_EQ(menu.shown, 1);
        for (const wchar_t* e : {L"フィルタ効果を削除", L"切り取り", L"以降を切り取り"})
            EXPECT_EQ(menu.enabled(e), c.removable) << e << " " << c.object << c.block;
        for (const wchar_t* e : {L"コピー", L"以降をコピー"})
            EXPECT_EQ(menu.enabled(e), c.copyable) << e << " " << c.object << c.block;
        EXPECT_FALSE(menu.enabled(L"貼り付け")) << "the clipboard is empty";
        EXPECT_EQ(menu.has(L"オブジェクトの入力切替"), c.object == 0 && c.block == 0);
        EXPECT_TRUE(menu.enabled(L"設定を保存/初期値を標準に戻す"));
        EXPECT_TRUE(menu.has(L"オプション"));
        EXPECT_FALSE(panel->blocks.at(c.block)->selected) << "the selection ends with the menu";
    }
    focus(objects[0]);
    EXPECT_EQ(rightClickBlock(0).order.front(), L"フィルタ効果を追加");
}

TEST_F(BlockMenu, ACopyKeepsItsValuesWhileACopyAfterTakesThemAtThePaste)
{
    auto f1 = filter(L"F1", 10);
    video(0, {f1, filter(L"F2", 20)});
    focus(objects[0]);
    rightClickBlock(1, L"コピー");
    f1->level.value = 11;
    rightClickBlock(2, L"貼り付け");
    EXPECT_EQ(names(*objects[0]), (std::vector<std::wstring>{L"図形", L"標準出力", L"F1", L"F2", L"F1"}));
    EXPECT_EQ(levels(*objects[0]), (std::vector<int32_t>{11, 20, 10}));
    // Pasted any number of times; each paste one undo step.
    const size_t before = steps();
    rightClickBlock(0, L"貼り付け");
    EXPECT_EQ(levels(*objects[0]), (std::vector<int32_t>{10, 11, 20, 10}));
    EXPECT_EQ(steps(), before + 1);
    undo->undo();
    drain();
    EXPECT_EQ(levels(*objects[0]), (std::vector<int32_t>{11, 20, 10}));

    focus(objects[0]);
    rightClickBlock(1, L"以降をコピー");
    ASSERT_EQ(panel->effectClipboard.size(), 3u);
    EXPECT_EQ(panel->effectClipboard[0], f1) << "the effects themselves";
    f1->level.value = 12;
    video(1, {});
    focus(objects[1]);
    rightClickBlock(0, L"貼り付け");
    EXPECT_EQ(levels(*objects[1]), (std::vector<int32_t>{12, 20, 10}));
}

TEST_F(BlockMenu, ACopyAfterPastedOnASourceBlockGoesBehindTheOutputInOrder)
{
    video(0, {filter(L"F1", 1), filter(L"F2", 2), filter(L"F3", 3)});
    video(1, {filter(L"G", 9)});
    focus(objects[0]);
    rightClickBlock(1, L"以降をコピー");
    focus(objects[1]);
    rightClickBlock(0, L"貼り付け");
    EXPECT_EQ(names(*objects[1]), (std::vector<std::wstring>{L"図形", L"標準出力", L"F1", L"F2", L"F3", L"G"}));
    EXPECT_EQ(panel->blocks.size(), 5u);
}

TEST_F(BlockMenu, APasteSkipsFiltersWhoseMediaTheObjectCannotTake)
{
    video(0, {filter(L"映像だけ", 1), filter(L"どこでも", 2)});
    auto audioSource = std::make_shared<TestEffect>(L"音声", EffectBase::kindInput, EffectBase::mediaAudio);
    objects.push_back(object(
        1, 0, 99,
        {audioSource, std::make_shared<TestEffect>(L"音声出力", EffectBase::kindOutput, EffectBase::mediaAudio)}));
    focus(objects[0]);
    rightClickBlock(1, L"以降をコピー");
    focus(objects[1]);
    rightClickBlock(0, L"貼り付け");
    EXPECT_EQ(names(*objects[1]), (std::vector<std::wstring>{L"音声", L"音声出力", L"どこでも"}));
}

TEST_F(BlockMenu, ACutHoldsACopySoUndoingItLeavesTheClipboardAlone)
{
    auto f2 = filter(L"F2", 5);
    video(0, {filter(L"F1"), f2});
    focus(objects[0]);
    const size_t before = steps();
    rightClickBlock(2, L"切り取り");
    EXPECT_EQ(names(*objects[0]), (std::vector<std::wstring>{L"図形", L"標準出力", L"F1"}));
    EXPECT_EQ(steps(), before + 1);
    ASSERT_EQ(panel->effectClipboard.size(), 1u);
    EXPECT_NE(panel->effectClipboard[0], f2);
    undo->undo();
    drain();
    ASSERT_EQ(objects[0]->effects.size(), 4u);
    static_cast<LevelFilter&>(*objects[0]->effects[3]).level.value = 50;
    EXPECT_EQ(static_cast<LevelFilter&>(*panel->effectClipboard[0]).level.value, 5);
    // Cut-after takes this block and those below, as copies too.
    focus(objects[0]);
    rightClickBlock(1, L"以降を切り取り");
    EXPECT_EQ(names(*objects[0]), (std::vector<std::wstring>{L"図形", L"標準出力"}));
    ASSERT_EQ(panel->effectClipboard.size(), 2u);
    EXPECT_EQ(static_cast<LevelFilter&>(*panel->effectClipboard[1]).level.value, 50);
}

TEST_F(BlockMenu, AGoneDefinitionShowsTheErrorBoxAndChangesNothing)
{
    auto stray = std::make_shared<LevelFilter>(L"消えた");
    video(0, {filter(L"F1", 1), stray});
    focus(objects[0]);
    rightClickBlock(2, L"コピー");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(panel->effectClipboard.empty());
    rightClickBlock(2, L"切り取り");
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(objects[0]->effects.size(), 4u);
    // A copy-after holds the effect itself; its paste finds no definition.
    rightClickBlock(1, L"以降をコピー");
    const size_t before = steps();
    rightClickBlock(1, L"貼り付け");
    EXPECT_EQ(errors.size(), 3u);
    EXPECT_EQ(objects[0]->effects.size(), 4u);
    EXPECT_EQ(steps(), before);
}

TEST_F(BlockMenu, DefaultsResetTheEffectAndTheSavedDefaultsAreWhatAResetGives)
{
    auto f1 = filter(L"F1", 40);
    video(0, {f1});
    focus(objects[0]);
    rightClickBlock(1, L"設定を初期化");
    EXPECT_EQ(levels(*objects[0]), std::vector<int32_t>{0});
    static_cast<LevelFilter&>(*objects[0]->effects[2]).level.value = 30;
    rightClickBlock(1, L"設定を保存/現在の設定を初期値にする");
    static_cast<LevelFilter&>(*objects[0]->effects[2]).level.value = 31;
    rightClickBlock(1, L"設定を初期化");
    EXPECT_EQ(levels(*objects[0]), std::vector<int32_t>{30});
    rightClickBlock(1, L"設定を保存/初期値を標準に戻す");
    EXPECT_EQ(levels(*objects[0]), std::vector<int32_t>{30}) << "the shown effect keeps its values";
    rightClickBlock(1, L"設定を初期化");
    EXPECT_EQ(levels(*objects[0]), std::vector<int32_t>{0});
}

TEST_F(BlockMenu, TheAliasOfTheFirstBlockIsTheObjectsAndFoldingGoesAllOrNothing)
{
    video(0, {filter(L"F1"), filter(L"F2")});
    std::vector<std::wstring> titles;
    edit->dialogHooks.aliasDialog = [&](const std::wstring& title, std::wstring&, std::wstring&,
                                        const std::vector<std::wstring>&) {
        titles.push_back(title);
        return false;
    };
    focus(objects[0]);
    rightClickBlock(0, L"エイリアスを作成");
    rightClickBlock(2, L"エイリアスを作成");
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_NE(titles[0].find(L"全体"), std::wstring::npos) << "the whole object";
    EXPECT_NE(titles[1].find(L"F2"), std::wstring::npos);
    edit->dialogHooks.aliasDialog = nullptr;

    objects[0]->effects[2]->hide = true;
    const size_t before = steps();
    rightClickBlock(0, L"全ての項目を折りたたみ/展開");
    for (const auto& e : objects[0]->effects) EXPECT_TRUE(e->hide);
    EXPECT_TRUE(panel->blocks.at(2)->editors.empty());
    rightClickBlock(0, L"全ての項目を折りたたみ/展開");
    for (const auto& e : objects[0]->effects) EXPECT_FALSE(e->hide);
    EXPECT_FALSE(panel->blocks.at(2)->editors.empty());
    EXPECT_EQ(steps(), before);
}

TEST_F(BlockMenu, AnObjectKeepsItsSourceAndItsOnlyFilter)
{
    auto a = filter(L"F1"), b = filter(L"F2");
    video(0, {a});
    objects.push_back(object(1, 0, 99, {a, b}));
    Edit::Object& media = *objects[0];
    EXPECT_FALSE(media.removeEffect(media.effects[0].get()));
    EXPECT_EQ(media.effects.size(), 3u);
    Edit::Object& filters = *objects[1];
    EXPECT_TRUE(filters.removeEffect(a.get()));
    EXPECT_EQ(names(filters), std::vector<std::wstring>{L"F2"});
    EXPECT_FALSE(filters.removeEffect(b.get())) << "the last filter stays";
    // Through the menu: removed in one undo step, restored in place.
    focus(objects[0]);
    const size_t before = steps();
    rightClickBlock(1, L"フィルタ効果を削除");
    EXPECT_EQ(media.effects.size(), 2u);
    EXPECT_EQ(steps(), before + 1);
    undo->undo();
    drain();
    EXPECT_EQ(names(media), (std::vector<std::wstring>{L"図形", L"標準出力", L"F1"}));
}

}  // namespace
