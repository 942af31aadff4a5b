// The timeline docked in the real main window on the X server with the
// status footer: a saved project opened, its object bar read back from the
// screen at its computed place, and the caption following the project file.
#include <gtest/gtest.h>

#include <cstdlib>

#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "effect/EffectService.h"
#include "panels/timeline/EditComponent.h"
#include "panels/timeline/StatusComponent.h"
#include "platform/ui/Window.h"
#include "tests/panels/timeline/TimelineFixture.h"
#include "tests/window/FakeInput.h"
#include "tests/window/X11DockFixture.h"

namespace {

class TimelineX11Test : public DockTest::X11DockFixture {
protected:
    void beforeTearDown() override
    {
        status.reset();
        timeline.reset();
        services.reset();
    }

    std::unique_ptr<TimelineTest::EditServices> services;
    std::unique_ptr<Component::EditComponent> timeline;
    std::unique_ptr<Component::StatusComponent> status;
};

TEST_F(TimelineX11Test, AnOpenedProjectShowsItsObjectBarAndNamesTheWindow)
{
    open(900, 260);
    services = std::make_unique<TimelineTest::EditServices>();
    Edit::EditService* edit = services->edit.get();
    timeline = std::make_unique<Component::EditComponent>();
    status = std::make_unique<Component::StatusComponent>();
    layout();
    pump(200);
    EXPECT_EQ(Platform::Ui::getWindowTitle(hwnd()), L"Toriva Kelmat2");

    {
        Edit::Scene& s = *edit->getCurrentScene();
        s.createObjectWithEffect(L"図形", 2, 100, 400);
        s.updateLayers();
    }
    const std::wstring path = dir.wfile(L"my.project.tvp2");
    ASSERT_TRUE(edit->saveProject(path, true));
    edit->closeProject();
    ASSERT_TRUE(edit->loadProject(path, false, true));
    pump(200);
    EXPECT_EQ(Platform::Ui::getWindowTitle(hwnd()), L"my.project.tvp2");
    EXPECT_EQ(status->projectName, L"my.project");

    const Edit::Scene& s = *edit->getCurrentScene();
    ASSERT_EQ(s.getLayer(2).objects.size(), 1u);
    const Component::EditLayerObjectControl& area = timeline->objectArea;
    const Platform::Ui::ScreenPoint origin = Platform::Ui::clientToScreen(hwnd(), {0, 0});
    const int x = origin.x + area.controlRect.x + area.xOf(100) + 1;
    const int y =
        origin.y + area.controlRect.y + (2 - s.displayLayer) * timeline->layerHeight + timeline->layerHeight - 2;
    const uint32_t video = 0x4A6FA0;  // ObjectVideo of the style file
    EXPECT_TRUE(pumpUntil([&] { return screenPixel(x, y) == video; })) << std::hex << screenPixel(x, y);
    EXPECT_NE(screenPixel(x - 3, y), video) << "the bar begins at its start frame";
    EXPECT_NE(screenPixel(x, y - timeline->layerHeight), video) << "on its own row";

    // The pointer over the bar outlines it; over its start edge the arrow turns.
    const int middle = origin.x + area.controlRect.x + area.xOf(250);
    moveTo(middle, y - 4);
    EXPECT_TRUE(pumpUntil([&] { return timeline->objectArea.hover.object != nullptr; }));
    EXPECT_EQ(timeline->objectArea.hover.part, Component::Body);
    EXPECT_TRUE(pumpUntil([&] { return screenPixel(x, y) != video; })) << "the hover outline";
    moveTo(x, y - 4);
    EXPECT_TRUE(pumpUntil([&] { return timeline->objectArea.hover.part == Component::StartEdge; }));
    EXPECT_EQ(mouse->cursor.wanted, &Window::WindowMouseService::sizeWE);
    moveTo(origin.x + area.controlRect.x + area.xOf(600), y - 4);
    EXPECT_TRUE(pumpUntil([&] { return timeline->objectArea.hover.object == nullptr; }));
    EXPECT_TRUE(pumpUntil([&] { return screenPixel(x, y) == video; })) << "the outline goes with the pointer";
}

TEST_F(TimelineX11Test, ABarDraggedWithThePointerMovesInOneUndoStep)
{
    open(900, 260);
    services = std::make_unique<TimelineTest::EditServices>();
    Edit::EditService* edit = services->edit.get();
    timeline = std::make_unique<Component::EditComponent>();
    layout();
    Edit::Scene& s = *edit->getCurrentScene();
    const std::shared_ptr<Edit::Object> o = s.createObjectWithEffect(L"図形", 1, 100, 299);
    s.updateLayers();
    s.cursorFrame = 600;  // away from the drop, so it does not snap there
    System::getInstance<Event::EventService>()->objectChanged.notify({});
    pump(200);

    const Component::EditLayerObjectControl& area = timeline->objectArea;
    const Platform::Ui::ScreenPoint origin = Platform::Ui::clientToScreen(hwnd(), {0, 0});
    const int left = origin.x + area.controlRect.x;
    const int top = origin.y + area.controlRect.y;
    const int h = timeline->layerHeight;
    moveTo(left + area.xOf(200), top + h + h / 2);
    ASSERT_TRUE(pumpUntil([&] { return area.hover.object == o; }));
    FakeInput::button(1, true);
    pump(30);
    for (int i = 1; i <= 10; ++i) moveTo(left + area.xOf(200) + 15 * i, top + h + h / 2 + (2 * h * i) / 10);
    EXPECT_TRUE(pumpUntil([&] { return o->layer == 3 && o->start == 250; }))
        << "layer " << o->layer << " start " << o->start;
    FakeInput::button(1, false);
    pump(100);
    EXPECT_EQ(o->end, 449);
    EXPECT_TRUE(s.selection.objects.empty());
    ASSERT_EQ(s.undoHistory.steps.size(), 1u);
    const uint32_t video = 0x4A6FA0;            // ObjectVideo of the style file
    const int barY = top + 3 * h + h / 2;       // inside the focus outline, right of the name
    moveTo(left + area.xOf(700), top + 5 * h);  // no hover outline
    EXPECT_TRUE(pumpUntil([&] { return screenPixel(left + area.xOf(400), barY) == video; })) << "drawn on its new row";
    if (const char* shot = std::getenv("TIMELINE_SCREENSHOT"))
        std::system(("import -window root " + std::string(shot)).c_str());
    services->undo->undo();
    EXPECT_EQ(o->layer, 1);
    EXPECT_EQ(o->start, 100);
}

}  // namespace
