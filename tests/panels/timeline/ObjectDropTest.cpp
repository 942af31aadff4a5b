// Files dropped on the object area through the headless window's drag and
// drop: what is refused, where objects land and how the drop snaps.
#include <gtest/gtest.h>

#include "edit/EditSettings.h"
#include "edit/LayerEntry.h"
#include "effect/RegistryHooks.h"
#include "platform/ui/DragDrop.h"
#include "tests/panels/timeline/TimelineFixture.h"
#include "window/ToolTips.h"

namespace TimelineTest {

using namespace Platform::Ui;

class ObjectDropTest : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        // Movies by name: "*.mp4" has pictures, "*.png" one picture, nothing else is read.
        saved = Effect::RegistryHooks::inputProbes();
        Effect::InputProbes probes;
        probes.videoExtensions = [] { return std::vector<std::wstring>{L"mp4", L"png"}; };
        probes.openInput = [](const std::wstring& path, Effect::InputFileInfo& info) {
            const bool movie = path.ends_with(L".mp4");
            if (!movie && !path.ends_with(L".png")) return false;
            info.hasVideo = true;
            info.frameCount = movie ? 300 : 1;
            info.width = 640;
            info.height = 360;
            info.rate = 25;
            info.scale = 1;
            return true;
        };
        Effect::RegistryHooks::setInputProbes(probes);
    }
    void TearDown() override
    {
        Effect::RegistryHooks::setInputProbes(saved);
        TimelineFixture::TearDown();
    }
    Component::EditLayerObjectControl& area() { return timeline->objectArea; }
    int rowY(int32_t layer) { return area().controlRect.y + layer * timeline->layerHeight + timeline->layerHeight / 2; }
    int colX(int x) { return area().controlRect.x + x; }
    uint32_t over(const std::vector<std::wstring>& files, int x, int y)
    {
        const uint32_t effect = Headless::dragMotion(hwnd(), &files, colX(x), y);
        drain();
        return effect;
    }
    bool dropAt(const std::vector<std::wstring>& files, int x, int y)
    {
        over(files, x, y);
        const bool done = Headless::dragDrop(hwnd(), colX(x), y);
        drain();
        return done;
    }
    Effect::InputProbes saved;
};

TEST_F(ObjectDropTest, WhatNoReaderTakesIsRefusedWithoutMarkOrTip)
{
    const std::vector<std::vector<std::wstring>> refused = {
        {dir.wfile(L"folder")}, {dir.wfile(L"notes.xyz"), dir.wfile(L"a.mp4")}, {}};
    for (const auto& files : refused) {
        EXPECT_EQ(over(files, 100, rowY(1)), 0u) << files.size();
        EXPECT_FALSE(area().holdsOverlay());
        EXPECT_FALSE(Window::ToolTips::shown() && Window::ToolTips::text() == L"レイヤーに追加");
        Headless::dragLeave(hwnd());
        drain();
    }
    Window::DropData empty;
    EXPECT_FALSE(area().drop(100, rowY(1), empty)) << "an empty list is never read";
    EXPECT_EQ(scene().getLayer(1).objects.size(), 0u);
}

TEST_F(ObjectDropTest, SeveralFilesLandOnConsecutiveLayersAtOneSnappedFrame)
{
    make(0, 0, 99);
    changed();
    EXPECT_NE(over({dir.wfile(L"a.mp4")}, 105, rowY(2)), 0u);
    EXPECT_TRUE(area().holdsOverlay()) << "the drop mark";
    EXPECT_TRUE(Window::ToolTips::shown());
    EXPECT_EQ(Window::ToolTips::text(), L"レイヤーに追加");
    Headless::dragLeave(hwnd());
    Headless::runPendingLeaves();
    drain();
    EXPECT_FALSE(area().holdsOverlay()) << "gone with the drag";
    const std::vector<std::wstring> files = {dir.wfile(L"a.mp4"), dir.wfile(L"b.mp4"), dir.wfile(L"c.png")};
    EXPECT_TRUE(dropAt(files, 105, rowY(2)));
    for (int32_t layer = 2; layer <= 4; ++layer) {
        ASSERT_EQ(scene().getLayer(layer).objects.size(), 1u) << layer;
        EXPECT_EQ(scene().getLayer(layer).objects[0]->start, 100) << "5 pixels from the end snap to its next frame";
    }
    EXPECT_FALSE(area().holdsOverlay());
}

TEST_F(ObjectDropTest, AnUnsupportedFileStopsTheDropKeepingTheEarlierOnes)
{
    const std::vector<std::wstring> files = {dir.wfile(L"a.mp4"), dir.wfile(L"b.mp4.txt.bad"), dir.wfile(L"c.mp4")};
    Window::DropData data;
    data.files = files;
    EXPECT_FALSE(area().drop(300, rowY(1) - area().controlRect.y, data));
    EXPECT_EQ(scene().getLayer(1).objects.size(), 1u);
    EXPECT_EQ(scene().getLayer(2).objects.size(), 0u);
    EXPECT_EQ(scene().getLayer(3).objects.size(), 0u);
}

TEST_F(ObjectDropTest, OneMovieOnAnEmptySceneAdaptsTheSceneFirst)
{
    edit->getSettings().adjustSceneByDropFile = 1;
    Window::DropData data;
    data.files = {dir.wfile(L"a.mp4")};
    EXPECT_TRUE(area().drop(0, 5, data));
    edit->getSettings().adjustSceneByDropFile = 0;
    EXPECT_EQ(scene().width, 640);
    EXPECT_EQ(scene().height, 360);
    EXPECT_EQ(scene().videoRate, 25);
    EXPECT_EQ(scene().getLayer(0).objects.size(), 1u);
}

}  // namespace TimelineTest
