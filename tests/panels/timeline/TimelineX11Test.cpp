// The timeline docked in the real main window on the X server with the
// status footer: a saved project opened, its object bar read back from the
// screen at its computed place, and the caption following the project file.
#include <gtest/gtest.h>

#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "effect/EffectService.h"
#include "panels/timeline/EditComponent.h"
#include "panels/timeline/StatusComponent.h"
#include "platform/ui/Window.h"
#include "tests/panels/timeline/TimelineFixture.h"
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

}  // namespace
