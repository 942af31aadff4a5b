#include <gtest/gtest.h>

#include <filesystem>

#include "core/FileName.h"
#include "core/IniFile.h"
#include "core/StringConvert.h"
#include "effect/BuiltinCatalogue.h"
#include "effect/BuiltinEffects.h"
#include "effect/EffectBase.h"
#include "effect/EffectItem.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemComboFile.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemMaskSelect.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectItemText.h"
#include "effect/EffectItemYUV.h"
#include "effect/EffectService.h"
#include "tests/effect/RegistryFixture.h"

using namespace Effect;
using RegistryTest::RegistryFixture;

namespace {

// The body lines of a saved section, without the header.
std::vector<std::string> bodyLines(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return lines;
}

std::string saveSection(EffectBase& effect, const std::wstring& path)
{
    System::IniFile::Save save(path);
    save.writeSection("Effect.0");
    effect.saveIniSectionParameter(save);
    save.close();
    return TestSupport::readFile(System::FileName::toNative(path));
}

// Gives an item a value other than its default, so that reading it back
// shows the value really travelled through the file.
void perturb(EffectItem& item)
{
    if (auto* n = dynamic_cast<EffectItemNumber*>(&item)) {
        const int32_t v = n->defaultValue == n->maximum ? n->minimum : n->maximum;
        n->setValue(v / static_cast<double>(n->scale), 0);
    } else if (auto* c = dynamic_cast<EffectItemCheck*>(&item)) {
        c->value = !c->value;
    } else if (auto* color = dynamic_cast<EffectItemColor*>(&item)) {
        color->red = 1;
        color->green = 0x80;
        color->blue = 0xfe;
        color->unset = false;
    } else if (auto* select = dynamic_cast<EffectItemSelect*>(&item)) {
        select->value = select->list->entries.rbegin()->first;
    } else if (auto* text = dynamic_cast<EffectItemText*>(&item)) {
        text->text = L"一行目\n=二行目\\";
    } else if (auto* file = dynamic_cast<EffectItemFile*>(&item)) {
        file->path = L"/data/画像.png";
    } else if (auto* integer = dynamic_cast<EffectItemInteger*>(&item)) {
        integer->value = integer->value == integer->maximum ? integer->minimum - 1 : integer->maximum;
    } else if (auto* yuv = dynamic_cast<EffectItemYUV*>(&item)) {
        yuv->number = 1;
    } else if (auto* combo = dynamic_cast<EffectItemComboFile*>(&item)) {
        combo->index = 3;
    } else if (auto* mask = dynamic_cast<EffectItemMaskSelect*>(&item)) {
        mask->figure = 2;
    } else if (auto* group = dynamic_cast<EffectItemNumberGroup*>(&item)) {
        group->grouped = !group->grouped;
    }
}

}  // namespace

class EffectDefaultsTest : public RegistryFixture {};

TEST_F(EffectDefaultsTest, EveryBuiltinWritesItsItemsInOrderAndReadsBackEqual)
{
    // The text source names its font by the installed fonts.
    EffectItemFontSelect::setFontNames([] { return std::vector<std::wstring>{L"Noto Sans CJK JP", L"Noto Serif"}; });
    EffectService service;
    const std::wstring path = dir.wfile(L"section.ini");
    for (const Catalogue::EffectSpec& entry : Catalogue::effects()) {
        SCOPED_TRACE(entry.className);
        auto effect = service.createEffect(entry.name);
        ASSERT_NE(effect, nullptr);
        ASSERT_EQ(effect->items.size(), entry.items.size()) << entry.className;
        for (EffectItem* item : effect->items) perturb(*item);
        const auto lines = bodyLines(saveSection(*effect, path));
        ASSERT_GE(lines.size(), 2u + entry.items.size()) << entry.className;
        EXPECT_EQ(lines[0], "[Effect.0]");
        EXPECT_EQ(lines[1], "effect.name=" + System::String::wideToUtf8(entry.name));
        for (size_t i = 0; i < entry.items.size(); ++i) {
            const std::string key = System::String::wideToUtf8(entry.items[i].name) + "=";
            EXPECT_EQ(lines[2 + i].substr(0, key.size()), key) << entry.className << " item " << i;
        }
        // Read back into a fresh effect: every value is equal.
        System::IniFile file;
        file.loadFile(path);
        auto copy = service.createEffect(entry.name);
        copy->loadIniSectionParameter(file.getIndexedSection("Effect", 0));
        auto fresh = service.createEffect(entry.name);
        for (size_t i = 0; i < entry.items.size(); ++i) {
            EXPECT_TRUE(copy->items[i]->isEqual(*effect->items[i])) << entry.className << " item " << i;
            if (entry.items[i].kind != Catalogue::ItemKind::Button) {
                EXPECT_FALSE(fresh->items[i]->isEqual(*effect->items[i])) << entry.className << " item " << i;
            }
        }
    }
}

TEST_F(EffectDefaultsTest, ReferenceItemTexts)
{
    EffectService service;
    const std::wstring path = dir.wfile(L"section.ini");
    struct Case {
        const wchar_t* effect;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {L"拡大率", {"拡大率=100.000", "X=100.000", "Y=100.000", "Z=100.000"}},
        {L"カメラ制御オプション", {"オブジェクトの向き=標準", "裏面を表示しない=0"}},
        {L"エッジ抽出", {"強さ=100.0", "しきい値=0.00", "色=ffffff", "輝度エッジを抽出=1", "透明度エッジを抽出=0"}},
        {L"時間制御(オブジェクト)", {"位置=0.000", "繰り返し=1", "コマ落ち=1", "対象レイヤー数=0"}},
        {L"インターレース解除", {"解除方法=奇数"}},
    };
    for (const Case& c : cases) {
        auto effect = service.createEffect(c.effect);
        const auto lines = bodyLines(saveSection(*effect, path));
        ASSERT_GE(lines.size(), 2 + c.lines.size());
        for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(lines[2 + i], c.lines[i]);
    }
    // The option text selects its key.
    TestSupport::writeFile(System::FileName::toNative(path),
                           "[Effect.0]\r\neffect.name=カメラ制御オプション\r\nオブジェクトの向き=カメラの方を向く\r\n");
    System::IniFile file;
    file.loadFile(path);
    auto option = service.createEffect(L"カメラ制御オプション");
    option->loadIniSectionParameter(file.getIndexedSection("Effect", 0));
    const auto lines = bodyLines(saveSection(*option, path));
    EXPECT_EQ(lines[2], "オブジェクトの向き=カメラの方を向く");
    // Notifying items.
    auto edge = service.createEffect(L"エッジ抽出");
    EXPECT_TRUE(edge->items[3]->notify);
    EXPECT_TRUE(edge->items[4]->notify);
    EXPECT_FALSE(edge->items[0]->notify);
}

TEST_F(EffectDefaultsTest, DefaultFileSavesReloadsAndResets)
{
    EffectService service;
    EffectDefine& define = service.findEffect(L"ぼかし");
    EXPECT_EQ(define.getDefaultFilePath(), System::FileName::expanded(L"%Default%\\ぼかし.effect"));
    auto* prototype = static_cast<ItemOnly::BokashiFilter*>(define.getDefaultValueEffect());
    auto* range = static_cast<EffectItemNumber*>(prototype->findItem(L"範囲"));
    EXPECT_DOUBLE_EQ(range->valueAt(0), 5);

    auto effect = service.createEffect(L"ぼかし");
    static_cast<EffectItemNumber*>(effect->items[0])->setValue(40, 0);
    static_cast<EffectItemCheck*>(effect->items[3])->value = true;
    // Another definition's effect is ignored.
    define.saveDefaultValue(*service.createEffect(L"放射ブラー"));
    EXPECT_FALSE(std::filesystem::exists(defaultFile("ぼかし.effect")));

    define.saveDefaultValue(*effect);
    const std::string text = TestSupport::readFile(defaultFile("ぼかし.effect"));
    EXPECT_EQ(text.rfind("[Effect.0]\r\neffect.name=ぼかし\r\n範囲=40\r\n", 0), 0u);
    // The prototype keeps its values until the defaults are asked for.
    EXPECT_DOUBLE_EQ(range->valueAt(0), 5);
    EXPECT_EQ(define.getDefaultValueEffect(), prototype);
    EXPECT_DOUBLE_EQ(range->valueAt(0), 40);
    EXPECT_TRUE(static_cast<EffectItemCheck*>(prototype->findItem(L"サイズ固定"))->value);

    define.resetDefaultValue(*effect);
    EXPECT_FALSE(std::filesystem::exists(defaultFile("ぼかし.effect")));
    EXPECT_DOUBLE_EQ(range->valueAt(0), 5);
    EXPECT_FALSE(static_cast<EffectItemCheck*>(prototype->findItem(L"サイズ固定"))->value);
    // Resetting again without a file still gives fresh values.
    range->setValue(7, 0);
    define.resetDefaultValue(*effect);
    EXPECT_DOUBLE_EQ(range->valueAt(0), 5);
}

TEST_F(EffectDefaultsTest, AMissingDefaultFileIsConsultedOnce)
{
    EffectService service;
    EffectDefine& define = service.findEffect(L"透明度");
    auto* prototype = static_cast<ItemOnly::BasicAlpha*>(define.getDefaultValueEffect());
    TestSupport::writeFile(defaultFile("透明度.effect"), "[Effect.0]\r\neffect.name=透明度\r\n透明度=50.00\r\n");
    define.getDefaultValueEffect();
    EXPECT_DOUBLE_EQ(static_cast<EffectItemNumber*>(prototype->items[0])->valueAt(0), 0);
}

TEST_F(EffectDefaultsTest, AFailedSaveIsReported)
{
    EffectService service;
    EffectDefine& define = service.findEffect(L"ぼかし");
    std::filesystem::remove_all(RegistryTest::folderOf(L"%Default%"));
    auto effect = service.createEffect(L"ぼかし");
    EXPECT_THROW(define.saveDefaultValue(*effect), std::exception);
    std::filesystem::create_directories(RegistryTest::folderOf(L"%Default%"));
}

TEST_F(EffectDefaultsTest, ADamagedDefaultFileLeavesFreshValues)
{
    TestSupport::writeFile(defaultFile("透明度.effect"),
                           "[Effect.0]\r\neffect.name=透明度\r\neffect.disable=x\r\n透明度=50.00\r\n");
    EffectService service;
    TestSupport::LogCapture log;
    auto* prototype = service.findEffect(L"透明度").getDefaultValueEffect();
    EXPECT_DOUBLE_EQ(static_cast<EffectItemNumber*>(prototype->items[0])->valueAt(0), 0);
    EXPECT_EQ(log.count("WARN"), 1u);
}
