#include <gtest/gtest.h>

#include <filesystem>

#include "core/IniFile.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "effect/EffectHooks.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectItemText.h"
#include "tests/effect/EffectTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace Effect;

namespace {

std::shared_ptr<EffectItemSelect::SharedList> blendList()
{
    auto list = std::make_shared<EffectItemSelect::SharedList>();
    list->addEntry(0, L"通常");
    list->addEntry(1, L"加算");
    list->addEntry(2, L"減算");
    return list;
}

// Items declared so that their names do not sort in item order.
struct Shadow : EffectTest::TestEffect {
    Shadow() : TestEffect(L"シャドー") {}
    std::shared_ptr<EffectBase> create() override { return std::make_shared<Shadow>(); }
    EffectItemNumber x{*this, L"X", 0, -2000, 2000, 1};
    EffectItemNumber alpha{*this, L"濃さ", 40, 0, 100, 0.1};
    EffectItemColor color{*this, L"影色", 0, 0, 0};
    EffectItemText text{*this, L"テキスト", L""};
    EffectItemSelect blend{*this, L"合成モード", 0, blendList()};
    EffectItemCheck separate{*this, L"影を別オブジェクトで描画", false};
    EffectItemInteger count{*this, L"Count", 1, 0, 100};
};

class EffectSectionTest : public ::testing::Test {
protected:
    std::string save(const EffectBase& effect)
    {
        const std::string path = dir.file("a.effect");
        System::IniFile::Save writer(System::String::utf8ToWide(path));
        writer.writeSection("Effect.0");
        effect.saveIniSectionParameter(writer);
        writer.close();
        return TestSupport::readFile(path);
    }
    void load(EffectBase& effect, const std::string& text)
    {
        System::IniFile ini;
        ini.loadMemory(text.c_str());
        effect.loadIniSectionParameter(ini.getIndexedSection("Effect", 0));
    }

    EffectTest::BuiltinMovements movements;
    TestSupport::TempDir dir;
    System::IniFile file;
};

TEST_F(EffectSectionTest, WrittenAndReadBackGivesAnEqualEffect)
{
    Shadow a;
    a.x.fromString("-10,25,100,直線移動,3");
    a.alpha.fromString("12.5");
    a.color.fromString("ff8000");
    a.text.text = L"一行目\r\n二行目 \\ end";
    a.blend.value = 2;
    a.separate.value = true;
    a.count.value = 9;
    a.hide = true;
    const std::string text = save(a);
    EXPECT_EQ(text,
              "[Effect.0]\r\n"
              "effect.name=シャドー\r\n"
              "display.hide=1\r\n"
              "X=-10,25,100,直線移動,3\r\n"
              "濃さ=12.5\r\n"
              "影色=ff8000\r\n"
              "テキスト=一行目\\n二行目 \\\\ end\r\n"
              "合成モード=減算\r\n"
              "影を別オブジェクトで描画=1\r\n"
              "Count=9\r\n");

    Shadow b;
    load(b, text);
    for (size_t k = 0; k < a.items.size(); ++k) {
        if (a.items[k] == &a.text) continue;  // CR LF comes back as LF
        EXPECT_TRUE(b.items[k]->isEqual(*a.items[k])) << k;
    }
    EXPECT_EQ(b.text.text, L"一行目\n二行目 \\ end");
    EXPECT_TRUE(b.hide);
    EXPECT_FALSE(b.disable);
    EXPECT_FALSE(b.lock);
}

TEST_F(EffectSectionTest, FlagsAndMissingKeys)
{
    EffectTest::TestEffect empty(L"空");
    empty.disable = empty.lock = true;
    EXPECT_EQ(save(empty), "[Effect.0]\r\neffect.name=空\r\neffect.disable=1\r\ndisplay.lock=1\r\n");

    Shadow b;
    b.disable = true;
    b.count.value = 55;
    load(b, "[Effect.0]\neffect.disable=0\nX=5\n");
    EXPECT_FALSE(b.disable);
    EXPECT_EQ(b.count.value, 55);  // a missing key leaves the item as it was
    EXPECT_EQ(b.x.values, std::vector<int32_t>({5}));

    Shadow c;
    c.lock = true;
    EXPECT_THROW(load(c, "[Effect.0]\ndisplay.lock=x\nX=7\n"), std::runtime_error);
}

TEST_F(EffectSectionTest, BadItemGivesOneWarningAndTheRestLoads)
{
    Shadow b;
    TestSupport::LogCapture log;
    load(b, "[Effect.0]\nX=1,2,直線移動,0\n濃さ=abc\n影色=00ff00\n合成モード=加算\nCount=3\nunknown=1\n");
    EXPECT_EQ(log.count("WARN"), 1u);
    bool found = false;
    for (const auto& line : log.lines)
        if (line.type == "WARN") {
            found = line.place == "Effect::EffectBase::loadIniSectionParameter" &&
                    line.text.find("invalid stod argument") != std::string::npos;
        }
    EXPECT_TRUE(found);
    EXPECT_EQ(b.x.values, std::vector<int32_t>({1, 2}));
    EXPECT_EQ(b.alpha.values, std::vector<int32_t>({400}));  // kept its default
    EXPECT_EQ(b.color.toString(), "00ff00");
    EXPECT_EQ(b.blend.value, 1);
    EXPECT_EQ(b.count.value, 3);
}

TEST_F(EffectSectionTest, LegacySection)
{
    // The mapping comes from "effect.conf" of the settings service.
    std::filesystem::create_directories(dir.file("data"));
    std::filesystem::create_directories(dir.file("install"));
    TestSupport::writeFile(dir.file("data/effect.conf"), "[OldScript.シャドー]\r\ncol=影色\r\ncount=Count\r\n");
    TestSupport::writeFile(dir.file("install/effect.conf"), "[OldScript.シャドー]\nX=Count\ncol=色\n");
    TestSupport::writeFile(dir.file("install/style.conf"),
                           "[Layout]\nSettingItemHeight=20\nExplorerHeaderHeight=24\nListItemHeight=18\n");
    Setting::SettingFolders folders;
    folders.data = dir.wfile(L"data");
    folders.install = dir.wfile(L"install");
    folders.measure = [] { return Platform::Os::SystemMetrics(); };
    System::acquireInstance<Setting::SettingService>(folders);
    Hooks::setTrackValueConverter([](std::string_view text) { return std::string(text); });
    Shadow b;
    TestSupport::LogCapture log;
    file.loadMemory("[0.0]\n_name=シャドー\n_disable=1\nX=12\ncol=ff0000\ncount=x\n合成モード=1\nnothing=3\n");
    b.loadKmoSectionParameter(file.getSection("0.0"));
    EXPECT_TRUE(b.disable);
    EXPECT_EQ(b.x.values, std::vector<int32_t>({12}));  // an item name is used directly
    EXPECT_EQ(b.count.value, 1);                        // mapped, but malformed: kept
    EXPECT_EQ(b.color.toString(), "ff0000");
    EXPECT_EQ(b.blend.value, 1);
    EXPECT_TRUE(log.contains("WARN", "Effect::EffectBase::loadKmoSectionParameter",
                             System::String::toAnsi(L"ini file effect parameter invalid. [シャドー](count)")));
    EXPECT_EQ(b.findKmoItem(L"col"), &b.color);
    EXPECT_EQ(b.findKmoItem(L"none"), nullptr);
    System::releaseInstance<Setting::SettingService>();
    EXPECT_EQ(b.findKmoItem(L"col"), nullptr);
    Hooks::setTrackValueConverter({});
}

}  // namespace
