// The still sources: the numbered sequence chosen per frame, images drawn
// through the caches, figures at their sizes, and the files they refuse.
#include <gtest/gtest.h>

#include <thread>

#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "edit/EditBox.h"
#include "edit/UpdateSection.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemComboFile.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemNumber.h"
#include "media/ConstantBuffer.h"
#include "media/Direct2DService.h"
#include "media/ImageService.h"
#include "media/ResourceBuffer.h"
#include "objects/Outputs.h"
#include "objects/Sources.h"
#include "plugin/InputService.h"
#include "plugin/ScratchBuffers.h"
#include "render/CacheService.h"
#include "render/ObjectContext.h"
#include "tests/media/resource/Half.h"
#include "tests/objects/PictureFiles.h"
#include "tests/render/Imaging.h"
#include "tests/render/RenderFixture.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestSupport.h"

namespace {

using RenderTest::Px;

template <class Item>
Item& item(Effect::EffectBase& effect, const wchar_t* name)
{
    return *dynamic_cast<Item*>(dynamic_cast<Effect::BuiltinEffect&>(effect).findItem(name));
}

class Sources : public RenderTest::Imaging, public RenderTest::RenderFixture {
protected:
    Sources()
    {
        Edit::setBoxHook([this](const std::wstring& text, unsigned) {
            boxes.push_back(text);
            return 1;
        });
    }
    ~Sources() override { Edit::setBoxHook({}); }

    std::wstring put(const std::string& name, const std::string& bytes = "") { return files.put(name, bytes); }

    // The file shown at a frame of an object starting at frame 0.
    static std::wstring shown(Effect::ImageLoadEffect& effect, int32_t frame)
    {
        Render::ObjectContextBase ctx;
        ctx.object = std::make_shared<Edit::Object>(0, 0, 100);
        ctx.frame = frame;
        return effect.fileFor(ctx);
    }

    std::shared_ptr<Effect::ImageLoadEffect> numbered(const std::wstring& path)
    {
        auto effect = std::make_shared<Effect::ImageLoadEffect>();
        item<Effect::EffectItemFile>(*effect, L"ファイル").path = path;
        item<Effect::EffectItemCheck>(*effect, L"連番ファイル").value = true;
        return effect;
    }

    ObjectTest::PictureFiles files{mainSettings, *render, *edit};
    TestSupport::TempDir& dir = files.dir;
    std::vector<std::wstring> boxes;
};

TEST_F(Sources, NumberedFilesFollowTheFrameHoldingTheEndsAndFillingGaps)
{
    for (int n : {7, 8, 9, 10, 12}) put("a0" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".png");
    put("b9.png");
    put("b10.png");
    put("b9x.png");
    put("xb11.png");
    put("logo.png");
    const auto a = [&](const char* digits) { return dir.wfile(L"a" + System::String::utf8ToWide(digits) + L".png"); };

    auto effect = numbered(a("009"));
    struct Case {
        int32_t frame;
        std::wstring file;
    };
    for (const Case& c : {Case{0, a("009")}, Case{9, a("009")}, Case{10, a("010")}, Case{11, a("010")},
                          Case{12, a("012")}, Case{40, a("012")}})
        EXPECT_EQ(shown(*effect, c.frame), c.file) << c.frame;

    // Digit texts of different lengths; letters before the extension or
    // before the prefix are not the sequence.
    auto b = numbered(dir.wfile(L"b9.png"));
    EXPECT_EQ(shown(*b, 9), dir.wfile(L"b9.png"));
    EXPECT_EQ(shown(*b, 10), dir.wfile(L"b10.png"));
    EXPECT_EQ(shown(*b, 11), dir.wfile(L"b10.png"));
    auto logo = numbered(dir.wfile(L"logo.png"));
    EXPECT_EQ(shown(*logo, 5), dir.wfile(L"logo.png"));

    // A number item that is not left at its default chooses instead.
    auto chosen = numbered(a("009"));
    item<Effect::EffectItemNumber>(*chosen, L"表示番号").setValue(11, 0);
    EXPECT_EQ(shown(*chosen, 0), a("010"));

    // The folder is listed once, until a change asks again.
    put("a011.png");
    EXPECT_EQ(shown(*effect, 11), a("010"));
    Effect::EffectBase::NotifyParam drop;
    drop.code = 2;
    drop.path = a("009");
    EXPECT_TRUE(effect->command(drop));
    EXPECT_EQ(shown(*effect, 11), a("011"));
}

TEST_F(Sources, TwoWorkersReachingTheFirstScanTogetherSeeOneSequence)
{
    for (int n = 1; n <= 40; ++n) put("s" + std::to_string(n) + ".png");
    for (int round = 0; round < 20; ++round) {
        auto effect = numbered(dir.wfile(L"s1.png"));
        std::wstring seen[2];
        std::thread one([&] { seen[0] = shown(*effect, 29); });
        std::thread two([&] { seen[1] = shown(*effect, 29); });
        one.join();
        two.join();
        EXPECT_EQ(seen[0], dir.wfile(L"s29.png"));
        EXPECT_EQ(seen[1], dir.wfile(L"s29.png"));
    }
}

TEST_F(Sources, AnImageFileIsDrawnAndAnUnopenableOneIsClearedWithTheMessage)
{
    Fixtures::Picture p;
    p.width = 4;
    p.height = 2;
    for (uint32_t i = 0; i < 8; ++i)
        for (uint8_t c : {uint8_t(30 * i), uint8_t(200 - 20 * i), uint8_t(128), uint8_t(255)}) p.rgba.push_back(c);
    const std::wstring path = put("picture.png", Fixtures::png(p, Fixtures::PngForm::Rgba8));
    auto source = std::make_shared<Effect::ImageLoadEffect>();
    item<Effect::EffectItemFile>(*source, L"ファイル").path = path;
    EXPECT_EQ(source->getDisplayName(), L"picture.png");
    place(0, 0, 10, {source, std::make_shared<Effect::VideoOutputEffect>()});
    const auto r = renderFrame(0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint8_t* c = p.pixel(x, y);
            expectNear(at(r, 6 + x, 3 + y), {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f}, 3e-3f,
                       "pixel " + std::to_string(x) + "," + std::to_string(y));
        }

    Effect::EffectBase::NotifyParam changed;
    changed.code = 1;
    changed.item = &item<Effect::EffectItemFile>(*source, L"ファイル");
    EXPECT_TRUE(source->command(changed));
    item<Effect::EffectItemFile>(*source, L"ファイル").path = put("broken.png", "not a picture");
    EXPECT_FALSE(source->command(changed));
    EXPECT_TRUE(item<Effect::EffectItemFile>(*source, L"ファイル").path.empty());
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"このファイルには対応していません"});
    EXPECT_TRUE(source->isDropFileSupported(L"x/photo.PNG"));
    EXPECT_FALSE(source->isDropFileSupported(L"x/song.wav"));
}

TEST_F(Sources, MediaInformationAndTheNumberShownOnlyForASequence)
{
    std::vector<std::wstring> tips;
    Effect::ImageLoadEffect::setToolTipHook([&](const std::wstring& text) { tips.push_back(text); });
    Fixtures::Picture p;
    p.width = 4;
    p.height = 2;
    p.rgba.assign(4 * 2 * 4, 255);
    const std::wstring path = put("info.png", Fixtures::png(p, Fixtures::PngForm::Rgba8));
    const std::wstring broken = put("info-broken.png", "not a picture");
    auto source = std::make_shared<Effect::ImageLoadEffect>();
    auto& file = item<Effect::EffectItemFile>(*source, L"ファイル");
    Effect::EffectBase::NotifyParam info;
    info.code = 100;
    // Nothing to show without a file; the path alone for one that does not open.
    EXPECT_FALSE(source->command(info));
    file.path = broken;
    EXPECT_TRUE(source->command(info));
    file.path = path;
    EXPECT_TRUE(source->command(info));
    EXPECT_EQ(tips, (std::vector<std::wstring>{broken, path + L"\nImage: 4 x 2 \nPlugin: WIC image file reader"}));
    Effect::ImageLoadEffect::setToolTipHook({});

    auto& number = item<Effect::EffectItemNumber>(*source, L"表示番号");
    auto& numberedCheck = item<Effect::EffectItemCheck>(*source, L"連番ファイル");
    EXPECT_FALSE(number.shown);
    numberedCheck.value = true;
    source->updateItemState();
    EXPECT_TRUE(number.shown);
    Edit::UpdateSection scope;
    Effect::EffectBase::NotifyParam changed;
    changed.code = 1;
    changed.scope = &scope;
    changed.item = &numberedCheck;
    EXPECT_TRUE(source->command(changed));
    EXPECT_TRUE(scope.rebuildSettingPanel);
    numberedCheck.value = false;
    source->updateItemState();
    EXPECT_FALSE(number.shown);
}

TEST_F(Sources, FiguresTakeTheirSizeAndAspectAndAFalseSvgIsReported)
{
    struct Case {
        double size, aspect;
        uint32_t width, height;  // 0: no image
    };
    for (const Case& c : {Case{100, 0, 100, 100}, Case{100, 50, 50, 100}, Case{100, -50, 100, 50}, Case{100, 100, 0, 0},
                          Case{0.4, 0, 0, 0}, Case{7.5, 0, 8, 8}}) {
        auto figure = std::make_shared<Effect::FigureLoadEffect>();
        item<Effect::EffectItemNumber>(*figure, L"サイズ").setValue(c.size, 0);
        item<Effect::EffectItemNumber>(*figure, L"縦横比").setValue(c.aspect, 0);
        Render::ObjectContext ctx;
        ctx.scene = &scene();
        ctx.setObject(std::make_shared<Edit::Object>(0, 0, 10));
        auto image = figure->inputVideo(ctx);
        const std::string what = std::to_string(c.size) + " " + std::to_string(c.aspect);
        if (c.width == 0) {
            EXPECT_EQ(image, nullptr) << what;
            continue;
        }
        ASSERT_NE(image, nullptr) << what;
        EXPECT_EQ(image->width, c.width) << what;
        EXPECT_EQ(image->height, c.height) << what;
        Platform::Gpu::GpuLock lock;
        image.reset();
    }

    auto figure = std::make_shared<Effect::FigureLoadEffect>();
    auto& select = item<Effect::EffectItemComboFile>(*figure, L"図形の種類");
    EXPECT_TRUE(figure->isDropFileSupported(L"shapes/Star.SVG"));
    EXPECT_FALSE(figure->isDropFileSupported(L"shapes/star.png"));
    Effect::EffectBase::NotifyParam drop;
    drop.code = 2;
    drop.path = put("fake.svg", "this is not svg");
    EXPECT_TRUE(figure->command(drop));
    EXPECT_EQ(select.index, -1);
    Effect::EffectBase::NotifyParam changed;
    changed.code = 1;
    changed.item = &select;
    EXPECT_FALSE(figure->command(changed));
    EXPECT_EQ(select.index, 1);
    EXPECT_TRUE(select.path.empty());
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"このファイルには対応していません"});
}

TEST_F(Sources, AFigureThatDidNotChangeIsDrawnOnceAndAChangeOrAWriteIsNeverSeenStale)
{
    auto figure = std::make_shared<Effect::FigureLoadEffect>();
    item<Effect::EffectItemComboFile>(*figure, L"図形の種類").index = 0;  // the background, filled
    auto& colour = item<Effect::EffectItemColor>(*figure, L"色");
    colour.red = 0x20, colour.green = 0x40, colour.blue = 0xff;
    Render::ObjectContext ctx;
    ctx.scene = &scene();
    ctx.setObject(std::make_shared<Edit::Object>(0, 0, 10));
    const auto centre = [](const Media::ResourceBuffer& image) {
        std::vector<uint16_t> rows(static_cast<size_t>(image.width) * image.height * 4);
        Media::CpuAccessBuffer::readBack(image.texture, rows.data(), image.width * 8);
        const size_t at = (static_cast<size_t>(image.height / 2) * image.width + image.width / 2) * 4;
        return Px{Half::toFloat(rows[at]), Half::toFloat(rows[at + 1]), Half::toFloat(rows[at + 2]),
                  Half::toFloat(rows[at + 3])};
    };
    const Px blue{0x20 / 255.0f, 0x40 / 255.0f, 1, 1};
    auto first = figure->inputVideo(ctx);
    auto second = figure->inputVideo(ctx);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->texture, second->texture);  // drawn once
    const float red[4] = {1, 0, 0, 1};
    first->clear(red);  // a filter writing into its image
    expectNear(centre(*first), {1, 0, 0, 1}, 3e-3f, "the writer's own copy");
    expectNear(centre(*second), blue, 3e-3f, "the other image");
    expectNear(centre(*figure->inputVideo(ctx)), blue, 3e-3f, "the next frame");
    colour.red = 0, colour.green = 0xff, colour.blue = 0;
    expectNear(centre(*figure->inputVideo(ctx)), {0, 1, 0, 1}, 3e-3f, "a new colour");
    scene().width = 12;
    EXPECT_EQ(figure->inputVideo(ctx)->width, 12u);
    Platform::Gpu::GpuLock lock;
    first.reset();
    second.reset();
}

}  // namespace
