#pragma once
// The GPU, resource, edit and render services over the shipped defaults, a
// tiny current scene, and helpers to place test objects and to render a
// frame and read its pixels back.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/IniFile.h"
#include "core/StringConvert.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "media/ConstantBuffer.h"
#include "media/Direct3DService.h"
#include "media/resource/RenderBuffer.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"
#include "render/RenderService.h"
#include "tests/edit/ServiceFixture.h"
#include "tests/media/resource/Half.h"
#include "tests/render/TestEffects.h"

namespace RenderTest {

using Px = std::array<float, 4>;

inline std::wstring defaultsFile(const char* name)
{
    const char* root = std::getenv("TORIVA_SOURCE_DIR");
    return System::String::utf8ToWide(std::string(root ? root : ".") + "/defaults/" + name);
}

// The pixels of a format-10 frame, rows top first.
inline std::vector<Px> readFrame(Media::RenderBuffer& frame)
{
    std::vector<Px> px;
    if (!frame.texture) return px;
    std::vector<uint16_t> halves(size_t{frame.width} * frame.height * 4);
    {
        Platform::Gpu::GpuLock lock;
        Media::CpuAccessBuffer::readBack(frame.texture, halves.data(), frame.width * 8);
    }
    for (size_t i = 0; i < halves.size(); i += 4)
        px.push_back({Half::toFloat(halves[i]), Half::toFloat(halves[i + 1]), Half::toFloat(halves[i + 2]),
                      Half::toFloat(halves[i + 3])});
    return px;
}

class RenderFixture : public EditTest::ServiceFixture {
protected:
    RenderFixture()
    {
        systemConfig.loadMemory("[Config]\nShadowBufferSize=4\n");
        systemConfig.loadFile(defaultsFile("system.conf"), true);
        styleConfig.loadFile(defaultsFile("style.conf"));
        direct3D = std::make_unique<Media::Direct3DService>(mainSettings, systemConfig);
        resources = std::make_unique<Resource::ResourceService>(styleConfig);
        render = std::make_unique<Render::RenderService>(*direct3D, *edit, mainSettings, systemConfig, styleConfig);
        scene().width = 16;
        scene().height = 8;
    }
    ~RenderFixture() override
    {
        render.reset();
        {
            Platform::Gpu::GpuLock lock;
            for (const auto& entry : scene().layers)
                for (const auto& o : entry->objects) o->effects.clear();
            effectsKept.clear();
        }
        resources.reset();
        direct3D.reset();
    }

    Render::RenderVideoWorker& video() { return render->video; }

    // An object with the given effects on a layer; a control acts on the layers below.
    std::shared_ptr<Edit::Object> place(int32_t layer, int32_t start, int32_t end,
                                        std::vector<std::shared_ptr<Effect::EffectBase>> stack)
    {
        auto& object = scene().createObject(layer, start, end);
        object->effects = std::move(stack);
        object->actsOnLayersBelow = !object->effects.empty() && object->effects.front()->kind == 4;
        for (auto& e : object->effects) effectsKept.push_back(e);
        scene().updateLayers();
        return object;
    }

    // A sprite of one colour drawn at (x, y) from the frame centre.
    std::shared_ptr<Edit::Object> sprite(int32_t layer, int32_t start, int32_t end, const float (&colour)[4],
                                         uint32_t w, uint32_t h, float x = 0, float y = 0, int32_t blend = 0,
                                         float alpha = 1, std::vector<std::shared_ptr<Effect::EffectBase>> filters = {},
                                         const std::string& tag = "")
    {
        auto source =
            std::make_shared<ImageSource>(tag.empty() ? "L" + std::to_string(layer) : tag, &journal, w, h, colour);
        auto output = std::make_shared<RectOutput>(source->tag, &journal);
        output->x = x;
        output->y = y;
        output->blend = blend;
        output->alpha = alpha;
        std::vector<std::shared_ptr<Effect::EffectBase>> stack{source, output};
        for (auto& f : filters) stack.push_back(f);
        return place(layer, start, end, std::move(stack));
    }

    struct Result {
        int32_t frame = -1;
        std::vector<Px> pixels;
        size_t anchors = 0;
    };

    // Requests a frame and waits for its callback.
    Result renderFrame(int32_t frame, Render::RenderTaskType type = Render::RenderTaskType::Other)
    {
        Result result;
        Sync::Event done;
        video().requestRenderingFrame(type, frame,
                                      [&](int32_t f, Media::RenderBuffer& target, Anchor::AnchorList& anchors) {
                                          result.frame = f;
                                          result.pixels = readFrame(target);
                                          result.anchors = anchors.size();
                                          done.set();
                                      });
        done.wait();
        // The request task logs its time after the callback: let it end
        // before a log capture of the test goes.
        video().waitForRequests();
        return result;
    }

    Px at(const Result& r, int x, int y) { return r.pixels.at(static_cast<size_t>(y) * scene().width + x); }

    static void expectNear(const Px& actual, const Px& expected, float tolerance, const std::string& what)
    {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual[c], expected[c], tolerance) << what << " channel " << c;
    }

    Journal journal;
    System::IniFile mainSettings;
    System::IniFile systemConfig;
    System::IniFile styleConfig;
    std::unique_ptr<Media::Direct3DService> direct3D;
    std::unique_ptr<Resource::ResourceService> resources;
    std::unique_ptr<Render::RenderService> render;
    // The effects outlive the scene so that their GPU images go under the lock.
    std::vector<std::shared_ptr<Effect::EffectBase>> effectsKept;
};

}  // namespace RenderTest
