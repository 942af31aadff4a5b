#pragma once
// An object with a standard drawing output and a script filter on it, run
// on one engine by its parameter over a 16 x 8 frame and a temporary-image
// cache of the test's own: what the script draws is read back here, its
// results through the global "out" and its log lines.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "edit/Object.h"
#include "effect/ScriptEffect.h"
#include "media/resource/RenderBuffer.h"
#include "objects/Outputs.h"
#include "platform/gpu/GpuLock.h"
#include "render/ControlState.h"
#include "render/ResourceCache.h"
#include "script/LuaHost.h"
#include "script/ScriptEffects.h"
#include "tests/filters/FilterFixture.h"
#include "tests/render/TestEffects.h"
#include "tests/script/ScriptResults.h"

namespace ScriptTest {

using FilterTest::Picture;
using FilterTest::Px;

inline constexpr uint32_t frameWidth = 16, frameHeight = 8;

// A camera control as the options see it: its state beside the effect.
class CameraStub : public RenderTest::TestEffect, public Render::CameraControlState {
public:
    CameraStub() : TestEffect(L"カメラ制御", kindControl, mediaVideo, "camera", nullptr) {}
};

class DrawFixture : public FilterTest::FilterFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        startEffects();
        engine = service.findScriptPlugin(std::string(GetParam()));
        Effect::ScriptEffect::setConstructors(Script::scriptEffectConstructors());
        Effect::ScriptEffect::setEngineFinder([this](const std::wstring& key) {
            return std::static_pointer_cast<Effect::ScriptEffectEngine>(service.findScriptPlugin(key));
        });
        effect = Effect::ScriptEffect::construct(Effect::scriptFilterClass.className, L"Probe");
        effect->setScript({L"Probe", header()}, L"/scripts/here", L"", nullptr, nullptr);
        {
            Platform::Gpu::GpuLock lock;
            frame = std::make_unique<Media::RenderBuffer>(direct3D->pixelFormat);
            frame->createTexture2D(frameWidth, frameHeight);
            frame->createRenderTargetView();
            cache = std::make_unique<Render::ResourceCache>(1 << 20);
        }
        const float white[4] = {1, 1, 1, 1};
        object = std::make_shared<Edit::Object>(0, 0, 9);
        object->effects = {std::make_shared<RenderTest::ImageSource>("source", nullptr, 1, 1, white),
                           std::make_shared<Effect::VideoOutputEffect>(), effect};
        context.setObject(object);
        context.targets = std::make_shared<std::vector<Render::ObjectRef>>(1, object);
        context.cache = cache.get();
    }
    void TearDown() override
    {
        Platform::Gpu::GpuLock lock;
        output.reset();
        cache.reset();
        frame.reset();
        object.reset();
        context = Render::ObjectContext{};
        effect.reset();
        Effect::ScriptEffect::setEngineFinder({});
        Effect::ScriptEffect::setConstructors(Effect::ScriptEffect::defaultConstructors());
    }
    std::string header() const { return "--script:" + std::string(GetParam()) + "\n--track0:size,0,100,10\n"; }

    // Runs the script as the object's filter on the image (or none) into a
    // cleared frame; the first WARN line, or the results of the expression
    // stored in out.
    std::string run(const std::string& script, std::unique_ptr<Media::ResourceBuffer> image = nullptr)
    {
        {
            Platform::Gpu::GpuLock lock;
            const float clear[4] = {0, 0, 0, 0};
            direct3D->context->clearRenderTargetView(frame->renderTargetView, clear);
        }
        context.resetView(frame.get());
        context.fixedSize = false;
        effect->setScriptText({L"Probe", header() + ScriptTest::joinResults + "out = nil\n" + script});
        TestSupport::LogCapture log;
        output = effect->filterVideo(context, std::move(image));
        logged = log.lines;
        for (const auto& line : log.lines)
            if (line.type == "WARN") return "error: " + line.text;
        const std::string out = ScriptTest::globalText(*engine, "out");
        return out == "nil" ? std::string() : ScriptTest::listText(out);
    }
    std::string result(const std::string& expression) { return run("out = join(" + expression + ")\n"); }
    void expectCases(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) ScriptTest::expectResult(result(c.expression), c);
    }
    size_t scriptLines(const std::string& text) const
    {
        size_t n = 0;
        for (const auto& line : logged) n += line.type == "SCRIPT" && line.text == text;
        return n;
    }

    Picture framePixels()
    {
        Platform::Gpu::GpuLock lock;
        Picture p(frame->width, frame->height);
        std::vector<uint16_t> half(p.px.size() * 4);
        Media::CpuAccessBuffer::readBack(frame->texture, half.data(), frame->width * 8);
        for (size_t i = 0; i < p.px.size(); ++i)
            for (int c = 0; c < 4; ++c) p.px[i][c] = Half::toFloat(half[i * 4 + c]);
        return p;
    }

    // An image of one colour, or of two halves (left and right).
    std::unique_ptr<Media::ResourceBuffer> solid(uint32_t w, uint32_t h, const Px& left, const Px& right)
    {
        Picture p(w, h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) p.at(x, y) = x < w / 2 ? left : right;
        return upload(p);
    }
    std::unique_ptr<Media::ResourceBuffer> solid(uint32_t w, uint32_t h, const Px& colour)
    {
        return solid(w, h, colour, colour);
    }

    Plugin::ScriptService service;
    std::shared_ptr<Plugin::ScriptPlugin> engine;
    std::shared_ptr<Effect::ScriptEffect> effect;
    std::shared_ptr<Edit::Object> object;
    std::unique_ptr<Media::RenderBuffer> frame;
    std::unique_ptr<Render::ResourceCache> cache;
    std::unique_ptr<Media::ResourceBuffer> output;
    std::vector<TestSupport::LogCapture::Line> logged;
};

inline const Px red{{1, 0, 0, 1}}, blue{{0, 0, 1, 1}}, none{{0, 0, 0, 0}};

inline Px scaled(const Px& p, float k)
{
    return {{p[0] * k, p[1] * k, p[2] * k, p[3] * k}};
}

}  // namespace ScriptTest
