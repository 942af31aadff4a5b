// The four reference projects at the small size: built through the edit
// commands, saved, and read back with no warning into the same objects, with
// the places, opacities, blend modes and fades the compositions give.
#include <gtest/gtest.h>

#include <cwchar>

#include "bench/compositions/CompositionProjects.h"
#include "core/StringConvert.h"
#include "edit/Project.h"
#include "edit/ProjectFile.h"
#include "edit/StartupProject.h"
#include "platform/ui/MessageQueue.h"
#include "tests/edit/ServiceFixture.h"

namespace {

using BenchInputs::Sizes;

class CompositionProjectsTest : public EditTest::ServiceFixture {
protected:
    // The item's saved text in the effect of that name on the object of that layer.
    static std::string itemText(const Edit::Scene& scene, int layer, const wchar_t* effect, const wchar_t* item)
    {
        for (const auto& o : scene.getLayer(layer).objects)
            for (const auto& e : o->effects)
                if (std::wcscmp(e->name, effect) == 0)
                    for (const auto* i : e->items)
                        if (i->name == item) return i->toString();
        return "(missing)";
    }

    // Built, saved and read back into a fresh edit service; the lines of both scenes must agree.
    std::unique_ptr<Edit::EditService> roundTrip(int composition)
    {
        BenchProjects::build(*edit, composition, dir.path(), sizes);
        const auto path = dir.wfile(System::String::utf8ToWide(BenchProjects::compositionName(composition)) + L".tvp2");
        Edit::ProjectFile::save(edit->getProject(), path);
        auto loaded = std::make_unique<Edit::EditService>(&events, undo.get());
        TestSupport::LogCapture log;
        const auto result = Edit::ProjectFile::load(loaded->getProject(), path);
        EXPECT_EQ(result.failedObjects, 0);
        EXPECT_FALSE(result.incomplete);
        EXPECT_EQ(log.count("WARN"), 0u);
        EXPECT_EQ(log.count("ERROR"), 0u);
        const auto& scene = *loaded->getCurrentScene();
        EXPECT_EQ(scene.width, sizes.width);
        EXPECT_EQ(scene.height, sizes.height);
        EXPECT_EQ(scene.videoRate, 30);
        EXPECT_EQ(scene.videoScale, 1);
        auto lines = [](const Edit::Scene& s) {
            std::vector<std::string> out;
            for (int32_t l = 0; l < s.layerCount(); ++l)
                for (const auto& o : s.getLayer(l).objects) {
                    std::string line =
                        std::to_string(l) + ":" + std::to_string(o->start) + ".." + std::to_string(o->end);
                    for (int32_t m : o->midPoints) line += "," + std::to_string(m);
                    for (const auto& e : o->effects) {
                        line += " " + System::String::wideToUtf8(e->name);
                        for (const auto* i : e->items) line += "|" + i->toString();
                    }
                    out.push_back(line);
                }
            return out;
        };
        EXPECT_EQ(lines(scene), lines(*edit->getCurrentScene()));
        return loaded;
    }

    Sizes sizes = Sizes::small();
};

TEST_F(CompositionProjectsTest, LayersMoveTheSpritesBetweenTheirCornersAtHalfOpacity)
{
    const auto loaded = roundTrip(1);
    const auto& scene = *loaded->getCurrentScene();
    ASSERT_EQ(scene.layerCount() >= 6, true);
    EXPECT_EQ(itemText(scene, 0, L"図形", L"図形の種類"), "背景");
    EXPECT_EQ(itemText(scene, 0, L"図形", L"色"), "203040");
    EXPECT_EQ(itemText(scene, 1, L"標準描画", L"X"), "0.00");
    // Sprite 1 runs from (0, 10) to (240, 10) at a sixth of the size: its centre from -120 to 120 of the middle.
    EXPECT_EQ(itemText(scene, 2, L"標準描画", L"X"), "-120.00,120.00,直線移動,0");
    EXPECT_EQ(itemText(scene, 2, L"標準描画", L"Y"), "-50.00,-50.00,直線移動,0");
    EXPECT_EQ(itemText(scene, 5, L"標準描画", L"X"), "86.67,-86.67,直線移動,0");
    for (int layer = 2; layer <= 5; ++layer) {
        SCOPED_TRACE(layer);
        EXPECT_EQ(itemText(scene, layer, L"標準描画", L"透明度"), "50.00");
        EXPECT_EQ(itemText(scene, layer, L"標準描画", L"合成モード"), "通常");
        EXPECT_EQ(scene.getLayer(layer).objects.front()->end, sizes.frames - 1);
    }
    EXPECT_EQ(itemText(scene, 1, L"ぼかし", L"範囲"), "(missing)");
}

TEST_F(CompositionProjectsTest, BlendBlurAddsTheLastTwoSpritesAndBlursThePhoto)
{
    const auto loaded = roundTrip(2);
    const auto& scene = *loaded->getCurrentScene();
    EXPECT_EQ(itemText(scene, 1, L"ぼかし", L"範囲"), "2");  // 10 px at a sixth, rounded to whole pixels
    for (int layer = 2; layer <= 5; ++layer)
        EXPECT_EQ(itemText(scene, layer, L"標準描画", L"合成モード"), layer >= 4 ? "加算" : "通常") << layer;
}

TEST_F(CompositionProjectsTest, TextsFadeInOverTheirOwnFrames)
{
    const auto loaded = roundTrip(3);
    const auto& scene = *loaded->getCurrentScene();
    // Thirty frames: the fades of frames 0-30, 30-60 and 60-90 become 0-3, 3-6 and 6-9.
    EXPECT_EQ(scene.getLayer(1).objects.front()->midPoints, std::vector<int32_t>({3}));
    EXPECT_EQ(scene.getLayer(2).objects.front()->midPoints, std::vector<int32_t>({3, 6}));
    EXPECT_EQ(itemText(scene, 1, L"標準描画", L"透明度"), "100.00,0.00,0.00,直線移動,0");
    EXPECT_EQ(itemText(scene, 3, L"標準描画", L"透明度"), "100.00,100.00,0.00,0.00,直線移動,0");
    EXPECT_EQ(itemText(scene, 2, L"テキスト", L"テキスト"), "動画編集ベンチマーク Layer 2");
    EXPECT_EQ(itemText(scene, 2, L"テキスト", L"文字色"), "ffd040");
    EXPECT_EQ(itemText(scene, 2, L"テキスト", L"文字装飾"), "縁取り文字");
    EXPECT_EQ(itemText(scene, 3, L"テキスト", L"サイズ"), "12.00");
}

TEST_F(CompositionProjectsTest, MovieIsHalvedInTheMiddleWithBothSounds)
{
    const auto loaded = roundTrip(4);
    const auto& scene = *loaded->getCurrentScene();
    EXPECT_EQ(itemText(scene, 1, L"動画ファイル", L"ファイル"), dir.file("movie.avi"));
    EXPECT_EQ(itemText(scene, 1, L"映像再生", L"拡大率"), "50.000");
    EXPECT_EQ(itemText(scene, 1, L"映像再生", L"X"), "0.00");
    EXPECT_EQ(itemText(scene, 2, L"音声ファイル", L"ファイル"), dir.file("music.wav"));
    EXPECT_EQ(itemText(scene, 3, L"音声ファイル", L"ファイル"), dir.file("tone.wav"));
}

TEST_F(CompositionProjectsTest, EachOpensFromTheCommandLineWithNoWarning)
{
    ASSERT_TRUE(Platform::Ui::attachUiThread());
    for (int composition = 1; composition <= BenchProjects::compositionCount; ++composition) {
        SCOPED_TRACE(composition);
        Edit::EditService builder(&events, undo.get());
        BenchProjects::build(builder, composition, dir.path(), sizes);
        const auto path = dir.wfile(System::String::utf8ToWide(BenchProjects::compositionName(composition)) + L".tvp2");
        Edit::ProjectFile::save(builder.getProject(), path);
        Edit::EditService opened(&events, undo.get());
        TestSupport::LogCapture log;
        opened.applicationBegin(Edit::parseArguments({L"toriva", path}));
        EXPECT_EQ(log.count("WARN"), 0u);
        EXPECT_EQ(log.count("ERROR"), 0u);
        ASSERT_NE(opened.getCurrentScene(), nullptr);
        EXPECT_EQ(opened.getCurrentScene()->width, sizes.width);
        EXPECT_GE(opened.getCurrentScene()->layerCount(), 2);
    }
}

}  // namespace
