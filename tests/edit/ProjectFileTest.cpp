#include <gtest/gtest.h>

#include "edit/Group.h"
#include "edit/LayerEntry.h"
#include "edit/Project.h"
#include "edit/ProjectFile.h"
#include "tests/edit/EditFixture.h"

using namespace TestSupport;
using EditTest::EditFixture;
using EditTest::stackNames;

namespace {

class ProjectFileTest : public EditFixture {
protected:
    // Two scenes, named, locked and hidden layers, groups across layers,
    // filters, a control object, mid points, the focus and plug-in data.
    void build(Edit::Project& p)
    {
        p.path = L"/home/user/work/movie.tvp2";
        p.currentSceneId = 1;
        auto root = p.getScene(0);
        auto sub = p.getScene(1);
        sub->name = L"サブ";
        sub->width = 640;
        sub->height = 480;
        sub->cameraView.values[0] = 12.5f;
        sub->gridX = {8, -8};
        root->cursorFrame = 42;
        root->zoom.set(7500);

        auto a = make(*root, 0, 0, 99);
        a->addMidPoint(30);
        a->addMidPoint(60);
        a->setEffectByName(L"ぼかし");
        a->setEffectByName(L"グロー");
        auto b = make(*root, 2, 10, 50);
        b->camera = false;
        b->clipping = true;
        auto group = Edit::Group::create();
        a->joinGroup(group);
        b->joinGroup(group);
        make(*root, 2, 60, 70);
        make(*root, 3, 0, 0, L"グループ制御");
        root->focusObject = b;
        root->findLayer(1)->layer->name = L"背景";
        root->findLayer(2)->layer->lock = true;
        root->ensureLayer(7);
        root->findLayer(7)->layer->name = L"dropped above the last object";

        auto c = make(*sub, 1, 5, 25);
        auto group2 = Edit::Group::create();
        c->joinGroup(group2);
        sub->findLayer(0)->layer->hide = true;

        p.pluginData["plugin.b"]["key"] = "値";
        p.pluginData["plugin.a"]["x"] = "1";
        p.pluginData["plugin.a"]["plugin.name"] = "ignored";
        p.pluginData["empty"];
        for (auto& [id, scene] : p.scenes) scene->updateLayers();
    }

    std::string saved(const Edit::Project& p, const std::string& name = "p.tvp2")
    {
        Edit::ProjectFile::save(p, dir.wfile(System::String::utf8ToWide(name)));
        return readFile(dir.file(name));
    }
};

}  // namespace

TEST_F(ProjectFileTest, SavesLoadsAndSavesAgainByteForByte)
{
    Edit::Project p;
    build(p);
    const std::string first = saved(p);

    Edit::Project q;
    const auto result = Edit::ProjectFile::load(q, dir.wfile(L"p.tvp2"));
    EXPECT_EQ(result.failedObjects, 0);
    EXPECT_EQ(saved(q, "q.tvp2"), first);

    EXPECT_EQ(q.path, L"/home/user/work/movie.tvp2");
    EXPECT_EQ(q.currentSceneId, 1);
    auto root = q.findScene(0);
    ASSERT_TRUE(root);
    const auto& layer0 = root->getLayer(0).objects;
    ASSERT_EQ(layer0.size(), 1u);
    EXPECT_EQ(layer0[0]->midPoints, (std::vector<int32_t>{30, 60}));
    EXPECT_EQ(stackNames(*layer0[0]), (std::vector<std::wstring>{L"図形", L"標準描画", L"ぼかし", L"グロー"}));
    const auto& layer2 = root->getLayer(2).objects;
    ASSERT_EQ(layer2.size(), 2u);
    EXPECT_EQ(root->focusObject, layer2[0]);
    EXPECT_EQ(layer2[0]->group, layer0[0]->group);
    EXPECT_TRUE(layer0[0]->group);
    EXPECT_FALSE(layer2[1]->group);
    EXPECT_FALSE(layer2[0]->camera);
    EXPECT_TRUE(root->getLayer(3).objects[0]->actsOnLayersBelow);
    EXPECT_EQ(root->getLayer(1).layer->name, L"背景");
    EXPECT_TRUE(root->getLayer(2).layer->lock);
    EXPECT_EQ(root->getLayer(7).layer->name, L"");
    EXPECT_EQ(q.findScene(1)->name, L"サブ");
    EXPECT_EQ(q.pluginData.at("plugin.b").at("key"), "値");
}

TEST_F(ProjectFileTest, SectionOrderKeysAndNumberFormats)
{
    Edit::Project p;
    build(p);
    const std::string text = saved(p);
    EXPECT_EQ(text.find("[project]\r\nversion=2001800\r\nfile=/home/user/work/movie.tvp2\r\ndisplay.scene=1\r\n"
                        "[scene.0]\r\nscene=0\r\nname=Root\r\nvideo.width="),
              0u);
    EXPECT_NE(text.find("audio.rate=44100\r\ncursor.frame=42\r\ndisplay.frame=0\r\ndisplay.layer=0\r\n"
                        "display.zoom=7500\r\ndisplay.order=0\r\ndisplay.camera=\r\ndisplay.grid.x=16,-16\r\n"
                        "display.grid.y=16,-16\r\ndisplay.grid.width=200\r\ndisplay.grid.height=200\r\n"
                        "display.grid.step=200.000000\r\ndisplay.grid.range=10000.000000\r\n"
                        "display.tempo.bpm=120.000000\r\ndisplay.tempo.beat=4\r\ndisplay.tempo.offset=0.000000\r\n"
                        "[0]\r\nlayer=0\r\nframe=0,30,60,99\r\ngroup=1\r\n[0.0]\r\neffect.name=図形\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("[layer.0]\r\nlayer=1\r\nname=背景\r\n[layer.1]\r\nlayer=2\r\nlock=1\r\n"
                        "[1]\r\nlayer=2\r\nfocus=1\r\nframe=10,50\r\ncamera=0\r\nclipping=1\r\ngroup=1\r\n[1.0]\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("display.camera=12.500000,0.000000,-1024.000000,0.000000,0.000000,0.000000\r\n"
                        "display.grid.x=8,-8\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("[layer.2]\r\nlayer=0\r\nscene=1\r\nhide=1\r\n[4]\r\nlayer=1\r\nscene=1\r\nframe=5,25\r\n"
                        "group=2\r\n"),
              std::string::npos);
    EXPECT_EQ(text.find("dropped"), std::string::npos);
    EXPECT_NE(text.find("[plugin.0]\r\nplugin.name=plugin.a\r\nx=1\r\n[plugin.1]\r\nplugin.name=plugin.b\r\n"
                        "key=値\r\n"),
              std::string::npos);
    EXPECT_EQ(text.find("plugin.name=empty"), std::string::npos);
    EXPECT_EQ(text.find("\n\n"), std::string::npos);
}

namespace {

const char* sceneHead =
    "[project]\ndisplay.scene=0\n[scene.0]\nscene=0\nvideo.width=64\nvideo.height=48\n"
    "video.rate=30\nvideo.scale=1\n";

std::string objectText(int n, const std::string& keys, const char* effect = "図形")
{
    const std::string name = std::to_string(n);
    return "[" + name + "]\n" + keys + "[" + name + ".0]\neffect.name=" + effect + "\n";
}

}  // namespace

TEST_F(ProjectFileTest, EachBadObjectIsSkippedAndTheRestLoads)
{
    struct Case {
        const char* what;
        std::string keys;
        const char* effect;
        bool loads;
        std::vector<int32_t> midPoints;
    };
    const std::vector<Case> cases = {
        {"one frame number", "layer=1\nframe=5\n", "図形", false, {}},
        {"end before start", "layer=1\nframe=10,5\n", "図形", false, {}},
        {"one-frame object", "layer=1\nframe=0,0\n", "図形", true, {}},
        {"key point on the end", "layer=1\nframe=0,100,100\n", "図形", false, {}},
        {"mid points in any order", "layer=1\nframe=0,60,30,100\n", "図形", true, {30, 60}},
        {"repeated mid point", "layer=1\nframe=0,30,30,100\n", "図形", false, {}},
        {"no digits", "layer=1\nframe=x,10\n", "図形", false, {}},
        {"out of range", "layer=1\nframe=0,99999999999\n", "図形", false, {}},
        {"blanks and trailing text", "layer=1\nframe= 3,9z\n", "図形", true, {}},
        {"negative layer", "layer=-1\nframe=0,10\n", "図形", false, {}},
        {"layer past every slot", "layer=2000000000\nframe=0,10\n", "図形", false, {}},
        {"bad layer number", "layer=one\nframe=0,10\n", "図形", false, {}},
        {"missing frame", "layer=1\n", "図形", false, {}},
        {"bad camera flag", "layer=1\nframe=0,10\ncamera=x\n", "図形", false, {}},
        {"bad group", "layer=1\nframe=0,10\ngroup=g\n", "図形", false, {}},
        {"unknown effect", "layer=1\nframe=0,10\n", "no such effect", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = std::string(sceneHead) + objectText(0, "layer=0\nframe=0,10\n") +
                                 objectText(1, c.keys, c.effect) + objectText(2, "layer=2\nframe=0,10\n");
        Edit::Project p;
        LogCapture log;
        const auto result = Edit::ProjectFile::loadText(p, text);
        EXPECT_EQ(result.failedObjects, c.loads ? 0 : 1);
        auto scene = p.findScene(0);
        ASSERT_TRUE(scene);
        EXPECT_EQ(scene->getLayer(0).objects.size(), 1u);
        EXPECT_EQ(scene->getLayer(2).objects.size(), 1u);
        ASSERT_EQ(scene->getLayer(1).objects.size(), c.loads ? 1u : 0u);
        if (c.loads) {
            EXPECT_EQ(scene->getLayer(1).objects[0]->midPoints, c.midPoints);
        }
        EXPECT_EQ(log.count("WARN") > 0, !c.loads);
    }
}

TEST_F(ProjectFileTest, SeriesStopAtTheirFirstGapAndGroupsJoinByNumber)
{
    const std::string text = std::string(sceneHead) +
                             "display.zoom=12345\n[scene.1]\nscene=7\nvideo.width=1\n"
                             "video.height=1\nvideo.rate=1\nvideo.scale=1\nname=\n[scene.3]\nscene=9\n" +
                             objectText(0, "layer=0\nframe=0,10\ngroup=4\n") +
                             objectText(1, "layer=1\nframe=0,10\ngroup=4\n") +
                             objectText(2, "layer=2\nframe=0,10\ngroup=5\nfocus=1\n") +
                             objectText(4, "layer=3\nframe=0,10\n") + "[layer.0]\nlayer=5\nscene=3\nname=n\n" +
                             "[layer.1]\nlayer=-2\nname=negative\n[layer.2]\nlayer=2000000000\nname=huge\n"
                             "[layer.3]\nlayer=1\nname=after\n";
    Edit::Project p;
    EXPECT_EQ(Edit::ProjectFile::loadText(p, text).failedObjects, 0);
    auto root = p.findScene(0);
    EXPECT_EQ(root->zoom.get(), 10000);
    auto seven = p.findScene(7);
    ASSERT_TRUE(seven);
    EXPECT_EQ(seven->name, L"Scene7");
    EXPECT_EQ(seven->displayOrder, 7);
    EXPECT_FALSE(p.findScene(9));
    EXPECT_EQ(p.findScene(3)->getLayer(5).layer->name, L"n");
    // A negative or huge layer has no slot: its section is skipped, the next one read.
    EXPECT_EQ(root->getLayer(1).layer->name, L"after");
    EXPECT_LT(root->layerCount(), 10);
    EXPECT_TRUE(Edit::LayerEntry::empty().layer->name.empty());
    EXPECT_TRUE(root->getLayer(3).objects.empty());
    const auto& a = root->getLayer(0).objects.at(0);
    const auto& b = root->getLayer(1).objects.at(0);
    const auto& c = root->getLayer(2).objects.at(0);
    EXPECT_TRUE(a->group);
    EXPECT_EQ(a->group, b->group);
    EXPECT_TRUE(c->group);
    EXPECT_NE(c->group, a->group);
    EXPECT_EQ(root->focusObject, c);
}

TEST_F(ProjectFileTest, WholeLoadFailuresAndFilesThatAreNoProject)
{
    const std::vector<std::pair<const char*, std::string>> failing = {
        {"bad scene number", "[scene.0]\nscene=x\n"},
        {"missing video height", "[scene.0]\nscene=0\nvideo.width=1\nvideo.rate=1\nvideo.scale=1\n"},
        {"bad value in a scene", std::string(sceneHead) + "audio.rate=fast\n"},
        {"bad current scene", "[project]\ndisplay.scene=x\n"},
        {"layer section without layer", std::string(sceneHead) + "[layer.0]\nname=a\n"},
        {"not a project", "\x89PNG\r\n\x1a\n\x01\x02binary"},
        {"another INI file", "[Config]\nkey=1\n"},
    };
    for (const auto& [what, text] : failing) {
        SCOPED_TRACE(what);
        Edit::Project p;
        EXPECT_THROW(Edit::ProjectFile::loadText(p, text), std::exception);
    }
    Edit::Project empty;
    EXPECT_EQ(Edit::ProjectFile::loadText(empty, "").failedObjects, 0);
    EXPECT_TRUE(empty.scenes.empty());

    // A truncated file: what stood before the cut loads.
    Edit::Project p;
    build(p);
    const std::string text = saved(p);
    const std::string cut = text.substr(0, text.find("[3]\r\n") + 14);
    Edit::Project q;
    const auto result = Edit::ProjectFile::loadText(q, cut);
    // The object the cut fell into is told by the cut alone.
    EXPECT_EQ(result.failedObjects, 0);
    EXPECT_TRUE(result.incomplete);
    EXPECT_EQ(q.findScene(0)->getLayer(2).objects.size(), 2u);
    Edit::Project r;
    EXPECT_THROW(Edit::ProjectFile::loadText(r, text.substr(0, text.find("[scene.1]") + 30)), std::exception);

    Edit::Project missing;
    EXPECT_THROW(Edit::ProjectFile::load(missing, dir.wfile(L"missing.tvp2")), std::exception);
}

TEST_F(ProjectFileTest, CameraSavesValuesZeroToTwoAndFourToSix)
{
    Effect::CameraView camera;
    EXPECT_EQ(Edit::ProjectFile::formatCamera(camera.values), "");
    camera.values[3] = 7.0f;
    camera.values[13] = 1.0f;
    EXPECT_EQ(Edit::ProjectFile::formatCamera(camera.values), "");
    camera.values[6] = 2.5f;
    EXPECT_EQ(Edit::ProjectFile::formatCamera(camera.values),
              "0.000000,0.000000,-1024.000000,0.000000,0.000000,2.500000");

    const std::vector<std::pair<const char*, std::array<float, 7>>> cases = {
        {"1,2,3,4,5,6", {1, 2, 3, 1, 4, 5, 6}},
        {"1,2,x,4,5,6", {1, 2, -1024, 1, 0, 0, 0}},
        {"1,2,3", {0, 0, -1024, 1, 0, 0, 0}},
        {"", {0, 0, -1024, 1, 0, 0, 0}},
    };
    for (const auto& [text, expect] : cases) {
        SCOPED_TRACE(text);
        Effect::CameraView read;
        Edit::ProjectFile::parseCamera(read.values, text);
        EXPECT_TRUE(std::equal(expect.begin(), expect.end(), read.values.begin()));
        EXPECT_EQ(read.values[13], 1024.0f);
    }
}

TEST_F(ProjectFileTest, MovedProjectRebasesMissingFilesBelowItsOldFolderAfterAskingOnce)
{
    const auto fileItem = [](const Edit::Object& o) {
        for (Effect::EffectItem* item : o.effects[0]->items)
            if (item->getFilePath()) return item;
        return static_cast<Effect::EffectItem*>(nullptr);
    };
    const std::wstring root = dir.wpath();
    writeFile(dir.file("present.png"), "x");
    struct Case {
        const char* what;
        std::wstring projectPath;
        std::vector<std::wstring> paths;
        bool answer;
        std::vector<std::wstring> expect;
        int asked;
    };
    const std::vector<Case> cases = {
        {"missing files move, present ones and others stay",
         root + L"/p.tvp2",
         {root + L"/img/a.png", root + L"/present.png", L"/elsewhere/b.png", root + L"/IMG/c.png"},
         true,
         {L"/moved/img/a.png", root + L"/present.png", L"/elsewhere/b.png", L"/moved/IMG/c.png"},
         1},
        {"cancel changes nothing",
         root + L"/p.tvp2",
         {root + L"/img/a.png", root + L"/img/b.png"},
         false,
         {root + L"/img/a.png", root + L"/img/b.png"},
         1},
        {"nothing to move asks nothing", root + L"/p.tvp2", {L"/elsewhere/b.png"}, true, {L"/elsewhere/b.png"}, 0},
        {"a project in the root folder moves only the front",
         L"/p.tvp2",
         {L"/no/such/folder/a.png"},
         true,
         {L"/moved/no/such/folder/a.png"},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Edit::Project p;
        p.path = c.projectPath;
        auto scene = p.getScene(0);
        std::vector<std::shared_ptr<Edit::Object>> objects;
        for (size_t i = 0; i < c.paths.size(); ++i) {
            objects.push_back(make(*scene, static_cast<int32_t>(i), 0, 10, L"画像ファイル"));
            ASSERT_TRUE(fileItem(*objects.back()));
            fileItem(*objects.back())->setFilePath(c.paths[i]);
        }
        scene->updateLayers();
        int asked = 0;
        Edit::ProjectFile::updateEffectItemFilePath(p, L"/moved/p.tvp2", [&](const std::wstring& text) {
            ++asked;
            EXPECT_EQ(text.find(L"プロジェクトファイルのパスが変更されています。\n\n"), 0u);
            return c.answer;
        });
        EXPECT_EQ(asked, c.asked);
        for (size_t i = 0; i < c.paths.size(); ++i) EXPECT_EQ(*fileItem(*objects[i])->getFilePath(), c.expect[i]);
    }
}

TEST_F(ProjectFileTest, AWholeLoadFailureNamesTheFileAndTheLine)
{
    // Line 9 holds the bad zoom; the object sections before and after it do
    // not move the count.
    const std::string text = std::string(sceneHead) + "display.zoom=wide\n" + objectText(0, "layer=0\nframe=0,9\n");
    ASSERT_EQ(std::count(text.begin(), text.begin() + text.find("display.zoom"), '\n'), 8);
    writeFile(dir.file("zoom.tvp2"), text);
    LogCapture log;
    Edit::Project p;
    EXPECT_THROW(Edit::ProjectFile::load(p, dir.wfile(L"zoom.tvp2")), std::exception);
    const std::string place = "file=" + dir.file("zoom.tvp2") + "(line 9) section=scene.0 key=display.zoom";
    bool found = false;
    for (const auto& l : log.lines) found = found || (l.type == "ERROR" && l.text.find(place) != std::string::npos);
    EXPECT_TRUE(found) << place;

    // An object's bad value is placed the same way in its warning.
    writeFile(dir.file("object.tvp2"), std::string(sceneHead) + objectText(0, "layer=0\nframe=0,9\nclipping=x\n"));
    Edit::Project q;
    EXPECT_EQ(Edit::ProjectFile::load(q, dir.wfile(L"object.tvp2")).failedObjects, 1);
    found = false;
    for (const auto& l : log.lines)
        found = found || (l.type == "WARN" && l.text.find("file=" + dir.file("object.tvp2") +
                                                          "(line 12) section=0 key=clipping") != std::string::npos);
    EXPECT_TRUE(found);
}

TEST_F(ProjectFileTest, SectionsInAnyOrderAndRepeatedSectionsMergeFirstValueFirst)
{
    // Object 1 before object 0, its effect section before its own; object
    // 0's section written twice (the first "layer" wins, "clipping" joins),
    // and its effect section 0 twice.
    const std::string text = std::string(sceneHead) +
                             "[1.0]\neffect.name=図形\n[1]\nlayer=3\nframe=5,9\n"
                             "[0]\nlayer=1\nframe=0,9\n[0.0]\neffect.name=図形\n[0]\nlayer=2\nclipping=1\n"
                             "[0.1]\neffect.name=ぼかし\n[0.0]\neffect.name=円\n[01]\nlayer=4\nframe=0,1\n";
    Edit::Project p;
    LogCapture log;
    EXPECT_EQ(Edit::ProjectFile::loadText(p, text).failedObjects, 0);
    auto scene = p.findScene(0);
    ASSERT_EQ(scene->getLayer(1).objects.size(), 1u);
    EXPECT_TRUE(scene->getLayer(1).objects[0]->clipping);
    EXPECT_EQ(stackNames(*scene->getLayer(1).objects[0]), (std::vector<std::wstring>{L"図形", L"標準描画", L"ぼかし"}));
    ASSERT_EQ(scene->getLayer(3).objects.size(), 1u);
    EXPECT_EQ(scene->getLayer(3).objects[0]->start, 5);
    // "01" is no object number.
    EXPECT_EQ(scene->layerCount() > 4 ? scene->getLayer(4).objects.size() : 0u, 0u);
    EXPECT_EQ(log.count("WARN"), 2u);
}
