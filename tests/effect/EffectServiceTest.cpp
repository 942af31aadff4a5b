#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>

#include "core/IniFile.h"
#include "core/StringConvert.h"
#include "effect/BuiltinCatalogue.h"
#include "effect/BuiltinEffects.h"
#include "effect/EffectBase.h"
#include "effect/EffectItem.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectService.h"
#include "effect/MovementBase.h"
#include "effect/MovementDirectory.h"
#include "effect/Movements.h"
#include "effect/RegistryHooks.h"
#include "tests/effect/RegistryFixture.h"

using namespace Effect;
using RegistryTest::RegistryFixture;

namespace {

std::vector<std::wstring> namesOf(const std::vector<EffectMenuDefine*>& list)
{
    std::vector<std::wstring> names;
    for (const auto* d : list) names.push_back(d->getName());
    return names;
}

bool contains(const std::vector<std::wstring>& names, const wchar_t* name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A class whose construction fails, for the registration's failure box.
class FailingEffect : public BuiltinEffect {
public:
    static constexpr const char* typeName = "Test::FailingEffect";
    static const wchar_t* effectName() { return L"動画ファイル"; }
    FailingEffect() : BuiltinEffect(Catalogue::effects()[0]) { throw std::runtime_error("no resources"); }
    std::shared_ptr<EffectBase> create() override { return std::make_shared<FailingEffect>(); }
};

}  // namespace

class EffectServiceTest : public RegistryFixture {};

TEST_F(EffectServiceTest, CatalogueAndMovementsInRegistrationOrder)
{
    EffectService service;
    EXPECT_EQ(EffectService::instance(), &service);
    EXPECT_TRUE(service.isInitialized());
    std::vector<std::wstring> expected;
    for (const auto& e : Catalogue::effects()) expected.push_back(e.name);
    const auto all = service.getEffectMenuList(0, 0, 0);
    EXPECT_EQ(namesOf(all), expected);
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i]->order, static_cast<int32_t>(i) + 9);

    std::vector<std::wstring> movements;
    for (const auto* m : service.getMovementList()) movements.push_back(m->getName());
    EXPECT_EQ(movements,
              (std::vector<std::wstring>{L"移動無し", L"直線移動", L"直線移動(時間制御)", L"補間移動",
                                         L"補間移動(時間制御)", L"ランダム移動", L"瞬間移動", L"移動量指定"}));
    // The callback may add what the menus do not list by themselves.
    const auto withRange = service.getMovementList(
        [&](std::vector<MovementDefine*>& list) { list.push_back(&service.findMovement(L"再生範囲")); });
    ASSERT_EQ(withRange.size(), 9u);
    EXPECT_EQ(withRange[1]->getName(), L"再生範囲");

    // The default movements are published for the number items.
    EXPECT_EQ(MovementDirectory::noMovePointer(), &service.findMovement(L"移動無し").getMovement());
    EXPECT_EQ(MovementDirectory::movieRange(), &service.findMovement(L"再生範囲").getMovement());
}

TEST_F(EffectServiceTest, MenuListsFilterByKindMediaAndTarget)
{
    EffectService service;
    struct Case {
        uint8_t kind, media, target;
        std::vector<const wchar_t*> in, out;
    };
    const Case cases[] = {
        // Object menu: sources, controls and the particle output.
        {200,
         0,
         0,
         {L"動画ファイル", L"グループ制御", L"パーティクル出力", L"シーンチェンジ"},
         {L"標準描画", L"ぼかし"}},
        // Filter menu.
        {201, 0, 0, {L"ぼかし", L"音量調整", L"並行光源(カメラ制御)"}, {L"テキスト", L"カメラ制御"}},
        // Both media: video-only and audio-only filters are offered.
        {201, 3, 0, {L"ぼかし", L"音量調整"}, {L"並行光源(カメラ制御)"}},
        {201, 1, 0, {L"ぼかし"}, {L"音量調整", L"並行光源(カメラ制御)"}},
        {201, 2, 0, {L"音量調整", L"音量フェード"}, {L"ぼかし"}},
        // Camera objects see only the camera filters.
        {201,
         4,
         4,
         {L"並行光源(カメラ制御)", L"環境光(カメラ制御)", L"ライトブルーム(カメラ制御)"},
         {L"ぼかし", L"材質設定(カメラ制御)"}},
        // Entries for both media serve every media but camera.
        {0, 1, 0, {L"動画ファイル", L"時間制御(オブジェクト)", L"映像再生"}, {L"音声ファイル"}},
        {0, 4, 0, {L"並行光源(カメラ制御)"}, {L"動画ファイル", L"ぼかし"}},
        // Target 5 (time control, scene change) only for filter 5 or 0.
        {0, 0, 1, {L"ぼかし", L"カメラ制御オプション"}, {L"シーンチェンジ", L"カメラ制御", L"音量調整"}},
        {4, 0, 5, {L"シーンチェンジ", L"時間制御(オブジェクト)"}, {L"グループ制御"}},
        {2, 0, 0, {L"標準描画", L"パーティクル出力"}, {L"ぼかし"}},
    };
    for (const Case& c : cases) {
        const auto list = service.getEffectMenuList(c.kind, c.media, c.target);
        const auto names = namesOf(list);
        for (const auto* n : c.in)
            EXPECT_TRUE(contains(names, n))
                << int(c.kind) << "/" << int(c.media) << " " << System::String::wideToUtf8(n);
        for (const auto* n : c.out)
            EXPECT_FALSE(contains(names, n))
                << int(c.kind) << "/" << int(c.media) << " " << System::String::wideToUtf8(n);
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](auto* a, auto* b) { return a->order < b->order; }));
    }
}

TEST_F(EffectServiceTest, OutputEffectOfEachSource)
{
    EffectService service;
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"フレームバッファ", L"基本出力"},
        {L"画像ファイル", L"標準描画"},
        {L"テキスト", L"標準描画"},
        {L"図形", L"標準描画"},
        {L"モデルファイル", L"標準描画"},
        {L"直前オブジェクト", L"標準描画"},
        {L"音声波形表示", L"標準描画"},
        {L"音声ファイル", L"音声再生"},
        {L"オーディオバッファ", L"音声再生"},
        {L"動画ファイル", L"映像再生"},
        {L"シーン", L"映像再生"},
    };
    for (const auto& [source, output] : cases)
        EXPECT_EQ(service.getOutputEffect(service.findEffect(source)).getName(), output);
    // The waveform's empty file is the current scene's sound, and says so in its row.
    const auto wave = service.findEffect(L"音声波形表示").createEffect();
    const EffectItemFile* file = nullptr;
    for (const EffectItem* item : wave->items)
        if (item->name == L"ファイル") file = dynamic_cast<const EffectItemFile*>(item);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::wstring(file->emptyText), L"現在のシーンの音声");
    try {
        service.getOutputEffect(service.findEffect(L"並行光源(カメラ制御)"));
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("invalid input effect type."), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("Effect::EffectService::getOutputEffect"), std::string::npos);
    }
}

TEST_F(EffectServiceTest, DuplicateAndFailedRegistrationsAreRefusedWithABox)
{
    EffectService service;
    ASSERT_TRUE(boxes.empty());
    EXPECT_EQ(service.registerEffect<ItemOnly::BokashiFilter>(), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], L"Failed to register effect. [ぼかし]\n\nDuplicate effects with the same key exist.");
    EXPECT_EQ(service.findEffect(L"ぼかし").order, 39);
    EXPECT_EQ(service.registerMovement<LinearMove>(), nullptr);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], L"Failed to register movement. [直線移動]\n\nDuplicate movements with the same key exist.");
    EXPECT_EQ(service.registerEffect<FailingEffect>(), nullptr);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2], L"Failed to register effect. [Test::FailingEffect]\n\nno resources");
    // The refused duplicates used up order numbers 90 and 91; the failed
    // construction took none.
    service.registerAlias(L"object", 100);
    TestSupport::writeFile(aliasFile("A.object"), "");
    service.registerAlias(L"object", 100);
    ASSERT_EQ(service.getAliasList().size(), 1u);
    EXPECT_EQ(service.getAliasList()[0]->order, 92);
}

TEST_F(EffectServiceTest, LookupsAreExact)
{
    EffectService service;
    for (const wchar_t* name : {L"", L"ぼかしX", L"Group"}) {
        try {
            service.findEffect(name);
            FAIL();
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("not found effect."), std::string::npos);
        }
    }
    EXPECT_THROW(service.findMovement(L"直線移動 "), std::runtime_error);
    EXPECT_EQ(service.createEffect(L"ぼかしX"), nullptr);
    auto blur = service.createEffect(L"ぼかし");
    ASSERT_NE(blur, nullptr);
    EXPECT_TRUE(service.findEffect(L"ぼかし").isDefineOf(*blur));
    EXPECT_FALSE(service.findEffect(L"放射ブラー").isDefineOf(*blur));
    EXPECT_EQ(service.getDefaultEffect<ItemOnly::BokashiFilter>(), &service.findEffect(L"ぼかし").getPrototype());
    EXPECT_NE(service.findEffect(L"グループ制御").getName(), service.findEffect(L"グループ制御(音声)").getName());
}

TEST_F(EffectServiceTest, ControlsThatActBelowAnswerWithTheirLayerCount)
{
    EffectService service;
    for (const wchar_t* name : {L"グループ制御", L"カメラ制御", L"グループ制御(音声)", L"時間制御(オブジェクト)"}) {
        auto control = service.createEffect(name);
        ASSERT_NE(control, nullptr);
        EffectItem& range = control->getLayerRange();
        EXPECT_EQ(range.type, EffectItem::typeLayerRange);
        EXPECT_EQ(range.name, L"対象レイヤー数");
    }
    TestSupport::LogCapture log;
    auto blur = service.createEffect(L"ぼかし");
    try {
        blur->getLayerRange();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("not implement."), std::string::npos);
    }
}

TEST_F(EffectServiceTest, CategoriesAreDistinctInMenuOrder)
{
    EffectService service;
    const auto labels = service.getCategoryList();
    EXPECT_EQ(labels, (std::vector<std::wstring>{L"オブジェクト制御", L"カスタムオブジェクト", L"色調整",
                                                 L"クリッピング", L"ぼかし", L"光効果", L"装飾", L"抽出", L"変形",
                                                 L"加工", L"配置", L"切り替え効果", L"シーンチェンジ",
                                                 L"アニメーション効果", L"カメラ制御", L"基本効果", L"音声効果"}));
}

TEST_F(EffectServiceTest, InputEffectForADroppedFile)
{
    EffectService service;
    EXPECT_EQ(std::wstring(service.getInputEffectName(L"/x/memo.TXT")), L"テキスト");
    EXPECT_EQ(service.getInputEffectName(L"/x/movie.avi"), nullptr);
    InputProbes probes;
    probes.figureAccepts = [](const std::wstring& ext) { return ext == L"svg"; };
    probes.figureOpens = [](const std::wstring& path) { return path.find(L"bad") == std::wstring::npos; };
    probes.modelAccepts = [](const std::wstring& ext) { return ext == L"obj"; };
    probes.modelLoads = [](const std::wstring&) { return false; };
    probes.openInput = [](const std::wstring& path, InputFileInfo& info) {
        if (path.ends_with(L"one.avi"))
            info = {true, 1, true};
        else if (path.ends_with(L"still.png"))
            info = {true, 1, false};
        else if (path.ends_with(L"clip.avi"))
            info = {true, 300, true};
        else if (path.ends_with(L"song.wav"))
            info = {false, 0, true};
        else
            return false;
        return true;
    };
    probes.videoExtensions = [] { return std::vector<std::wstring>{L"avi", L"png"}; };
    probes.audioExtensions = [] { return std::vector<std::wstring>{L"wav"}; };
    RegistryHooks::setInputProbes(probes);
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"a.svg", L"図形"},
        {L"one.avi", L"音声ファイル"},
        {L"still.png", L"画像ファイル"},
        {L"clip.avi", L"動画ファイル"},
        {L"song.wav", L"音声ファイル"},
        {L"model.obj", nullptr},
        {L"bad.svg", nullptr},
    };
    for (const auto& [path, name] : cases) {
        const wchar_t* got = service.getInputEffectName(path);
        if (name)
            EXPECT_EQ(got ? std::wstring(got) : L"(null)", name);
        else
            EXPECT_EQ(got, nullptr) << System::String::wideToUtf8(path);
    }
    EXPECT_TRUE(service.isInputFile(L"x.WAV"));
    EXPECT_TRUE(service.isInputFile(L"x.obj"));
    EXPECT_FALSE(service.isInputFile(L"x.doc"));
    RegistryHooks::setInputProbes({});
}

TEST_F(EffectServiceTest, AliasesHaveDistinctKeysAndLazyFlags)
{
    TestSupport::writeFile(aliasFile("A.object"), "[Effect.0]\r\neffect.name=音声ファイル\r\n");
    TestSupport::writeFile(aliasFile("A.effect"), "[Object]\r\n");
    TestSupport::writeFile(aliasFile("Intro.old.object"), "");
    EffectService service;
    const auto& aliases = service.getAliasList();
    ASSERT_EQ(aliases.size(), 3u);
    EXPECT_EQ(aliases[0]->getKey(), "Effect.object.A");
    EXPECT_EQ(aliases[1]->getName(), L"Intro.old");
    EXPECT_EQ(aliases[2]->getKey(), "Effect.effect.A");
    EXPECT_EQ(aliases[0]->order, 90);
    EXPECT_EQ(aliases[0]->getMediaFlags(), 2);
    EXPECT_EQ(aliases[2]->getMediaFlags(), 0);  // no Effect.0: tried again next time
    TestSupport::writeFile(aliasFile("A.effect"), "[Effect.0]\r\neffect.name=ぼかし\r\n");
    EXPECT_EQ(aliases[2]->getMediaFlags(), 1);
    // The object menu takes object aliases, the filter menu effect aliases.
    EXPECT_TRUE(contains(namesOf(service.getEffectMenuList(200, 2, 0)), L"A"));
    const auto filterMenu = service.getEffectMenuList(201, 1, 0);
    EXPECT_EQ(std::count_if(filterMenu.begin(), filterMenu.end(), [](auto* d) { return d->getKind() == 101; }), 1);
    service.setAliasCategory(L"Intro.old", L"object", L"タイトル");
    EXPECT_EQ(aliases[1]->label, L"タイトル");
}

TEST_F(EffectServiceTest, MenuSettingsPersistInTheMainSettingsFile)
{
    {
        EffectService service;
        service.findEffect(L"ぼかし").order = 5;
        service.findEffect(L"ぼかし").hide = 1;
    }
    auto& file = Setting::SettingService::mainSettingsFile();
    EXPECT_EQ(file.getSection("Effect.ぼかし").getValue("order").text, "5");
    EXPECT_EQ(file.getSection("Effect.ぼかし").getValue("hide").text, "1");
    EXPECT_EQ(file.getSection("Effect.ぼかし").getValue("label").text, "ぼかし");
    EXPECT_EQ(file.getSection("Movement.移動無し").getValue("order").text, "0");
    EffectService again;
    const auto list = again.getEffectMenuList(201, 1, 0);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0]->getName(), L"ぼかし");
    EXPECT_EQ(list[0]->hide, 1);
}

namespace {

class HiddenEntry final : public Menu::MenuDefineBase {
public:
    HiddenEntry() : MenuDefineBase("Font", L"Hidden", 3, L"", false) {}
    const std::wstring& getName() const override { return name; }
    std::wstring name = L"Hidden";
};

}  // namespace

TEST_F(EffectServiceTest, AnEntryBuiltHiddenWritesHideOne)
{
    {
        HiddenEntry entry;
        EXPECT_EQ(entry.hide, 1);
        EXPECT_EQ(entry.getKey(), "Font.Hidden");
    }
    auto& file = Setting::SettingService::mainSettingsFile();
    EXPECT_EQ(file.getSection("Font.Hidden").getValue("hide").text, "1");
    EXPECT_EQ(file.getSection("Font.Hidden").getValue("order").text, "3");
}

TEST_F(EffectServiceTest, LegacyNamesGoThroughTheEffectConfiguration)
{
    System::IniFile config;
    config.loadMemory("[OldScript]\nOldBlur=ぼかし\nGone=消えた効果\n");
    EffectService service(&config);
    EXPECT_EQ(service.convertLegacyEffectName(L"OldBlur"), L"ぼかし");
    EXPECT_EQ(service.convertLegacyEffectName(L"Other"), L"Other");
    EXPECT_EQ(&service.findLegacyEffect(L"OldBlur"), &service.findEffect(L"ぼかし"));
    EXPECT_EQ(&service.findLegacyEffect(L"座標"), &service.findEffect(L"座標"));
    EXPECT_THROW(service.findLegacyEffect(L"Gone"), std::runtime_error);
    try {
        service.getDefaultEffect<FailingEffect>();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("default effect not found"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("Test::FailingEffect"), std::string::npos);
    }
}

TEST(EffectServiceWithoutSettings, FailsAtOnceWithoutBoxes)
{
    std::vector<std::wstring> boxes;
    ErrorBox::setHandler([&](const std::wstring& text) { boxes.push_back(text); });
    EXPECT_THROW(EffectService service, std::runtime_error);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(EffectService::instance(), nullptr);
    ErrorBox::setHandler({});
}
