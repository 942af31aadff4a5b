// Legacy scene files ("kmo", CP932 INI text) imported as new scenes: layers
// and frames from 1-based numbers, chained objects joined into sections,
// groups, script-based effects by type, the filter-object rule, the per-object
// errors with their one warning box, a failed scene section leaving the
// project as it was, and the legacy track texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "edit/EditBox.h"
#include "edit/Group.h"
#include "edit/Project.h"
#include "edit/ProjectConvert.h"
#include "edit/ProjectFile.h"
#include "effect/EffectHooks.h"
#include "platform/os/Codepage.h"
#include "tests/edit/ServiceFixture.h"
#include "tests/support/TestSupport.h"

namespace {

class KmoImportTest : public EditTest::ServiceFixture {
protected:
    KmoImportTest()
    {
        // The tables come from the data folder's "effect.conf" of the settings service.
        TestSupport::writeFile(dir.file("data/effect.conf"),
                               "[OldScript]\n旧図形=図形\n"
                               "[OldScript.trackmode]\n0=瞬間移動\n1=直線移動\nSingleSection=3\n"
                               "[OldScript.カスタムオブジェクト]\n3=図形\n");
        auto& withTables = System::acquireInstance<Setting::SettingService>(folders);
        effects.reset();
        effects = std::make_unique<Effect::EffectService>(&withTables.effectConfig);
        Edit::setBoxHook([this](const std::wstring& text, unsigned) {
            posted.push_back(text);
            return 1;
        });
    }
    ~KmoImportTest() override
    {
        Edit::setBoxHook({});
        // Everything that may read the tables goes before them.
        edit.reset();
        undo.reset();
        effects.reset();
        System::releaseInstance<Setting::SettingService>();
    }

    // The text written in the ANSI code page, as the legacy editor wrote it.
    std::wstring kmo(const std::string& name, const std::string& utf8)
    {
        TestSupport::writeFile(dir.file(name), Platform::Os::utf8ToAnsi(utf8));
        return dir.wfile(System::String::utf8ToWide(name));
    }

    static std::string itemText(const Edit::Object& o, const wchar_t* effect, const wchar_t* item)
    {
        for (const auto& e : o.effects)
            if (std::wstring(e->name) == effect)
                for (const auto* i : e->items)
                    if (i->name == item) return i->toString();
        return "(missing)";
    }

    std::vector<std::wstring> posted;
    static constexpr const char* scene = "[kelmat]\nwidth=640\nheight=360\nrate=30\nscale=1\naudio_rate=44100\n";
};

TEST_F(KmoImportTest, ObjectsChainsGroupsAndScriptTypesBecomeOneNewCurrentScene)
{
    const std::string text = std::string(scene) +
                             // A run of three on layer 1: one object 0-89 with two mid points.
                             "[0]\nlayer=1\nstart=1\nend=30\n[0.0]\n_name=旧図形\n[0.1]\n_name=標準描画\nX=0,100,1\n"
                             "[1]\nlayer=1\nstart=31\nend=60\nchain=1\n[1.0]\n_name=図形\n[1.1]\n_name=標準描画\n"
                             "X=100,200,1\n"
                             "[2]\nlayer=1\nstart=61\nend=90\nchain=1\n[2.0]\n_name=図形\n[2.1]\n_name=標準描画\n"
                             "X=200,300,1\n"
                             // A chain with a gap stays two objects; both in group 5.
                             "[3]\nlayer=2\nstart=1\nend=10\ngroup=5\n[3.0]\n_name=図形\n"
                             "[4]\nlayer=2\nstart=12\nend=20\nchain=1\ngroup=5\n[4.0]\n_name=図形\n"
                             // A camera filter object imports; a plain filter object only with overlay.
                             "[5]\nlayer=3\nstart=1\nend=10\ncamera=0\n[5.0]\n_name=並行光源(カメラ制御)\n"
                             "[6]\nlayer=4\nstart=1\nend=10\noverlay=1\n[6.0]\n_name=ぼかし\n"
                             // A script-based effect named by its type.
                             "[7]\nlayer=5\nstart=1\nend=10\ngroup=6\n[7.0]\n_name=カスタムオブジェクト\ntype=3\n";
    const auto path = kmo("imported.kmo", text);
    const int32_t before = edit->getCurrentScene()->id;
    TestSupport::LogCapture log;
    ASSERT_TRUE(edit->loadSceneFromKmoFile(path));
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(log.count("WARN"), 0u);
    EXPECT_TRUE(log.contains("INFO", "Edit::EditService::updateScene", "set current scnene [imported](1)"));

    const Edit::Scene& s = *edit->getCurrentScene();
    EXPECT_NE(s.id, before);
    EXPECT_EQ(s.name, L"imported");
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 360);
    EXPECT_EQ(s.audioRate, 44100);

    ASSERT_EQ(s.getLayer(0).objects.size(), 1u);
    const auto& run = *s.getLayer(0).objects.front();
    EXPECT_EQ(run.start, 0);
    EXPECT_EQ(run.end, 89);
    EXPECT_EQ(run.midPoints, (std::vector<int32_t>{30, 60}));
    // Each old end keeps its value at the new key point; the end takes the last object's.
    EXPECT_EQ(itemText(run, L"標準描画", L"X"), "0.00,100.00,200.00,300.00,直線移動,0");

    ASSERT_EQ(s.getLayer(1).objects.size(), 2u);
    const auto& a = *s.getLayer(1).objects[0];
    const auto& b = *s.getLayer(1).objects[1];
    EXPECT_EQ(b.start, 11);
    ASSERT_NE(a.group, nullptr);
    EXPECT_EQ(a.group, b.group);

    ASSERT_EQ(s.getLayer(2).objects.size(), 1u);
    EXPECT_FALSE(s.getLayer(2).objects.front()->camera);
    EXPECT_EQ(EditTest::stackNames(*s.getLayer(2).objects.front()), std::vector<std::wstring>{L"並行光源(カメラ制御)"});
    EXPECT_EQ(EditTest::stackNames(*s.getLayer(3).objects.front()), std::vector<std::wstring>{L"ぼかし"});
    const auto& scripted = *s.getLayer(4).objects.front();
    EXPECT_EQ(EditTest::stackNames(scripted).front(), L"図形");
    EXPECT_NE(scripted.group, a.group);

    // The imported scene saves and reads back unchanged.
    const std::string saved = Edit::ProjectFile::saveText(edit->getProject());
    Edit::EditService reloaded(&events, undo.get());
    Edit::ProjectFile::loadText(reloaded.getProject(), saved);
    EXPECT_EQ(Edit::ProjectFile::saveText(reloaded.getProject()), saved);
}

TEST_F(KmoImportTest, EachBadObjectIsSkippedAloneWithOneWarningBox)
{
    struct Bad {
        const char* section;
        const char* why;
    };
    const std::vector<Bad> bad = {
        {"layer=1\nstart=10\nend=5\n[%d.0]\n_name=図形\n", "invalid frame number list."},
        {"layer=1\nstart=1\nend=5\n", "no effect defined."},
        {"layer=1\nstart=1\nend=5\n[%d.0]\n_name=ぼかし\n", "filter object not support"},
        {"layer=1\nstart=1\nend=5\n[%d.0]\n_name=どこにもない効果\n", ""},
        {"layer=1\nstart=1\nend=5\n[%d.0]\n_name=カメラ効果\ntype=9\n", "ini file parameter undefined."},
        {"start=1\nend=5\n[%d.0]\n_name=図形\n", "ini file parameter"},
        {"layer=x\nstart=1\nend=5\n[%d.0]\n_name=図形\n", "ini file parameter invalid format(int)"},
        {"layer=0\nstart=1\nend=5\n[%d.0]\n_name=図形\n", "invalid layer number."},
        {"layer=1000001\nstart=1\nend=5\n[%d.0]\n_name=図形\n", "invalid layer number."},
        {"layer=1\nstart=0\nend=5\n[%d.0]\n_name=図形\n", "frame number out of range."},
    };
    std::string text = scene;
    for (size_t i = 0; i < bad.size(); ++i) {
        std::string body = bad[i].section;
        for (size_t at; (at = body.find("%d")) != std::string::npos;) body.replace(at, 2, std::to_string(i));
        text += "[" + std::to_string(i) + "]\n" + body;
    }
    // The good one after them all, on a layer of its own.
    text += "[" + std::to_string(bad.size()) + "]\nlayer=3\nstart=1\nend=5\n[" + std::to_string(bad.size()) +
            ".0]\n_name=図形\n";
    TestSupport::LogCapture log;
    ASSERT_TRUE(edit->loadSceneFromKmoFile(kmo("bad.kmo", text)));
    EXPECT_EQ(posted, std::vector<std::wstring>{L"一部のオブジェクトの読み込みに失敗しました"});
    std::vector<std::string> warnings;
    for (const auto& line : log.lines)
        if (line.type == "WARN" && line.text.rfind("object skipped.", 0) == 0) warnings.push_back(line.text);
    ASSERT_EQ(warnings.size(), bad.size());
    for (size_t i = 0; i < bad.size(); ++i)
        EXPECT_NE(warnings[i].find(bad[i].why), std::string::npos) << i << ": " << warnings[i];
    const Edit::Scene& s = *edit->getCurrentScene();
    for (int32_t l = 0; l < s.layerCount(); ++l)
        for (const auto& o : s.getLayer(l).objects) EXPECT_EQ(o->layer, 2) << l;
    EXPECT_EQ(s.getLayer(2).objects.size(), 1u);
    // A chained object with nothing before it stays an object of its own.
    posted.clear();
    ASSERT_TRUE(edit->loadSceneFromKmoFile(
        kmo("first.kmo", std::string(scene) + "[0]\nlayer=1\nstart=1\nend=5\nchain=1\n[0.0]\n_name=図形\n")));
    EXPECT_EQ(edit->getCurrentScene()->getLayer(0).objects.size(), 1u);
    EXPECT_TRUE(posted.empty());
}

TEST_F(KmoImportTest, AFailedSceneSectionLeavesTheProjectAsItWas)
{
    const std::string before = Edit::ProjectFile::saveText(edit->getProject());
    const int32_t current = edit->getCurrentScene()->id;
    for (const std::string& text : {std::string("[0]\nlayer=1\nstart=1\nend=5\n[0.0]\n_name=図形\n"),
                                    std::string("[kelmat]\nwidth=640\nheight=360\nrate=30\n"),
                                    std::string("[kelmat]\nwidth=0\nheight=360\nrate=30\nscale=1\n"), std::string(),
                                    std::string("\x00\xff\x81[kel", 7)}) {
        posted.clear();
        EXPECT_FALSE(edit->loadSceneFromKmoFile(kmo("broken.kmo", text)));
        EXPECT_EQ(posted, std::vector<std::wstring>{L"シーンの読み込みに失敗しました"});
        EXPECT_EQ(Edit::ProjectFile::saveText(edit->getProject()), before);
        EXPECT_EQ(edit->getCurrentScene()->id, current);
    }
    posted.clear();
    EXPECT_FALSE(edit->loadSceneFromKmoFile(dir.wfile(L"missing.kmo")));
    EXPECT_EQ(posted.size(), 1u);
}

TEST_F(KmoImportTest, TrackTextsTakeTheConfiguredMovementAndFlags)
{
    struct Case {
        const char* legacy;
        const char* current;
    };
    const Case cases[] = {
        {"0,100", "0,100"},
        {"5", "5"},
        {"0,100,1", "0,100,直線移動,0"},
        {"0,100, 0 ", "0,100,瞬間移動,0"},
        {"0,100,65", "0,100,直線移動,1"},      // acceleration
        {"0,100,32", "0,100,瞬間移動,2"},      // deceleration
        {"0,100,99", "0,100,,7"},              // 99 = 64 + 32 + 3: both, and mode 3 ignores mid points
        {"0,100,2@回転", "0,100,回転,0"},      // not in the table: the movement after the at sign
        {"0,100,1@回転", "0,100,直線移動,0"},  // in the table: the table wins
        {"0,100,1,30", "0,100,直線移動,0|30"},
        {"0,100,1,30,40,50", "0,100,直線移動,0|30"},
    };
    for (const auto& c : cases) EXPECT_EQ(Edit::ProjectConvert::convertTrackValue(c.legacy), c.current) << c.legacy;
    EXPECT_THROW(Edit::ProjectConvert::convertTrackValue("0,100,x"), std::invalid_argument);
    EXPECT_THROW(Edit::ProjectConvert::convertTrackValue("0,100,99999999999"), std::out_of_range);
    // The edit service hands it to number items reading legacy texts.
    EXPECT_EQ(Effect::Hooks::convertTrackValue("0,100,1"), "0,100,直線移動,0");
}

}  // namespace
