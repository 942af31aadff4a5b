// Layers under an opaque photo that covers the whole frame: left undrawn
// when nothing of theirs reaches past the frame under it, drawn whenever the
// cover is not sure or something under it reaches further, and the frame
// the same either way (a preview draws every layer for its anchors).
#include <gtest/gtest.h>

#include <atomic>

#include "effect/EffectItemFile.h"
#include "effect/ScriptMovement.h"
#include "tests/objects/LayerControlFixture.h"
#include "tests/objects/PictureFiles.h"
#include "tests/render/Imaging.h"
#include "tests/support/TestImages.h"

namespace {

using LayerControlTest::Effects;
using LayerControlTest::item;
using LayerControlTest::setNumber;
using Render::RenderTaskType;

// Counts the frames its object was drawn.
class Seen : public RenderTest::TestEffect {
public:
    explicit Seen(bool stays) : TestEffect(L"見た", kindFilter, mediaVideo, "seen", nullptr), stays(stays) {}
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext&,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override
    {
        ++count;
        return image;
    }
    bool staysInItsObject() const override { return stays; }
    bool stays;
    std::atomic<int> count{0};
};

class Cover : public RenderTest::Imaging, public LayerControlTest::Fixture {
protected:
    Cover()
    {
        useBuiltinEffects();
        // The preview alone would draw them.
        video().visibleClippingObject = 0;
        video().cameraGrid = 0;
        photo = file("photo.png", 16, 8, [](uint32_t x, uint32_t y) {
            return Colour{x * 15, y * 30, 100 + x * 5, 255};
        });
        under = file("under.png", 8, 4, [](uint32_t, uint32_t) { return Colour{200, 50, 50, 255}; });
    }

    struct Colour {
        uint32_t r, g, b, a;
    };
    template <class Pixel>
    std::wstring file(const std::string& name, uint32_t w, uint32_t h, Pixel pixel)
    {
        Fixtures::Picture p;
        p.width = w;
        p.height = h;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const Colour c = pixel(x, y);
                for (uint32_t v : {c.r, c.g, c.b, c.a}) p.rgba.push_back(static_cast<uint8_t>(v));
            }
        return files.put(name, Fixtures::png(p, Fixtures::PngForm::Rgba8));
    }

    // A picture file drawn by the standard drawing, then the filters.
    std::shared_ptr<Edit::Object> image(int32_t layer, const std::wstring& path, Effects filters = {})
    {
        auto source = effects->createEffect(L"画像ファイル");
        item<Effect::EffectItemFile>(*source, L"ファイル").path = path;
        Effects stack{source, effects->createEffect(L"標準描画")};
        for (auto& f : filters) stack.push_back(f);
        return place(layer, 0, 10, std::move(stack));
    }

    void clearScene()
    {
        std::vector<std::shared_ptr<Edit::Object>> all;
        for (const auto& entry : scene().layers)
            for (const auto& o : entry->objects) all.push_back(o);
        for (const auto& o : all) scene().detachObject(*o);
        scene().updateLayers();
    }

    // The frame as an export renders it, warm (the first frame of a photo
    // draws everything: its texture is not known yet), beside the preview's.
    struct Pair {
        Result shown, preview;
        int drawnUnder = 0;
    };
    Pair renderBoth(Seen& probe, int32_t frame)
    {
        Pair p;
        renderFrame(frame);
        const int before = probe.count;
        p.shown = renderFrame(frame);
        p.drawnUnder = probe.count - before;
        p.preview = renderFrame(frame, RenderTaskType::Preview);
        return p;
    }
    static bool samePixels(const Result& a, const Result& b)
    {
        if (a.pixels.size() != b.pixels.size()) return false;
        for (size_t i = 0; i < a.pixels.size(); ++i)
            for (int c = 0; c < 4; ++c)
                if (a.pixels[i][c] != b.pixels[i][c]) return false;
        return true;
    }

    ObjectTest::PictureFiles files{mainSettings, *render, *edit};
    std::wstring photo, under;
};

TEST_F(Cover, AnImageWithAFilterUnderAFrameSizedPhotoIsNotDrawnAndTheFrameIsTheSame)
{
    // Under the layers left out a script (or anything that reaches further) draws as ever.
    auto script = std::make_shared<Seen>(false);
    image(0, under, {script});
    auto probe = std::make_shared<Seen>(true);
    image(1, under, {effects->createEffect(L"ぼかし"), probe});
    image(3, photo);
    // Above the photo everything draws as before.
    const float half[4] = {0.25f, 0, 0, 0.5f};
    member(4, half, 4, 2, 0, 0);

    renderFrame(5);
    EXPECT_EQ(probe->count, 1) << "the first frame does not know the photo yet";
    const Pair p = renderBoth(*probe, 5);
    EXPECT_EQ(p.drawnUnder, 0);
    EXPECT_EQ(probe->count, 2) << "the preview draws it for its anchors";
    EXPECT_EQ(script->count, 4);
    EXPECT_TRUE(samePixels(p.shown, p.preview));
    expectNear(at(p.shown, 0, 0), {0, 0, 100 / 255.0f, 1}, 3e-3f, "the photo");
    expectNear(at(p.shown, 8, 4), {0.25f + 120 / 255.0f * 0.5f, 60 / 255.0f, 0.5f * 140 / 255.0f, 1}, 3e-3f,
               "the sprite above");
}

TEST_F(Cover, WhatTheCoverIsNotSureOfOrWhatReachesPastTheFrameUnderItIsDrawn)
{
    Effect::ScriptMovement scripted(L"移動", L"", "return 0");
    struct Case {
        const char* what;
        // The layer under the photo (1) stays empty unless the case fills it.
        std::function<void(Edit::Object& cover)> spoil;
        bool scriptUnder = false;
        int32_t frame = 5;
    };
    const Case cases[] = {
        {"transparency", [](Edit::Object& c) { setNumber(*c.effects[1], L"透明度", 10); }},
        {"a pixel to the right", [](Edit::Object& c) { setNumber(*c.effects[1], L"X", 1); }},
        {"zoomed in", [](Edit::Object& c) { setNumber(*c.effects[1], L"拡大率", 150); }},
        {"turned a degree", [](Edit::Object& c) { setNumber(*c.effects[1], L"Z軸回転", 1); }},
        {"additive", [](Edit::Object& c) { item<Effect::EffectItemSelect>(*c.effects[1], L"合成モード").value = 1; }},
        {"moving off the frame", [this](Edit::Object& c) { moveLinearly(*c.effects[1], L"X", 0, 16); }},
        {"moved by a script",
         [&](Edit::Object& c) { item<Effect::EffectItemNumber>(*c.effects[1], L"Y").setMovement(scripted); }},
        {"a filter switched on",
         [this](Edit::Object& c) {
             c.effects.push_back(effects->createEffect(L"ぼかし"));
             effectsKept.push_back(c.effects.back());
         }},
        {"a clipping object under it", [this](Edit::Object&) { image(1, under)->clipping = true; }},
        {"clipping itself", [](Edit::Object& c) { c.clipping = true; }},
        {"a group reaching it", [this](Edit::Object&) { place(1, 0, 10, {effects->createEffect(L"グループ制御")}); }},
        {"a camera reaching it", [this](Edit::Object&) { place(1, 0, 10, {effects->createEffect(L"カメラ制御")}); }},
        {"a filter object above it", [this](Edit::Object&) { place(3, 0, 10, {effects->createEffect(L"色調補正")}); }},
        {"a transparent pixel in the photo",
         [this](Edit::Object& c) {
             item<Effect::EffectItemFile>(*c.effects[0], L"ファイル").path =
                 file("holed.png", 16, 8, [](uint32_t x, uint32_t y) {
                     return Colour{9, 9, 9, x == 3 && y == 5 ? 0u : 255u};
                 });
         }},
        // A script keeps globals the layers above read, a plug-in its own state.
        {"an effect that does not stay in its object", {}, true},
    };
    for (const Case& c : cases) {
        clearScene();
        auto probe = std::make_shared<Seen>(!c.scriptUnder);
        image(0, under, {probe});
        auto cover = image(2, photo);
        if (c.spoil) c.spoil(*cover);
        scene().updateLayers();
        const Pair p = renderBoth(*probe, c.frame);
        EXPECT_EQ(p.drawnUnder, 1) << c.what;
        EXPECT_TRUE(samePixels(p.shown, p.preview)) << c.what;
    }

    // The moving photo covers the frame where it starts.
    clearScene();
    auto probe = std::make_shared<Seen>(true);
    image(0, under, {probe});
    moveLinearly(*image(2, photo)->effects[1], L"X", 0, 16);
    EXPECT_EQ(renderBoth(*probe, 0).drawnUnder, 0);
}

}  // namespace
