// The object list over real effect, undo and edit services, docked alone in
// the headless main window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/EffectService.h"
#include "media/ImageService.h"
#include "panels/lists/ObjectListComponent.h"
#include "platform/ui/KeyState.h"
#include "tests/window/DockFixture.h"
#include "window/ToolTips.h"

namespace {

using Component::ObjectButtonControl;
using Component::ObjectListComponent;

class ObjectListTest : public DockTest::DockFixture {
protected:
    void SetUp() override
    {
        open(600, 400, "[Window.object.list]\nhide=0\nleft=0\ntop=0\nright=1\nbottom=1\narea=4\n");
        Edit::Scene::useSettings(System::getInstance<Setting::SettingService>());
        System::acquireInstance<Media::ImageService>();
        System::acquireInstance<Effect::EffectService>();
        undo = &System::acquireInstance<Undo::UndoService>();
        edit = &System::acquireInstance<Edit::EditService>();
        undo->setEditService(edit);
    }
    void TearDown() override
    {
        if (System::getInstance<ObjectListComponent>()) System::releaseInstance<ObjectListComponent>();
        Platform::Ui::setHeadlessKeyState(0);
        System::releaseInstance<Edit::EditService>();
        System::releaseInstance<Undo::UndoService>();
        System::releaseInstance<Effect::EffectService>();
        System::releaseInstance<Media::ImageService>();
        Edit::Scene::useSettings(nullptr);
        DockFixture::TearDown();
    }
    ObjectListComponent& panel()
    {
        if (!System::getInstance<ObjectListComponent>()) {
            System::acquireInstance<ObjectListComponent>();
            layout();
        }
        return *System::getInstance<ObjectListComponent>();
    }
    std::shared_ptr<Edit::Object> add(int layer, int start, int end, const wchar_t* effect)
    {
        Edit::UpdateSection s(*edit);
        s.updateLayers = true;
        s.notifyObjectChanged = true;
        return scene().createObjectWithEffect(effect, layer, start, end);
    }
    Edit::Scene& scene() { return *edit->getCurrentScene(); }
    void cursor(int frame) { edit->setCursorFrame(frame); }
    std::vector<Edit::Object*> shown()
    {
        std::vector<Edit::Object*> out;
        for (const auto& o : panel().objects) out.push_back(o.get());
        return out;
    }
    ObjectButtonControl& item(size_t i) { return static_cast<ObjectButtonControl&>(*panel().list.items.at(i)); }

    Undo::UndoService* undo = nullptr;
    Edit::EditService* edit = nullptr;
};

TEST_F(ObjectListTest, AnObjectEndingAtTheCursorIsShownAndGoneAtTheNextFrame)
{
    const auto a = add(0, 0, 10, L"図形");
    const auto b = add(2, 5, 20, L"図形");
    cursor(10);
    EXPECT_EQ(shown(), (std::vector<Edit::Object*>{a.get(), b.get()}));
    cursor(11);
    EXPECT_EQ(shown(), (std::vector<Edit::Object*>{b.get()}));
}

TEST_F(ObjectListTest, TheDisplayOptionsFilterByKindAndMedia)
{
    const auto source = add(0, 0, 10, L"図形");
    const auto sound = add(1, 0, 10, L"音声ファイル");
    const auto camera = add(2, 0, 10, L"カメラ制御");
    const auto videoFilter = add(3, 0, 10, L"ぼかし");
    const auto audioFilter = add(4, 0, 10, L"音量調整");
    ASSERT_EQ(videoFilter->effects.front()->kind, Effect::EffectBase::kindFilter);
    ASSERT_EQ(audioFilter->effects.front()->kind, Effect::EffectBase::kindFilter);
    ObjectListComponent& p = panel();
    struct Case {
        int media, filter, control, video, audio;
        std::vector<Edit::Object*> expected;
    } cases[] = {
        {1, 1, 1, 1, 1, {source.get(), sound.get(), camera.get(), videoFilter.get(), audioFilter.get()}},
        {0, 1, 1, 1, 1, {camera.get(), videoFilter.get(), audioFilter.get()}},
        {0, 1, 0, 1, 1, {videoFilter.get(), audioFilter.get()}},
        {1, 1, 1, 1, 0, {source.get(), camera.get(), videoFilter.get()}},
        {1, 1, 1, 0, 1, {sound.get(), audioFilter.get()}},
        {1, 0, 1, 1, 1, {source.get(), sound.get(), camera.get()}},
    };
    for (const Case& c : cases) {
        p.displayMediaObject = c.media;
        p.displayFilterObject = c.filter;
        p.displayControlObject = c.control;
        p.displayVideoObject = c.video;
        p.displayAudioObject = c.audio;
        p.rebuildList();
        EXPECT_EQ(shown(), c.expected) << c.media << c.filter << c.control << c.video << c.audio;
    }
}

TEST_F(ObjectListTest, ItemsAreReusedWhileTheCountStaysAndAReusedToggleActsOnItsNewObject)
{
    const auto a = add(0, 0, 9, L"図形");
    const auto b = add(0, 10, 19, L"図形");
    cursor(0);
    ObjectListComponent& p = panel();
    ASSERT_EQ(p.list.items.size(), 1u);
    const Control::ListItemBase* first = p.list.items[0].get();
    EXPECT_EQ(item(0).object, a);
    cursor(15);
    ASSERT_EQ(p.list.items.size(), 1u);
    EXPECT_EQ(p.list.items[0].get(), first);  // the same item, now showing b
    EXPECT_EQ(item(0).object, b);
    // Its enable toggle switches b, not the object it was made for.
    item(0).enableToggle.checked = false;
    item(0).enableToggle.onChange(item(0).enableToggle);
    EXPECT_TRUE(b->effects.front()->disable);
    EXPECT_FALSE(a->effects.front()->disable);

    item(0).icon = -42;  // a reused item for the same object keeps it
    add(1, 10, 19, L"図形");
    cursor(16);
    ASSERT_EQ(p.list.items.size(), 2u);
    EXPECT_EQ(item(0).object, b);
    EXPECT_NE(item(0).icon, -42);  // another count: made anew
}

TEST_F(ObjectListTest, AnAudioObjectHasNoLockToggleAndAReusedRowFollowsItsObject)
{
    add(0, 0, 9, L"音声ファイル");
    add(0, 10, 19, L"図形");
    cursor(0);
    EXPECT_FALSE(item(0).lockToggle.visible);
    cursor(10);
    EXPECT_TRUE(item(0).lockToggle.visible);
    EXPECT_EQ(item(0).enableToggle.toolTip, L"オブジェクトの表示・非表示");
}

TEST_F(ObjectListTest, CtrlClickWithNothingSelectedSelectsTheFocusObjectAndTheClickedOnes)
{
    const auto focus = add(0, 0, 10, L"図形");
    const auto b = add(1, 0, 10, L"図形");
    const auto c = add(2, 0, 10, L"図形");
    cursor(5);
    edit->setFocusObject(focus);
    panel();
    Platform::Ui::setHeadlessKeyState(Platform::Ui::KeyControl);
    item(1).itemClick();
    item(2).itemClick();
    Platform::Ui::setHeadlessKeyState(0);
    const auto& selected = scene().selection.objects;
    EXPECT_EQ(selected.size(), 3u);
    for (const auto& o : {focus, b, c}) EXPECT_TRUE(o->selected);
    EXPECT_EQ(scene().focusObject, focus);
}

TEST_F(ObjectListTest, AClickFocusesAndSelectsTheItemsObject)
{
    add(0, 0, 10, L"図形");
    const auto b = add(1, 0, 10, L"図形");
    cursor(5);
    panel();
    item(1).itemClick();
    EXPECT_EQ(scene().focusObject, b);
    EXPECT_TRUE(b->selected);
}

TEST_F(ObjectListTest, TheHoverTipNamesTheLayerFromOneAndTheObject)
{
    const auto o = add(2, 0, 10, L"図形");
    cursor(0);
    panel();
    item(0).hoverTip();
    const std::wstring shownTip = Window::ToolTips::text();
    Window::ToolTips::dismiss();
    EXPECT_EQ(shownTip, L"Layer3 : " + o->effects.front()->getDisplayName());
}

}  // namespace
