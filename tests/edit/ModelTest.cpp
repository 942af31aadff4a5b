#include <gtest/gtest.h>

#include "edit/FrameZoom.h"
#include "edit/Group.h"
#include "edit/Project.h"
#include "edit/Scene.h"
#include "effect/EffectItemNumber.h"
#include "tests/edit/EditFixture.h"

using namespace Edit;
using EditTest::EditFixture;

namespace {

std::shared_ptr<Object> bare(int32_t start, int32_t end, std::vector<int32_t> mids = {})
{
    auto o = std::make_shared<Object>(0, start, end);
    o->midPoints = std::move(mids);
    return o;
}

Effect::EffectItemNumber& numberAt(Object& o, size_t effect, const wchar_t* name)
{
    for (auto* item : o.effects[effect]->items)
        if (item->name == name) return dynamic_cast<Effect::EffectItemNumber&>(*item);
    throw std::runtime_error("no item");
}

}  // namespace

TEST(SectionArithmetic, IndexSpansAndWhereASectionCanGo)
{
    const auto o = bare(0, 100, {30, 60});
    struct Case {
        int32_t frame;
        int32_t index;
        bool canAddAt;
        bool canAdd;
    };
    const Case cases[] = {
        {-5, 0, false, true}, {0, 0, false, true},  {1, 0, true, true},  {29, 0, true, true},   {30, 1, false, true},
        {31, 1, true, true},  {60, 2, false, true}, {99, 2, true, true}, {100, 2, false, true}, {150, 2, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(o->getSectionIndex(c.frame), c.index);
        EXPECT_EQ(o->canAddSectionAt(c.frame), c.canAddAt);
        EXPECT_EQ(o->canAddSection(c.frame), c.canAdd);
    }
    EXPECT_EQ(o->sectionSpan(0), 30);
    EXPECT_EQ(o->sectionSpan(1), 30);
    EXPECT_EQ(o->sectionSpan(2), 40);

    // One- and two-frame objects hold no mid point; three frames hold one.
    EXPECT_FALSE(bare(5, 5)->canAddSection(5));
    EXPECT_FALSE(bare(5, 6)->canAddSection(5));
    EXPECT_TRUE(bare(5, 7)->canAddSectionAt(6));
    EXPECT_FALSE(bare(5, 7)->canAddSectionAt(5));

    // Later sections only: a short last section cannot take a point even
    // when an earlier one could.
    const auto shortTail = bare(0, 10, {9});
    EXPECT_TRUE(shortTail->canAddSection(3));
    EXPECT_FALSE(shortTail->canAddSection(9));
}

TEST(SectionArithmetic, AddMidPointSkipsSectionsOfOneFrame)
{
    auto o = bare(0, 20, {1, 2});  // spans 1, 1, 18
    o->addMidPoint(0);
    EXPECT_EQ(o->midPoints, (std::vector<int32_t>{1, 2, 3}));
    auto full = bare(0, 2, {1});  // spans 1, 1: nowhere to go
    full->addMidPoint(0);
    EXPECT_EQ(full->midPoints, (std::vector<int32_t>{1}));
    auto clamp = bare(10, 20);
    clamp->addMidPoint(25);  // past the end: the last frame before it
    EXPECT_EQ(clamp->midPoints, (std::vector<int32_t>{9}));
}

class ObjectValuesTest : public EditFixture {};

TEST_F(ObjectValuesTest, MidPointsKeepNumberValuesPerKeyPoint)
{
    Scene scene(0, 0);
    auto o = make(scene, 0, 0, 100);
    auto& size = numberAt(*o, 0, L"サイズ");
    size.setMovement(effects->findMovement(L"直線移動").getMovement());
    size.resizeValues(2);
    size.setValue(10, 0);
    size.setValue(50, 1);

    o->addMidPoint(40);
    EXPECT_EQ(o->midPoints, (std::vector<int32_t>{40}));
    ASSERT_EQ(size.values.size(), 3u);

    ItemValueMap captured{{&size, {77.0, -1}}};
    o->addMidPoint(70, &captured);
    EXPECT_EQ(o->midPoints, (std::vector<int32_t>{40, 70}));
    ASSERT_EQ(size.values.size(), 4u);
    EXPECT_DOUBLE_EQ(size.valueAt(2), 77.0);

    // Key point 0 and n + 1 are not mid points.
    o->removeMidPoint(0);
    o->removeMidPoint(3);
    EXPECT_EQ(o->midPoints.size(), 2u);
    o->removeMidPoint(2);
    EXPECT_EQ(o->midPoints, (std::vector<int32_t>{40}));
    EXPECT_EQ(size.values.size(), 3u);
    EXPECT_DOUBLE_EQ(size.valueAt(2), 50.0);
}

TEST_F(ObjectValuesTest, ProjectSceneTable)
{
    Project project;
    EXPECT_EQ(project.getScene(0)->displayOrder, 0);
    project.getScene(1);
    project.getScene(3);
    EXPECT_EQ(project.getFreeSceneId(), 2);
    EXPECT_EQ(project.getScene(3)->displayOrder, 2);
    project.getScene(3)->displayOrder = -1;
    const auto list = project.getSceneList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->id, 3);
    EXPECT_EQ(list[0]->name, L"Scene3");
    EXPECT_EQ(project.getScene(0)->name, L"Root");

    project.currentSceneId = 1;
    project.deleteScene(0);
    project.deleteScene(1);
    project.deleteScene(42);
    EXPECT_EQ(project.scenes.size(), 3u);
    auto o = make(*project.getScene(3), 2, 0, 10);
    project.deleteScene(3);
    EXPECT_EQ(project.scenes.size(), 2u);
    EXPECT_EQ(o->layer, -1);

    project.clear();
    EXPECT_TRUE(project.scenes.empty());
    EXPECT_EQ(project.getFreeSceneId(), 1);
}

TEST_F(ObjectValuesTest, NewSceneTakesTheProjectDefaults)
{
    settings->projectAudioRate = 22050;
    settings->gridX = L"8,x,3";
    Scene scene(5, 0);
    EXPECT_EQ(scene.audioRate, 22050);
    EXPECT_EQ(scene.gridX, (std::vector<int32_t>{8}));
    EXPECT_EQ(scene.gridY, (std::vector<int32_t>{16, -16}));
    EXPECT_EQ(scene.layerCount(), 1);
    EXPECT_EQ(scene.lastUsedLayer, 0);
    EXPECT_EQ(scene.lastFrame, 0);
    EXPECT_EQ(scene.zoom.get(), 10000);
}

TEST_F(ObjectValuesTest, ToolTipNamesTheFrameRateOfTheTable)
{
    settings->frameRate.getValue("29.97").text = "30000/1001";
    settings->frameRate.getValue("bad").text = "x/1001";
    Scene scene(3, 0);
    scene.videoRate = 30000;
    scene.videoScale = 1001;
    scene.lastFrame = 299;  // 300 frames: 10.01 s
    EXPECT_EQ(scene.getToolTipText(), L"Scene3\nTotalTime: 00:00:10\nVideo: 1920 x 1080 / 29.97fps\nAudio: 44.1khz\n");
    scene.videoRate = 24000;  // no entry: rate / scale
    EXPECT_NE(scene.getToolTipText().find(L" / 23.976024fps\n"), std::wstring::npos);
}

TEST(SceneHelpers, ZoomLevelsAndIntLists)
{
    EXPECT_EQ(FrameZoom::validate(12345), 10000);
    EXPECT_EQ(FrameZoom::validate(7500), 7500);
    EXPECT_EQ(FrameZoom::indexOf(20), 0);
    EXPECT_EQ(FrameZoom::indexOf(100000), 26);
    EXPECT_EQ(FrameZoom::indexOf(12345), -1);
    const auto stepped = [](int32_t from, int32_t delta) {
        FrameZoom z;
        z.set(from);
        return FrameZoom::step(z, delta).get();
    };
    EXPECT_EQ(stepped(10000, 1), 15000);
    EXPECT_EQ(stepped(10000, -1), 7500);
    EXPECT_EQ(stepped(100000, 1), 100000);
    EXPECT_EQ(stepped(20, -1), 20);
    EXPECT_EQ(stepped(20, 100), 100000);
    EXPECT_EQ(parseIntList(L" 16,-16"), (std::vector<int32_t>{16, -16}));
    EXPECT_TRUE(parseIntList(L"").empty());
    EXPECT_EQ(parseIntList(L"3px,4"), (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(formatIntList({16, -16}), L"16,-16");
    EXPECT_EQ(formatIntList({}), L"");
}

TEST_F(ObjectValuesTest, SelectingAGroupMemberSelectsTheGroupOffLockedLayers)
{
    Scene scene(0, 0);
    auto a = make(scene, 0, 0, 10);
    auto b = make(scene, 1, 0, 10);
    auto c = make(scene, 2, 0, 10);
    scene.updateLayers();
    auto group = Group::create();
    for (auto& o : {a, b, c}) o->joinGroup(group);
    scene.findLayer(2)->layer->lock = true;

    EXPECT_TRUE(scene.selectObjectWithGroup(b));
    EXPECT_EQ(scene.selection.objects, (std::vector<std::shared_ptr<Object>>{a, b}));
    EXPECT_FALSE(c->selected);
    EXPECT_EQ(scene.selection.highestLayer, 1);
    EXPECT_FALSE(scene.selectObjectWithGroup(a));
    scene.addSelection(a);
    EXPECT_EQ(scene.selection.lastHit, a.get());

    // A member that left the scene is not found any more.
    scene.detachObject(*a);
    scene.updateLayers();
    EXPECT_EQ(group->getObjectList(scene), (std::vector<std::shared_ptr<Object>>{b, c}));
}

TEST_F(ObjectValuesTest, SceneCopyDuplicatesObjectsAndRebindsGroups)
{
    Scene source(1, 0);
    auto a = make(source, 0, 0, 50);
    auto b = make(source, 3, 10, 20);
    a->addMidPoint(25);
    numberAt(*a, 0, L"サイズ").setValue(123, 0);
    a->clipping = true;
    auto group = Group::create();
    a->joinGroup(group);
    b->joinGroup(group);
    source.updateLayers();
    source.addSelection(a);
    source.findLayer(3)->layer->name = L"named";
    source.cursorFrame = 17;

    Scene copy(2, 1);
    copy.copyFrom(source);
    EXPECT_EQ(copy.id, 2);
    EXPECT_EQ(copy.cursorFrame, 17);
    EXPECT_TRUE(copy.selection.objects.empty());
    EXPECT_TRUE(a->selected);
    EXPECT_EQ(copy.lastUsedLayer, 3);
    const auto ca = copy.getLayer(0).objects.at(0);
    const auto cb = copy.getLayer(3).objects.at(0);
    EXPECT_NE(ca.get(), a.get());
    EXPECT_NE(ca->serial, a->serial);
    EXPECT_EQ(ca->midPoints, a->midPoints);
    EXPECT_TRUE(ca->clipping);
    EXPECT_EQ(EditTest::stackNames(*ca), EditTest::stackNames(*a));
    EXPECT_DOUBLE_EQ(numberAt(*ca, 0, L"サイズ").valueAt(0), 123.0);
    ASSERT_TRUE(ca->group);
    EXPECT_EQ(ca->group, cb->group);
    EXPECT_NE(ca->group, group);
    EXPECT_TRUE(copy.getLayer(3).layer->name.empty());
}
