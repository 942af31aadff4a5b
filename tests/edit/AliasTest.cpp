#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/IniFile.h"
#include "edit/AliasFile.h"
#include "edit/EditCommand.h"
#include "edit/ObjectCopyBuffer.h"
#include "edit/ProjectFile.h"
#include "effect/EffectMenuDefine.h"
#include "effect/RegistryHooks.h"
#include "tests/edit/CommandFixture.h"

namespace EditTest {
namespace {

using namespace Edit::EditCommand;
using ObjectPtr = std::shared_ptr<Edit::Object>;

class AliasTest : public CommandFixture {
protected:
    AliasTest()
    {
        edit->dialogHooks.aliasDialog = [this](const std::wstring& title, std::wstring& name, std::wstring& label,
                                               const std::vector<std::wstring>&) {
            titles.push_back(title);
            shownNames.push_back(name);
            if (names.empty()) return false;
            name = names.front();
            names.erase(names.begin());
            label = aliasLabel;
            return true;
        };
    }

    std::wstring alias(const std::string& file) const { return System::String::utf8ToWide(aliasFile(file)); }
    // What an object is, without its identity: frames, mid points, flags,
    // effect names and item texts.
    static std::string describe(const Edit::Object& o, int32_t shift = 0)
    {
        std::string text = std::to_string(o.start + shift) + ".." + std::to_string(o.end + shift) + " [";
        for (int32_t m : o.midPoints) text += std::to_string(m) + ",";
        text += std::string("] camera=") + (o.camera ? "1" : "0") + " clipping=" + (o.clipping ? "1" : "0");
        for (const auto& e : o.effects) {
            text += " " + System::String::wideToUtf8(e->name);
            for (const auto* item : e->items) {
                try {
                    text += "|" + item->toString();
                } catch (const std::exception&) {
                    text += "|?";
                }
            }
        }
        return text;
    }
    ObjectPtr richObject(int32_t layer, int32_t start, int32_t end)
    {
        const ObjectPtr o = place(layer, start, end);
        Edit::UpdateSection section(*edit);
        o->addMidPoint(start + 30);
        o->setEffectByName(L"ぼかし");
        o->setEffectByName(L"グロー");
        o->camera = false;
        o->clipping = true;
        outputX(*o).setValue(12.5, 0);
        return o;
    }

    std::vector<std::wstring> names;
    std::vector<std::wstring> shownNames;
    std::wstring aliasLabel = L"自作";
};

TEST_F(AliasTest, OneObjectReadsBackEqualAtAnotherPlace)
{
    const ObjectPtr o = richObject(0, 100, 200);
    focus(o);
    names = {L"rich"};
    saveObjectAlias(*edit);
    EXPECT_EQ(titles.back(), L"エイリアスを作成 - オブジェクト");
    loadObjectAlias(*edit, L"%Alias%\\rich.object", 3, 0);
    ASSERT_EQ(scene().getLayer(3).objects.size(), 1u);
    const ObjectPtr loaded = scene().getLayer(3).objects[0];
    EXPECT_EQ(describe(*loaded, 100), describe(*o));
    EXPECT_EQ(scene().focusObject, loaded);
    EXPECT_TRUE(asked.empty());
    // One step: undo takes the object away.
    undo->undo();
    EXPECT_TRUE(scene().getLayer(3).objects.empty());
}

// Layers 2, 3 and 5 land at 0, 1 and 3, moved right past what is there;
// the grouped pair shares one new group.
TEST_F(AliasTest, SeveralObjectsKeepTheirLayoutAndGroups)
{
    const ObjectPtr a = richObject(2, 0, 40);
    const ObjectPtr b = place(3, 10, 50);
    const ObjectPtr c = place(5, 20, 30);
    select({a, b});
    setGroup(*edit);
    select({a, b, c});
    names = {L"three"};
    saveObjectAlias(*edit);
    place(1, 500, 520);
    loadObjectAlias(*edit, alias("three.object"), 0, 490);
    const auto& l0 = scene().getLayer(0).objects;
    const auto& l1 = scene().getLayer(1).objects;
    const auto& l3 = scene().getLayer(3).objects;
    ASSERT_EQ(l0.size(), 1u);
    ASSERT_EQ(l1.size(), 2u);
    // The block starts at 490; layer 1's span 500..540 meets 500..520, so the
    // whole block moves to start at 511.
    EXPECT_EQ(describe(*l0[0], -511), describe(*a));
    EXPECT_EQ(l1[1]->start, 521);
    EXPECT_EQ(l3.back()->start, 531);
    EXPECT_EQ(l0[0]->group, l1[1]->group);
    ASSERT_TRUE(l0[0]->group);
    EXPECT_NE(l0[0]->group, a->group);
    EXPECT_FALSE(l3.back()->group);
    EXPECT_EQ(scene().focusObject, l0[0]);
}

TEST_F(AliasTest, EffectAliasesKeepTheirOrder)
{
    TestSupport::writeFile(aliasFile("two.effect"),
                           "[Effect.0]\r\neffect.name=ぼかし\r\n[Effect.1]\r\neffect.name=グロー\r\n");
    const ObjectPtr o = place(0, 0, 40);
    {
        Edit::UpdateSection section(*edit);
        o->setEffectByName(L"シャープ");
    }
    Effect::RegistryHooks::menuCommands().loadEffectAlias(o, alias("two.effect"), o->effects[1].get(), false);
    EXPECT_EQ(stackNames(*o), (std::vector<std::wstring>{L"図形", L"標準描画", L"ぼかし", L"グロー", L"シャープ"}));
    undo->undo();
    EXPECT_EQ(stackNames(*o), (std::vector<std::wstring>{L"図形", L"標準描画", L"シャープ"}));
    // With replace the reference effect goes.
    loadEffectAlias(*edit, o, alias("two.effect"), o->effects[2].get(), true);
    EXPECT_EQ(stackNames(*o), (std::vector<std::wstring>{L"図形", L"標準描画", L"ぼかし", L"グロー"}));

    // As an object: a new object of the default length, in upper case too.
    TestSupport::writeFile(aliasFile("solo.EFFECT"), "[Effect.0]\r\neffect.name=図形\r\n");
    Effect::RegistryHooks::menuCommands().loadObjectAlias(alias("solo.EFFECT"), 4, 10);
    ASSERT_EQ(scene().getLayer(4).objects.size(), 1u);
    EXPECT_EQ(scene().getLayer(4).objects[0]->end, 90);
    EXPECT_EQ(stackNames(*scene().getLayer(4).objects[0]), (std::vector<std::wstring>{L"図形", L"標準描画"}));

    // One effect saved and read back.
    names = {L"blur"};
    saveEffectAlias(*edit, *o->effects[2]);
    EXPECT_EQ(titles.back(), L"エイリアスを作成 - ぼかし");
    System::IniFile file;
    file.loadFile(alias("blur.effect"));
    EXPECT_TRUE(file.hasSection("Effect.0"));
    EXPECT_FALSE(file.hasSection("Effect.1"));
}

// The whole effect list without its time: loaded, the object takes the
// default length at the drop frame.
TEST_F(AliasTest, AnEffectListAliasHasNoFrames)
{
    const ObjectPtr o = richObject(0, 100, 200);
    names = {L"stack"};
    saveObjectAliasFromEffects(*edit, o);
    EXPECT_EQ(titles.back(), L"エイリアスを作成 - 全体");
    System::IniFile file;
    file.loadFile(alias("stack.object"));
    ASSERT_TRUE(file.hasSection("Object"));
    EXPECT_TRUE(file.getSection("Object").findValue("frame").empty());
    loadObjectAlias(*edit, alias("stack.object"), 2, 10);
    ASSERT_EQ(scene().getLayer(2).objects.size(), 1u);
    const ObjectPtr loaded = scene().getLayer(2).objects[0];
    EXPECT_EQ(loaded->start, 10);
    EXPECT_EQ(loaded->end, 90);
    EXPECT_TRUE(loaded->midPoints.empty());
    EXPECT_FALSE(loaded->camera);
    EXPECT_EQ(stackNames(*loaded), stackNames(*o));
}

// An effect alias that fails half-way keeps what it added as one undo step.
TEST_F(AliasTest, AHalfLoadedEffectAliasIsOneUndoStep)
{
    TestSupport::writeFile(aliasFile("half.effect"),
                           "[Effect.0]\r\neffect.name=ぼかし\r\n[Effect.1]\r\neffect.name=無い効果\r\n");
    const ObjectPtr o = place(0, 0, 40);
    loadEffectAlias(*edit, o, alias("half.effect"), nullptr, false);
    EXPECT_EQ(asked, std::vector<std::wstring>{L"エイリアスの読み込みに失敗しました"});
    EXPECT_EQ(stackNames(*o), (std::vector<std::wstring>{L"図形", L"標準描画", L"ぼかし"}));
    ASSERT_EQ(steps(), 1u);
    undo->undo();
    EXPECT_EQ(stackNames(*o), (std::vector<std::wstring>{L"図形", L"標準描画"}));
}

TEST_F(AliasTest, FrameListsAndFitPlacement)
{
    struct Case {
        const char* frames;
        int32_t start, end;
        std::vector<int32_t> mids;
    } cases[] = {
        {"100,100", 0, 1, {}}, {"100,130,200", 0, 100, {30}}, {"", 0, 80, {}},  // the caller's end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        System::IniFile file;
        file.loadMemory(("[Object]\nframe=" + std::string(c.frames) + "\n[Object.0]\neffect.name=図形\n").c_str());
        const ObjectPtr o = Edit::AliasFile::loadObject(scene(), file, 7, 0, 80, false);
        EXPECT_EQ(o->start, c.start);
        EXPECT_EQ(o->end, c.end);
        EXPECT_EQ(o->midPoints, c.mids);
        settle();
        scene().clear();
    }
    // Fit: a 50-frame object takes a 20-frame gap shortened, one with a mid
    // point goes behind the next object whole.
    place(0, 0, 9);
    place(0, 30, 99);
    System::IniFile plain, keyed;
    plain.loadMemory("[Object]\nframe=0,49\n[Object.0]\neffect.name=図形\n");
    keyed.loadMemory("[Object]\nframe=0,20,49\n[Object.0]\neffect.name=図形\n");
    const ObjectPtr shortened = Edit::AliasFile::loadObject(scene(), plain, 0, 5, 80, true);
    EXPECT_EQ(shortened->start, 10);
    EXPECT_EQ(shortened->end, 29);
    settle();
    const ObjectPtr moved = Edit::AliasFile::loadObject(scene(), keyed, 0, 5, 80, true);
    EXPECT_EQ(moved->start, 100);
    EXPECT_EQ(moved->end, 149);
    // Without fit a touching range fails; on a layer not made yet it never does.
    EXPECT_THROW(Edit::AliasFile::loadObject(scene(), plain, 0, 95, 80, false), std::runtime_error);
    EXPECT_NO_THROW(Edit::AliasFile::loadObject(scene(), plain, 40, 95, 80, false));
}

// Every reader error reaches the user as the posted box; nothing is left on
// a layer and nothing is recorded.
TEST_F(AliasTest, MalformedFilesPostTheErrorAndLeaveNothing)
{
    struct Case {
        const char* file;
        const char* text;
        const char* error;
    } cases[] = {
        {"a.object", "[0]\r\nframe=1,5\r\n[0.0]\r\neffect.name=図形\r\n", "ini file parameter undefined."},
        {"b.object", "[0]\r\nlayer=1\r\nframe=5\r\n[0.0]\r\neffect.name=図形\r\n", "not enough frame number list."},
        {"c.object", "[0]\r\nlayer=1\r\nframe=9,5\r\n[0.0]\r\neffect.name=図形\r\n", "invalid frame number list."},
        {"d.object", "[0]\r\nlayer=1000000\r\nframe=1,5\r\n[0.0]\r\neffect.name=図形\r\n", "invalid layer number."},
        {"e.object", "[0]\r\nlayer=1\r\nframe=1,3,3,5\r\n[0.0]\r\neffect.name=図形\r\n", "invalid frame number list."},
        {"f.object", "[Object]\r\nframe=1,x\r\n[Object.0]\r\neffect.name=図形\r\n", "invalid stoi argument"},
        {"g.object", "[Object]\r\nframe=0,5\r\n", "no effect defined."},
        {"h.object", "[Object]\r\nframe=0,5\r\n[Object.0]\r\neffect.name=無い効果\r\n", "not found effect."},
        {"i.object", "[Object]\r\nframe=0,5\r\n[Object.0]\r\neffect.name=図形\r\n", "object overlap"},
        {"j.effect", "[Object]\r\nframe=0,5\r\n", "no effect defined."},
        {"k.object", "", "no object section."},
        {"l.object", "\xff\xfe[Object]\r\n\x01\x02", "no object section."},
    };
    place(0, 0, 10);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TestSupport::writeFile(aliasFile(c.file), c.text);
        // The reader's own error.
        System::IniFile file;
        file.loadFile(alias(c.file));
        const auto form = Edit::AliasFile::formOf(alias(c.file), file);
        try {
            if (form == Edit::AliasFile::Form::objects) {
                Edit::ObjectCopyBuffer list;
                Edit::AliasFile::loadObjectList(file, list);
            } else if (form == Edit::AliasFile::Form::object) {
                const int32_t layer = std::string(c.error) == "object overlap" ? 0 : 5;
                Edit::AliasFile::loadObject(scene(), file, layer, 0, 80, false);
            } else {
                Edit::AliasFile::loadObjectFromEffects(scene(), file, 0, 0, 80);
            }
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
        // The command's box.
        asked.clear();
        const auto before = places();
        loadObjectAlias(*edit, alias(c.file), 0, 0);
        EXPECT_EQ(asked, std::vector<std::wstring>{L"エイリアスの読み込みに失敗しました"});
        EXPECT_EQ(places(), before);
        EXPECT_EQ(steps(), 0u);
    }
}

TEST_F(AliasTest, SavesAskBeforeOverwritingAndListTheAliasAtOnce)
{
    const ObjectPtr o = place(0, 0, 10);
    focus(o);
    TestSupport::writeFile(aliasFile("taken.object"), "old");
    answer = Platform::Ui::IdCancel;
    names = {L"taken", L"free"};
    saveObjectAlias(*edit);
    EXPECT_EQ(asked, std::vector<std::wstring>{L"同名のエイリアスが存在しています\n上書きしますか？"});
    EXPECT_EQ(shownNames.back(), L"taken");  // shown again with the typed name
    EXPECT_EQ(TestSupport::readFile(aliasFile("taken.object")), "old");
    bool listed = false;
    for (const auto& a : effects->getAliasList())
        listed = listed || (a->getName() == L"free" && a->label == L"自作" && a->getExtension() == L"object");
    EXPECT_TRUE(listed);

    // An effect alias of the same name labels only itself.
    aliasLabel = L"効果";
    names = {L"free"};
    saveEffectAlias(*edit, *o->effects[0]);
    for (const auto& a : effects->getAliasList()) {
        if (a->getName() == L"free") {
            EXPECT_EQ(a->label, a->getExtension() == L"object" ? L"自作" : L"効果");
        }
    }

    // A name that leaves the alias folder is refused.
    names = {L"../escape"};
    saveObjectAlias(*edit);
    EXPECT_EQ(asked.back(), L"エイリアスの保存に失敗しました");
    EXPECT_FALSE(std::filesystem::exists(RegistryTest::folderOf(L"%Alias%").parent_path() / "escape.object"));
}

// A failed write keeps the previous file whole and says so.
TEST_F(AliasTest, AFailedSaveKeepsThePreviousFile)
{
    const ObjectPtr o = place(0, 0, 10);
    focus(o);
    std::filesystem::create_directories(aliasFile("blocked.object"));
    names = {L"blocked"};
    saveObjectAlias(*edit);
    EXPECT_EQ(asked.back(), L"エイリアスの保存に失敗しました");
    EXPECT_TRUE(std::filesystem::is_directory(aliasFile("blocked.object")));
}

}  // namespace
}  // namespace EditTest

namespace EditTest {
namespace {

// The parameters a script's header declares are saved and read back with
// the project like any other effect's.
TEST_F(AliasTest, ScriptParametersGoThroughTheProjectFile)
{
    RegistryTest::emptyFolder(L"%Script%");
    TestSupport::writeFile((RegistryTest::folderOf(L"%Script%") / "Glow.anm2").string(),
                           "--track0:Size,0,100,50\n--check@on:On,true\n--value@tint:Tint,\"red\"\n");
    Effect::RegistryHooks::setScriptTrustCheck([](const std::wstring&, const std::wstring*) { return true; });
    edit.reset();
    effects.reset();
    effects = std::make_unique<Effect::EffectService>();
    edit = std::make_unique<Edit::EditService>(&events, undo.get());
    undo->setEditService(edit.get());
    const ObjectPtr o = place(0, 0, 40);
    {
        Edit::UpdateSection section(*edit);
        o->setEffectByName(L"Glow");
        static_cast<Effect::EffectItemNumber*>(o->effects[2]->items[0])->setValue(75, 0);
        o->effects[2]->items[2]->fromString("blue");
    }
    const std::wstring path = dir.wfile(L"script.tvp2");
    Edit::ProjectFile::save(edit->getProject(), path);
    Edit::Project loaded;
    Edit::ProjectFile::load(loaded, path);
    const auto& copy = *loaded.getScene(0)->getLayer(0).objects.at(0);
    ASSERT_EQ(stackNames(copy), stackNames(*o));
    for (size_t i = 0; i < o->effects[2]->items.size(); ++i)
        EXPECT_EQ(copy.effects[2]->items[i]->toString(), o->effects[2]->items[i]->toString()) << i;
    EXPECT_EQ(copy.effects[2]->items[0]->toString(), "75.0");
    Effect::RegistryHooks::setScriptTrustCheck({});
    RegistryTest::emptyFolder(L"%Script%");
}

}  // namespace
}  // namespace EditTest
