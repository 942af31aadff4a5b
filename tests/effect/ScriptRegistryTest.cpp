#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/StringConvert.h"
#include "effect/EffectDefine.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectItemText.h"
#include "effect/EffectService.h"
#include "effect/RegistryHooks.h"
#include "effect/ScriptEffect.h"
#include "effect/ScriptFileParser.h"
#include "effect/ScriptMovement.h"
#include "tests/effect/RegistryFixture.h"

namespace {

using namespace Effect;
namespace fs = std::filesystem;

class ScriptRegistryTest : public RegistryTest::RegistryFixture {
protected:
    ScriptRegistryTest()
    {
        RegistryTest::emptyFolder(L"%Script%");
        fs::create_directories(dir.file("app"));
        EffectService::setInstallScriptFolder(dir.wfile(L"app"));
        RegistryHooks::setScriptTrustCheck([this](const std::wstring& name, const std::wstring* folder) {
            trustAsked.push_back(folder ? *folder + L"\\" + name : name);
            return trusted;
        });
    }
    ~ScriptRegistryTest() override
    {
        service.reset();
        RegistryHooks::setScriptTrustCheck({});
        EffectService::setInstallScriptFolder(L"%AppInstall%");
        RegistryTest::emptyFolder(L"%Script%");
    }

    void script(const std::string& relative, const std::string& text)
    {
        const fs::path path = RegistryTest::folderOf(L"%Script%") / relative;
        fs::create_directories(path.parent_path());
        TestSupport::writeFile(path.string(), text);
    }
    void builtin(const std::string& name, const std::string& text)
    {
        TestSupport::writeFile(dir.file("app/" + name), text);
    }
    EffectService& start()
    {
        service = std::make_unique<EffectService>();
        return *service;
    }
    ScriptEffect* find(const wchar_t* name)
    {
        try {
            return dynamic_cast<ScriptEffect*>(&service->findEffect(name).getPrototype());
        } catch (const std::exception&) {
            return nullptr;
        }
    }

    std::unique_ptr<EffectService> service;
    std::vector<std::wstring> trustAsked;
    bool trusted = true;
};

TEST_F(ScriptRegistryTest, FilesBecomeEntriesWithTheirNamesAndLabels)
{
    script("Tools/Glow.anm2", "--track0:Size,0,100,50\n");
    script("Tilt.anm2", "obj.rz = 1\n");
    script("@pack.anm2", "ignored before the first section\n@Wave\n--track0:W,0,10,1\n@ Spin \nspin()\n@\nlost\n");
    script("Deep/Er/Hidden.anm2", "");
    script("Move.tra2", "--twopoint\n");
    script("Cam.cam2", "");
    script("Obj.obj2", "");
    script("Scene.scn2", "");
    builtin("script.anm2", "@Shake\nshake()\n@ぼかし\nclash()\n@Jitter\n");
    // CP932 bytes: テスト
    script("legacy.anm", "--information:\x83\x65\x83\x58\x83\x67\r\n");
    EffectService& s = start();

    ASSERT_TRUE(find(L"Glow"));
    EXPECT_EQ(s.findEffect(L"Glow").label, L"Tools");
    EXPECT_EQ(s.findEffect(L"Tilt").label, L"アニメーション効果");
    ASSERT_TRUE(find(L"Wave@pack"));
    ASSERT_TRUE(find(L"Spin@pack"));
    EXPECT_EQ(find(L"Spin@pack")->getCommonResource()->script, "spin()\n");
    EXPECT_FALSE(find(L"Hidden"));
    EXPECT_TRUE(find(L"Shake"));
    EXPECT_TRUE(find(L"Jitter"));
    // The duplicate of a built-in is refused with a box; its file's other entries stay.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(L"ぼかし"), std::wstring::npos);
    EXPECT_FALSE(find(L"ぼかし"));
    const ScriptEffect* legacy = find(L"legacy");
    ASSERT_TRUE(legacy);
    EXPECT_EQ(legacy->getCommonResource()->information, L"テスト");
    EXPECT_EQ(legacy->getCommonResource()->engineKey, L"lua");
    EXPECT_EQ(find(L"Glow")->getCommonResource()->engineKey, L"luaJIT");
    // Kinds by extension.
    EXPECT_EQ(find(L"Cam")->media, EffectBase::mediaCamera);
    EXPECT_EQ(find(L"Obj")->kind, EffectBase::kindInput);
    EXPECT_EQ(find(L"Scene")->kind, EffectBase::kindControl);
    EXPECT_EQ(find(L"Scene")->target, 5);
    auto* move = dynamic_cast<ScriptMovement*>(&s.findMovement(L"Move").getMovement());
    ASSERT_TRUE(move);
    EXPECT_EQ(move->midPoints, 2);
    // The installation's files are never asked about; sub-folder files are
    // asked about under their folder.
    EXPECT_TRUE(std::count(trustAsked.begin(), trustAsked.end(), L"Tools\\Glow.anm2"));
    EXPECT_FALSE(std::count(trustAsked.begin(), trustAsked.end(), L"script.anm2"));

    // The information list holds the user's scripts, not the installation's.
    bool listed = false, installed = false;
    for (const auto& row : s.getScriptMenuList()) {
        listed = listed || (row[0] == L"テスト" && row[1] == L"フィルタ効果");
        installed = installed || row[0] == L"Shake";
    }
    EXPECT_TRUE(listed);
    EXPECT_FALSE(installed);
}

TEST_F(ScriptRegistryTest, RefusedOrUntrustedFilesGiveNothing)
{
    script("Glow.anm2", "");
    trusted = false;
    start();
    EXPECT_FALSE(find(L"Glow"));
    EXPECT_EQ(trustAsked, std::vector<std::wstring>{L"Glow.anm2"});
    service.reset();
    RegistryHooks::setScriptTrustCheck({});
    start();
    EXPECT_FALSE(find(L"Glow"));
}

// A reload takes edited texts of the same files only; the menus never change.
TEST_F(ScriptRegistryTest, ReloadTakesEditedTextsOnly)
{
    script("Glow.anm2", "--track0:Size,0,100,50\nold()\n");
    script("Twin.anm2", "first()\n");
    script("Sub/Twin.anm2", "second()\n");  // refused at start-up as a duplicate
    script("Gone.anm2", "gone()\n");
    script("Path.tra2", "--param:1\nold()\n");
    EffectService& s = start();
    const size_t items = find(L"Glow")->items.size();
    ASSERT_TRUE(find(L"Twin"));
    EXPECT_EQ(find(L"Twin")->getCommonResource()->script, "first()\n");

    script("Glow.anm2", "--track0:Size,0,100,50\n--track1:More,0,1,0\nnew()\n");
    script("Sub/Twin.anm2", "intruder()\n");
    script("Path.tra2", "--param:1\nnew()\n");
    script("Added.anm2", "added()\n");
    fs::remove(RegistryTest::folderOf(L"%Script%") / "Gone.anm2");
    s.registerScriptFiles();
    EXPECT_EQ(find(L"Glow")->getCommonResource()->script, "--track0:Size,0,100,50\n--track1:More,0,1,0\nnew()\n");
    EXPECT_EQ(find(L"Glow")->items.size(), items);
    EXPECT_EQ(find(L"Twin")->getCommonResource()->script, "first()\n");
    EXPECT_FALSE(find(L"Added"));
    EXPECT_EQ(find(L"Gone")->getCommonResource()->script, "gone()\n");
    EXPECT_EQ(dynamic_cast<ScriptMovement&>(s.findMovement(L"Path").getMovement()).getScript(), "--param:1\nnew()\n");
}

// Placed instances own copies of the declared parameters.
TEST_F(ScriptRegistryTest, InstancesOwnTheirParameters)
{
    script("Glow.anm2", "--track0:Size,0,100,50\n--check0:On,1\n");
    EffectService& s = start();
    const auto a = s.createEffect(L"Glow");
    const auto b = s.createEffect(L"Glow");
    ASSERT_EQ(a->items.size(), 2u);
    static_cast<EffectItemNumber*>(a->items[0])->setValue(70, 0);
    EXPECT_EQ(static_cast<EffectItemNumber*>(b->items[0])->valueAt(0), 50);
    EXPECT_EQ(static_cast<ScriptEffect&>(*a).findVariable("track0"), a->items[0]);
    EXPECT_EQ(std::wstring(a->name), L"Glow");
    b->setItemData(*a);
    EXPECT_EQ(static_cast<EffectItemNumber*>(b->items[0])->valueAt(0), 70);
}

struct HeaderCase {
    const char* text;
    const char* variable;  // null: nothing declared
    uint8_t type;
    const char* value;  // the item's text form
};

// The header directives, each line on its own.
TEST_F(ScriptRegistryTest, HeaderDirectives)
{
    const HeaderCase cases[] = {
        {"--track0:Size,0,100,50", "track0", EffectItem::typeNumber, "50.0"},
        {"--track@size:Size,0,100,50,1", "@local size", EffectItem::typeNumber, "50"},
        {"--check@flag:Flag,true", "@local flag", EffectItem::typeCheck, "1"},
        {"--check@flag:Flag,1", "@local flag", EffectItem::typeCheckInteger, "1"},
        {"--check0:Flag,0", "check0", EffectItem::typeCheck, "0"},
        {"--color:0xff", "@local color", EffectItem::typeColor, "0000ff"},
        {"--color@c:Tint,nil", "@local c", EffectItem::typeScriptColor, ""},
        {"--select@mode:Mode=2,A=1,B=2,C=3", "@local mode", EffectItem::typeSelect, "B"},
        {"--select@mode:Mode=9,A=1,B=2,C=3", "@local mode", EffectItem::typeSelect, "A"},
        {"--value@v:Value", "@local v", 100, ""},
        {"--value@v:Value,\"text\"", "@local v", EffectItem::typeString, "text"},
        {"--value@v:Value,{1,2}", "@local v", 100, "{1"},
        {"--file:", "@local file", EffectItem::typeFile, ""},
        {"--text@t:T,a\\nb", "@local t", EffectItem::typeText, "a\\nb"},
        {"--dialog:Size,size=10;Flag/chk,local flag=1", "size", 100, "10"},
        {"--dialog:Size,size=10;Flag/chk,local flag=1", "@flag", EffectItem::typeCheck, "1"},
        {"--dialog:Tint/col,tint=\"ff0000\"", "@tint", EffectItem::typeColor, "ff0000"},
        {"--param:a=1;b=\"x\"", "b", EffectItem::typeString, "x"},
        {"--track0:Size,x,100", nullptr, 0, nullptr},
        {"  --track0:Size,0,100,50", nullptr, 0, nullptr},
        {"--[[\n--track0:Size,0,100,50\n]]", nullptr, 0, nullptr},
        {"obj.x = 1\n--track0:Size,0,100,50", "track0", EffectItem::typeNumber, "50.0"},
    };
    std::string file;
    for (size_t i = 0; i < std::size(cases); ++i) file += "@c" + std::to_string(i) + "\n" + cases[i].text + "\n";
    builtin("script.anm2", file);
    TestSupport::LogCapture log;
    start();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const HeaderCase& c = cases[i];
        SCOPED_TRACE(c.text);
        const std::wstring name = L"c" + std::to_wstring(i);
        ScriptEffect* effect = find(name.c_str());
        ASSERT_TRUE(effect);
        if (!c.variable) {
            EXPECT_TRUE(effect->items.empty());
            continue;
        }
        EffectItem* item = effect->findVariable(c.variable);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->type, c.type);
        EXPECT_EQ(item->toString(), c.value);
    }
    // Details the text forms do not show.
    auto* size = static_cast<EffectItemNumber*>(find(L"c0")->findVariable("track0"));
    EXPECT_EQ(size->scale, 10);
    EXPECT_EQ(size->maximum, 1000);
    EXPECT_EQ(find(L"c5")->findVariable("@local color")->name, L"色");
    EXPECT_EQ(find(L"c12")->findVariable("@local file")->name, L"ファイル");
    EXPECT_EQ(static_cast<EffectItemText*>(find(L"c13")->findVariable("@local t"))->text, L"a\nb");
    bool warned = false;
    for (const auto& l : log.lines)
        warned = warned || (l.type == "WARN" && l.place == "Effect::ScriptEffect::makeScriptParams" &&
                            l.text.find("script params load faild [c18]") != std::string::npos);
    EXPECT_TRUE(warned);
}

TEST_F(ScriptRegistryTest, ScriptSettingsDirectives)
{
    builtin("script.anm2",
            "@a\n--script:lua\n--label:Tools\\Sub\n--information:about\n--track0:X,0,1,0\n--track0:Y,0,1,0\n");
    EffectService& s = start();
    ScriptEffect* a = find(L"a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->getCommonResource()->engineKey, L"lua");
    EXPECT_EQ(a->getCommonResource()->information, L"about");
    EXPECT_EQ(s.findEffect(L"a").label, L"Tools\\Sub");
    // A name declared twice keeps its first item; both are shown.
    EXPECT_EQ(a->items.size(), 2u);
    EXPECT_EQ(a->findVariable("track0"), a->items[0]);
}

TEST_F(ScriptRegistryTest, ScriptFileCuts)
{
    struct Case {
        const char* text;
        bool builtin;
        std::vector<std::wstring> names;
    } cases[] = {
        {"no sections\n", true, {}},
        {"\xEF\xBB\xBF@lost\na\n@kept\nb\n", true, {L"kept"}},
        {"@ \nx\n@one\r\ny\r\n", true, {L"one"}},
        {"whole\n", false, {L"plain"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TestSupport::writeFile(dir.file("plain.anm2"), c.text);
        std::vector<std::wstring> names;
        for (const auto& e : ScriptFileParser::loadScriptFile(dir.wfile(L"plain.anm2"), false, c.builtin))
            names.push_back(e.name);
        EXPECT_EQ(names, c.names);
    }
    TestSupport::LogCapture log;
    EXPECT_TRUE(ScriptFileParser::loadScriptFile(dir.wfile(L"missing.anm2"), false, false).empty());
    EXPECT_EQ(log.count("WARN"), 1u);
}

}  // namespace
