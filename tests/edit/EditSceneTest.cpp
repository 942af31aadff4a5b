#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/SettingService.h"
#include "edit/EditCommand.h"
#include "effect/EffectHooks.h"
#include "effect/RegistryHooks.h"
#include "tests/edit/CommandFixture.h"

namespace EditTest {
namespace {

using ObjectPtr = std::shared_ptr<Edit::Object>;

class Drag : public Edit::DragTracking {
public:
    bool hasDragTarget() const override { return target; }
    int32_t dragMode() const override { return mode; }
    void startDrag(int32_t m) override
    {
        target = true;
        mode = m;
    }
    bool target = false;
    int32_t mode = 0;
};

class EditSceneTest : public CommandFixture {
protected:
    EditSceneTest()
    {
        edit->dialogHooks.showSceneDialog = [this](const std::wstring& title, Edit::SceneDialogValues& values) {
            titles.push_back(title);
            shown = values;
            if (!sceneAnswer) return false;
            if (typedName) values.name = *typedName;
            return true;
        };
        edit->dialogHooks.inputString = [this](const std::wstring& title, std::wstring& text) {
            titles.push_back(title);
            if (!typedName) return false;
            text = *typedName;
            return true;
        };
        events.selectionChanged.add(&listener, [this] { ++selectionEvents; });
        events.cursorFrameChanged.add(&listener, [this](int32_t f) { cursorEvents.push_back(f); });
    }
    ~EditSceneTest() override { Effect::RegistryHooks::setInputProbes({}); }

    void setInput(Effect::InputFileInfo info)
    {
        Effect::InputProbes probes;
        probes.openInput = [info](const std::wstring&, Effect::InputFileInfo& out) {
            out = info;
            return true;
        };
        Effect::RegistryHooks::setInputProbes(probes);
    }

    bool sceneAnswer = true;
    std::optional<std::wstring> typedName;
    Edit::SceneDialogValues shown;
    int selectionEvents = 0;
    std::vector<int32_t> cursorEvents;
    int listener = 0;
};

TEST_F(EditSceneTest, DeleteAsksForEveryNonEmptySceneAndKeepsSceneZero)
{
    Edit::Project& project = edit->getProject();
    {
        Edit::UpdateSection section(*edit);
        project.getScene(1);
        make(*project.getScene(2), 0, 0, 0);  // one frame at 0 is still content
    }
    // Scene 0 is never deleted and nothing is asked.
    place(0, 0, 50);
    edit->deleteScene(0);
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(project.findScene(0));
    // An empty scene goes unasked, though the current one holds objects.
    edit->deleteScene(1);
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(project.findScene(1));
    // A full scene is asked about even while the current scene is empty.
    edit->closeProject();
    {
        Edit::UpdateSection section(*edit);
        make(*project.getScene(2), 0, 0, 10);
    }
    answer = Platform::Ui::IdCancel;
    edit->deleteScene(2);
    EXPECT_EQ(asked, std::vector<std::wstring>{L"シーンを削除しますか？"});
    EXPECT_TRUE(project.findScene(2));
    answer = Platform::Ui::IdOk;
    {
        Edit::UpdateSection section(*edit);
        edit->setCurrentScene(2);
    }
    edit->deleteScene(2);
    EXPECT_EQ(asked.back(), L"現在のシーンを削除しますか？");
    EXPECT_FALSE(project.findScene(2));
    EXPECT_EQ(edit->getCurrentScene()->id, 0);
}

TEST_F(EditSceneTest, DuplicateOrdersTheCopyBehindItsSource)
{
    Edit::Project& project = edit->getProject();
    {
        Edit::UpdateSection section(*edit);
        for (int32_t id = 1; id <= 4; ++id) project.getScene(id);
        make(*project.getScene(2), 0, 0, 10);
    }
    typedName = L"copy\nsecond line";
    edit->duplicateScene(2);
    const auto copy = project.findScene(5);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name, L"copy");
    EXPECT_EQ(copy->displayOrder, 3);
    EXPECT_EQ(project.findScene(3)->displayOrder, 4);
    EXPECT_EQ(project.findScene(4)->displayOrder, 5);
    EXPECT_EQ(copy->getLayer(0).objects.size(), 1u);
    EXPECT_EQ(edit->getCurrentScene()->id, 0);
    // A cancelled dialog or an unknown id does nothing.
    typedName.reset();
    edit->duplicateScene(2);
    edit->duplicateScene(42);
    EXPECT_EQ(project.scenes.size(), 6u);
}

TEST_F(EditSceneTest, CreateRenameAndSetUpThroughTheDialogs)
{
    EXPECT_TRUE(edit->createScene(L"new", 640, 480, 30000, 1001, 48000));
    EXPECT_EQ(titles.back(), L"シーンを作成");
    const auto scene1 = edit->getCurrentScene();
    EXPECT_EQ(scene1->id, 1);
    EXPECT_EQ(scene1->name, L"new");
    EXPECT_EQ(scene1->videoRate, 2997003);
    EXPECT_EQ(scene1->videoScale, 100000);
    typedName = L"renamed";
    edit->renameScene(1);
    EXPECT_EQ(scene1->name, L"renamed");
    // A value past the dialog's limits is refused like a Cancel.
    edit->dialogHooks.showSceneDialog = [](const std::wstring&, Edit::SceneDialogValues& values) {
        values.width = 16385;
        return true;
    };
    edit->settingScene(1, L"x", 30, 1, 640, 480, 48000);
    EXPECT_EQ(scene1->width, 640);
    EXPECT_EQ(scene1->name, L"renamed");
    // Without a dialog the commands end as on Cancel.
    edit->dialogHooks = {};
    EXPECT_FALSE(edit->createSceneLikeCurrent());
}

TEST_F(EditSceneTest, FrameRatesWithAndWithoutTheTable)
{
    int32_t rate = 0, scale = 0;
    struct Case {
        double fps;
        int32_t rate, scale;
    } cases[] = {{29.97, 2997, 100}, {25, 25, 1}, {30000.0 / 1001, 2997003, 100000}, {0.001, 1, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fps);
        Edit::fromFrameRate(c.fps, rate, scale);
        EXPECT_EQ(rate, c.rate);
        EXPECT_EQ(scale, c.scale);
    }
    settings->systemConfig.loadMemory("[FrameRate]\nbad=x/1\n29.97=30000/1001\n23.976=24000/1001\n");
    Edit::fromFrameRate(29.97, rate, scale);
    EXPECT_EQ(rate, 30000);
    EXPECT_EQ(scale, 1001);
    EXPECT_DOUBLE_EQ(Edit::toFrameRate(24000, 1001), 23.976);
    EXPECT_DOUBLE_EQ(Edit::toFrameRate(50, 2), 25.0);
}

TEST_F(EditSceneTest, CustomFrameMoves)
{
    place(0, 0, 1000);
    edit->getCurrentScene()->cursorFrame = 100;
    struct Case {
        const wchar_t* text;
        int32_t direction;
        int32_t cursor;
        bool fires;
    } cases[] = {
        {L"5f", 1, 105, true},
        {L"1.5", -1, 60, true},
        {L"1", 1, 90, true},
        {L"0f", 1, 90, true},
        {L"abc", 1, 90, false},
        {L"5x", 1, 90, false},
        {L"99999999999f", 1, 90, false},
        {L"100", 1, 1000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        cursorEvents.clear();
        edit->moveCustomFrame(c.text, c.direction);
        EXPECT_EQ(edit->getCurrentScene()->cursorFrame, c.cursor);
        EXPECT_EQ(!cursorEvents.empty(), c.fires);
    }
}

TEST_F(EditSceneTest, CursorFollowsTheFocusWhenAsked)
{
    const ObjectPtr a = place(0, 0, 9);
    const ObjectPtr b = place(0, 20, 29);
    focus(a);
    edit->setCursorFrame(25);
    EXPECT_EQ(scene().focusObject, a);
    edit->getSettings().moveFrameFollowFocusObject = 1;
    edit->setCursorFrame(22);
    EXPECT_EQ(scene().focusObject, b);
    edit->setCursorFrame(-5);
    EXPECT_EQ(scene().cursorFrame, 0);
}

TEST_F(EditSceneTest, SelectionByClicks)
{
    const ObjectPtr a = place(0, 0, 9);
    const ObjectPtr b = place(1, 0, 9);
    const ObjectPtr locked = place(2, 0, 9);
    scene().findLayer(2)->layer->lock = true;
    {
        Edit::UpdateSection section(*edit);
        a->joinGroup(Edit::Group::create());
        b->joinGroup(a->group);
    }
    Drag drag;
    edit->clickSelectObject(drag, a, true);
    EXPECT_EQ(scene().selection.objects.size(), 2u);
    EXPECT_EQ(selectionEvents, 1);
    EXPECT_EQ(drag.mode, Edit::dragModeSelect);
    // Already selected: nothing fires and no drag starts.
    Drag again;
    edit->clickSelectObject(again, a, true);
    EXPECT_EQ(selectionEvents, 1);
    EXPECT_FALSE(again.target);
    // A locked layer keeps the object out, yet the list fires.
    EXPECT_TRUE(edit->selectObject(locked, true));
    EXPECT_EQ(selectionEvents, 2);
    EXPECT_FALSE(locked->selected);

    // Ctrl on empty space starts a selection drag and keeps the selection.
    Platform::Ui::setHeadlessKeyState(Platform::Ui::KeyControl);
    Drag empty;
    edit->clearSelectionOnClick(empty);
    EXPECT_EQ(empty.mode, Edit::dragModeSelect);
    EXPECT_EQ(scene().selection.objects.size(), 2u);
    Platform::Ui::setHeadlessKeyState(0);
    edit->panelHooks.mouseTracksPress = [] { return true; };
    Drag pressed;
    edit->clearSelectionOnClick(pressed);
    EXPECT_EQ(pressed.mode, Edit::dragModeRange);
    edit->panelHooks.mouseTracksPress = nullptr;
    edit->clearSelectionOnClick(pressed);
    EXPECT_TRUE(scene().selection.objects.empty());
    EXPECT_EQ(selectionEvents, 3);
}

TEST_F(EditSceneTest, SceneLookupAndFilterSceneList)
{
    {
        Edit::UpdateSection section(*edit);
        edit->getProject().getScene(3)->name = L"three";
    }
    std::wstring name;
    ASSERT_TRUE(Effect::Hooks::findSceneName(3, name));
    EXPECT_EQ(name, L"three");
    int32_t id = -1;
    ASSERT_TRUE(Effect::Hooks::findSceneId(L"three", id));
    EXPECT_EQ(id, 3);
    EXPECT_FALSE(Effect::Hooks::findSceneName(9, name));
    const auto pickable = Edit::filterSceneList(edit->getProject().getSceneList(), [this](const Edit::Scene& s) {
        return s.id != 0 && s.id != edit->getCurrentScene()->id;
    });
    ASSERT_EQ(pickable.size(), 1u);
    EXPECT_EQ(pickable[0]->id, 3);
}

TEST_F(EditSceneTest, DroppedFiles)
{
    // Unsupported: the posted error and no scene.
    EXPECT_FALSE(edit->createSceneFromFile(L"/nowhere/clip.xyz"));
    EXPECT_EQ(asked, std::vector<std::wstring>{L"このファイルには対応していません"});
    EXPECT_EQ(edit->getProject().scenes.size(), 1u);

    Effect::InputFileInfo info;
    info.hasVideo = true;
    info.frameCount = 100;
    info.width = 10;  // below the dialog's limit
    info.height = 720;
    info.rate = 24;
    info.scale = 1;
    info.hasAudio = true;
    info.audioRate = 22050;
    setInput(info);
    EXPECT_TRUE(edit->createSceneFromFile(L"/media/holiday.mp4"));
    EXPECT_EQ(*shown.name, L"holiday");
    EXPECT_EQ(*shown.width, 32);
    EXPECT_EQ(*shown.audioRate, 22050);
    const auto made = edit->getCurrentScene();
    EXPECT_EQ(made->id, 1);
    ASSERT_EQ(made->getLayer(0).objects.size(), 1u);
    EXPECT_EQ(stackNames(*made->getLayer(0).objects[0])[0], L"動画ファイル");

    // A scene fitted to a dropped movie keeps the dialog's limits.
    info.width = 20000;
    info.rate = 0;
    setInput(info);
    made->videoRate = 30;
    edit->updateSceneSetting(L"/media/other.mp4");
    EXPECT_EQ(made->width, 16384);
    EXPECT_EQ(made->height, 720);
    EXPECT_EQ(made->videoRate, 30);
    EXPECT_EQ(made->audioRate, 22050);
}

TEST_F(EditSceneTest, NewProjectUsesTheSceneDialog)
{
    sceneAnswer = false;
    EXPECT_FALSE(edit->createProject());
    EXPECT_EQ(titles.back(), L"プロジェクトを新規作成");
    EXPECT_FALSE(shown.name);
}

}  // namespace
}  // namespace EditTest
