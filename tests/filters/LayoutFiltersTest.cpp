// "画像ループ" and "オブジェクト分割": the tiled image, and the copies and
// pieces drawn as objects of their own through the filters after them and
// the object's output, which record what reaches them.
#include <gtest/gtest.h>

#include "ItemFixture.h"
#include "edit/Object.h"
#include "render/AnchorList.h"

using namespace FilterTest;

namespace {

struct Drawn {
    float x, y;
    int32_t index, count;
    Picture picture;
};

// The fixture's read-back, for the effects below.
struct ReadBack : FilterFixture {
    using FilterFixture::download;
};

// A filter after the layout filter: records each copy's place and number.
class Recorder : public Effect::EffectBase {
public:
    explicit Recorder(std::vector<Drawn>& seen) : EffectBase(L"記録", kindFilter, mediaVideo), seen(seen) {}
    std::shared_ptr<EffectBase> create() override { return nullptr; }
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override
    {
        seen.push_back({ctx.view.x, ctx.view.y, ctx.individualIndex, ctx.individualCount, ReadBack::download(*image)});
        return image;
    }
    std::vector<Drawn>& seen;
};

// The object's output: counts the images drawn and the anchor sizes asked for.
class Output : public Effect::EffectBase {
public:
    Output() : EffectBase(L"出力", kindOutput, mediaVideo) {}
    std::shared_ptr<EffectBase> create() override { return nullptr; }
    void outputVideo(Render::ObjectContext&, Media::ResourceBuffer& image) override
    {
        sizes.push_back({image.width, image.height});
    }
    void collectAnchor(Render::ObjectContext&, int32_t width, int32_t height) override
    {
        anchors.push_back({static_cast<uint32_t>(width), static_cast<uint32_t>(height)});
    }
    std::vector<std::pair<uint32_t, uint32_t>> sizes, anchors;
};

class Source : public Effect::EffectBase {
public:
    Source() : EffectBase(L"源", kindInput, mediaVideo) {}
    std::shared_ptr<EffectBase> create() override { return nullptr; }
};

class Layout : public ItemFixture {
protected:
    // An object of source, output, the filter and the recorder.
    void stack(const std::shared_ptr<Effect::BuiltinEffect>& filter)
    {
        object = std::make_shared<Edit::Object>(0, 0, 10);
        object->effects = {std::make_shared<Source>(), output, filter, std::make_shared<Recorder>(seen)};
        context.targets = std::make_shared<std::vector<Render::ObjectRef>>(1, object);
        context.setObject(object);
        context.anchors = &anchors;
        context.individualIndex = 1;
        context.individualCount = 3;
    }
    std::unique_ptr<Media::ResourceBuffer> run(Effect::BuiltinEffect& e, const Picture& p)
    {
        return e.filterVideo(context, upload(p));
    }

    std::vector<Drawn> seen;
    std::shared_ptr<Output> output = std::make_shared<Output>();
    std::shared_ptr<Edit::Object> object;
    Anchor::AnchorList anchors;
};

}  // namespace

TEST_F(Layout, ImageLoopTilesWithAWrappingOffset)
{
    auto loop = make(L"画像ループ");
    const Picture src = quantised(pattern(6, 4));
    // 1 x 1 without offset: a copy of the same size.
    expectPictureNear(ItemFixture::run(*loop, src), src, 1e-3f, "1 x 1");
    // Half an image across: what leaves on the left comes back on the right.
    set(*loop, L"オフセットX", 0.5);
    Picture want(6, 4);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 6; ++x) want.at(x, y) = src.at((x + 3) % 6, y);
    expectPictureNear(ItemFixture::run(*loop, src), want, 1e-3f, "offset 0.5");
    // 3 x 2 with a quarter image down.
    set(*loop, L"オフセットX", 0);
    set(*loop, L"オフセットY", -0.25);
    set(*loop, L"横回数", 3);
    set(*loop, L"縦回数", 2);
    want = Picture(18, 8);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 18; ++x) want.at(x, y) = src.at(x % 6, (y + 3) % 4);
    expectPictureNear(ItemFixture::run(*loop, src), want, 1e-3f, "3 x 2");
}

TEST_F(Layout, ImageLoopCopiesAreObjectsOfTheirOwn)
{
    auto loop = make(L"画像ループ");
    stack(loop);
    tick(*loop, L"個別オブジェクト");
    set(*loop, L"横回数", 2);
    set(*loop, L"縦回数", 2);
    set(*loop, L"オフセットX", 0.5);
    const Picture src = quantised(pattern(6, 4));
    context.view.x = 100;
    EXPECT_EQ(run(*loop, src), nullptr);
    ASSERT_EQ(seen.size(), 4u);
    const float at[4][2] = {{-3, -2}, {3, -2}, {-3, 2}, {3, 2}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(seen[i].x, 100 + at[i][0]) << i;
        EXPECT_FLOAT_EQ(seen[i].y, at[i][1]) << i;
        EXPECT_EQ(seen[i].index, 4 + i);
        EXPECT_EQ(seen[i].count, 12);
        // Every copy is the scrolled tile.
        EXPECT_NEAR(seen[i].picture.at(0, 1)[0], src.at(3, 1)[0], 1e-3) << i;
    }
    EXPECT_EQ(output->sizes.size(), 4u);
    EXPECT_EQ(context.individualIndex, 8);
    EXPECT_TRUE(context.transformDone);
    ASSERT_EQ(output->anchors.size(), 1u);
    EXPECT_EQ(output->anchors[0], std::make_pair(12u, 8u));
}

TEST_F(Layout, ObjectDivideDrawsEachPieceWhereItLay)
{
    auto divide = make(L"オブジェクト分割");
    stack(divide);
    set(*divide, L"横分割数", 3);
    set(*divide, L"縦分割数", 1);
    const Picture src = quantised(pattern(10, 10));
    EXPECT_EQ(run(*divide, src), nullptr);
    ASSERT_EQ(seen.size(), 3u);
    const uint32_t x0[3] = {0, 3, 6}, width[3] = {3, 3, 4};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(seen[i].picture.w, width[i]);
        ASSERT_EQ(seen[i].picture.h, 10u);
        EXPECT_FLOAT_EQ(seen[i].x, (width[i] - 10.0f) * 0.5f + x0[i]) << i;
        EXPECT_FLOAT_EQ(seen[i].y, 0) << i;
        EXPECT_EQ(seen[i].index, 3 + i);
        for (uint32_t y = 0; y < 10; ++y)
            for (uint32_t x = 0; x < width[i]; ++x)
                EXPECT_EQ(seen[i].picture.at(x, y)[1], src.at(x0[i] + x, y)[1]) << i << ": " << x << "," << y;
    }
    EXPECT_TRUE(context.transformDone);
    EXPECT_EQ(output->anchors.at(0), std::make_pair(10u, 10u));
}

TEST_F(Layout, ObjectDivideSkipsEmptyPiecesButCountsThem)
{
    auto divide = make(L"オブジェクト分割");
    stack(divide);
    // The default 10 x 10 on a 6 x 2 figure: columns and rows without pixels.
    EXPECT_EQ(run(*divide, quantised(pattern(6, 2))), nullptr);
    EXPECT_EQ(seen.size(), 12u);  // 6 columns of pixels times 2 rows
    EXPECT_EQ(output->sizes.size(), 12u);
    for (const auto& size : output->sizes) EXPECT_EQ(size, std::make_pair(1u, 1u));
    EXPECT_EQ(context.individualIndex, 100 + 100);
    EXPECT_EQ(context.individualCount, 300);
}
