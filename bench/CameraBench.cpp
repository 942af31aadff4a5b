// The camera control. Eight 512x512 images under a camera with one
// shadowed light through the render workers, against the same draws (depth
// and normals, each into the light's shadow map), lighting and finishing
// passes issued directly with the same programs and one read-back, in the
// same run: target 1.3x. And the camera's opening and closing calls without
// lights or guides (matrices, the transparency layer put in front, the side
// buffers cleared for the next frame) against a flat 1080p frame of the same
// eight images through the workers: target under 5 %.
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <unistd.h>

#include "core/EventService.h"
#include "core/FileName.h"
#include "core/IniFile.h"
#include "core/SettingService.h"
#include "core/StringConvert.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectService.h"
#include "media/ConstantBuffer.h"
#include "media/Direct3DService.h"
#include "media/Shader.h"
#include "media/resource/FrameDraw.h"
#include "media/resource/RenderBuffer.h"
#include "media/resource/ResourceService.h"
#include "media/resource/ShaderList.h"
#include "media/resource/StateLists.h"
#include "media/resource/VertexList.h"
#include "objects/Camera.h"
#include "objects/Outputs.h"
#include "platform/gpu/GpuLock.h"
#include "render/ObjectContext.h"
#include "render/OutputView.h"
#include "render/RenderService.h"
#include "tests/render/TestEffects.h"

namespace {

namespace Gpu = Platform::Gpu;
using Clock = std::chrono::steady_clock;
using Platform::Math::Matrix4;

constexpr uint32_t W = 1920, H = 1080, S = 512;

struct Placed {
    float x, y, z;
    float colour[4];
};

// Two rows of four, at depths that make the sort matter.
const Placed images[8] = {
    {-720, -270, 0, {0.8f, 0.2f, 0.2f, 1}},   {-240, -270, 200, {0.2f, 0.8f, 0.2f, 1}},
    {240, -270, -100, {0.2f, 0.2f, 0.8f, 1}}, {720, -270, 50, {0.8f, 0.8f, 0.2f, 1}},
    {-720, 270, 150, {0.2f, 0.8f, 0.8f, 1}},  {-240, 270, -50, {0.8f, 0.2f, 0.8f, 1}},
    {240, 270, 100, {0.5f, 0.5f, 0.5f, 1}},   {720, 270, 0, {0.9f, 0.6f, 0.3f, 1}},
};

void setNumber(Effect::BuiltinEffect& effect, const wchar_t* name, double value)
{
    dynamic_cast<Effect::EffectItemNumber&>(*effect.findItem(name)).setValue(value, 0);
}

using Bench::defaultsFile;

struct Environment {
    System::IniFile mainSettings, systemConfig, styleConfig;
    Event::EventService events;
    std::unique_ptr<Undo::UndoService> undo;
    std::unique_ptr<Setting::SettingService> settings;
    std::unique_ptr<Effect::EffectService> effects;
    std::unique_ptr<Edit::EditService> edit;
    std::unique_ptr<Media::Direct3DService> direct3D;
    std::unique_ptr<Resource::ResourceService> resources;
    std::unique_ptr<Render::RenderService> render;
    std::vector<std::shared_ptr<Effect::EffectBase>> kept;
    std::shared_ptr<Effect::CameraControlEffect> camera;
    std::vector<uint16_t> readBack = std::vector<uint16_t>(size_t{W} * H * 4);

    Environment()
    {
        Bench::prepareDriver(false);
        systemConfig.loadFile(defaultsFile("system.conf"));
        styleConfig.loadFile(defaultsFile("style.conf"));
        // Read at start-up only: the folder goes when the set-up ends.
        const Bench::SettingsFolder folder("toriva-camera-bench");
        settings = std::make_unique<Setting::SettingService>(folder.folders());
        Edit::Scene::useSettings(settings.get());
        effects = std::make_unique<Effect::EffectService>();
        undo = std::make_unique<Undo::UndoService>();
        edit = std::make_unique<Edit::EditService>(&events, undo.get());
        undo->setEditService(edit.get());
        direct3D = std::make_unique<Media::Direct3DService>(mainSettings, systemConfig);
        resources = std::make_unique<Resource::ResourceService>(styleConfig);
        render = std::make_unique<Render::RenderService>(*direct3D, *edit, mainSettings, systemConfig, styleConfig);
    }
    ~Environment()
    {
        render.reset();
        Gpu::GpuLock lock;
        clearScene();
        kept.clear();
        camera.reset();
        resources.reset();
        direct3D.reset();
        edit.reset();
        effects.reset();
        Edit::Scene::useSettings(nullptr);
        settings.reset();
    }
    Edit::Scene& scene() { return *edit->getCurrentScene(); }
    void clearScene()
    {
        for (const auto& entry : scene().layers)
            for (const auto& o : entry->objects) o->effects.clear();
        scene().clear();
    }
    void place(int32_t layer, std::vector<std::shared_ptr<Effect::EffectBase>> stack)
    {
        auto& object = scene().createObject(layer, 0, 299);
        object->effects = std::move(stack);
        object->actsOnLayersBelow = object->effects.front()->kind == Effect::EffectBase::kindControl;
        for (auto& e : object->effects) kept.push_back(e);
    }
    // The eight images, under a camera (with a shadowed light when asked) or flat.
    void build(bool underCamera, bool light)
    {
        clearScene();
        scene().width = W;
        scene().height = H;
        int32_t layer = 0;
        if (underCamera) {
            camera = std::make_shared<Effect::CameraControlEffect>();
            std::vector<std::shared_ptr<Effect::EffectBase>> stack{camera};
            if (light) {
                auto l = std::make_shared<Effect::CameraLightEffect>();
                setNumber(*l, L"緯度", 30);
                setNumber(*l, L"経度", 20);
                dynamic_cast<Effect::EffectItemInteger&>(*l->findItem(L"影の範囲")).value = 4000;
                stack.push_back(l);
            }
            place(layer++, stack);
        }
        for (const Placed& p : images) {
            auto source = std::make_shared<RenderTest::ImageSource>("", nullptr, S, S, p.colour);
            auto output = std::make_shared<Effect::VideoOutputEffect>();
            setNumber(*output, L"X", p.x);
            setNumber(*output, L"Y", p.y);
            setNumber(*output, L"Z", p.z);
            place(layer++, {source, output});
        }
        scene().updateLayers();
    }
    double workerFrame()
    {
        Sync::Event done;
        const auto start = Clock::now();
        render->video.requestRenderingFrame(
            Render::RenderTaskType::Other, 150, [&](int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) {
                if (target.texture) {
                    Gpu::GpuLock lock;
                    Media::CpuAccessBuffer::readBack(target.texture, readBack.data(), W * 8);
                }
                done.set();
            });
        done.wait();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
};

Environment& environment()
{
    static Environment e;
    return e;
}

void storeColumns(float (&out)[16], const Matrix4& m)
{
    const Matrix4 t = m.transposed();
    std::memcpy(out, t.m, sizeof(out));
}

// The same GPU work as the workers' frame, issued from one thread under one
// lock: the frame and its side buffers cleared, per image its copy, its
// draw with normals and its shadow, the two lighting passes, the finishing
// pass, one read-back.
struct Direct {
    Media::RenderBuffer frame;
    std::vector<std::unique_ptr<Media::ResourceBuffer>> prepared;
    std::unique_ptr<Media::ResourceBuffer> copy, shadow;
    std::shared_ptr<Gpu::Buffer> lighting;
    Media::LightRecord light{};
    Matrix4 viewProjection, lightMatrix;
    float rays[4][3];

    explicit Direct(Environment& env) : frame(env.direct3D->pixelFormat)
    {
        Gpu::GpuLock lock;
        frame.createTexture2D(W, H);
        frame.createRenderTargetView();
        for (const Placed& p : images) {
            prepared.push_back(Media::ResourceBuffer::create(S, S, env.direct3D->pixelFormat));
            prepared.back()->clear(p.colour);
        }
        copy = Media::ResourceBuffer::create(S, S, env.direct3D->pixelFormat);
        copy->createShaderResourceView();
        const auto side = static_cast<uint32_t>(env.direct3D->shadowBufferSize);
        shadow = Media::ResourceBuffer::create(side, side, Gpu::Format::R32G32_FLOAT);
        shadow->createUnorderedAccessView();
        shadow->createShaderResourceView();
        Media::ConstantBufferCommon::create(lighting, nullptr, sizeof(Resource::LightingConstants));
        frame.getDepthBuffer();
        frame.getTransparentBuffer();
        frame.getTransparentDepthBuffer();
        frame.getNormalBuffer();
        frame.getNormalTransparentBuffer();
    }

    // The light and the camera as the workers' frame left them.
    void take(Environment& env, const Media::LightRecord& record)
    {
        light = record;
        viewProjection = env.camera->viewProjection;
        Render::OutputView view;
        view.camera = env.scene().getLayerObjectAt(0, 150, Effect::EffectBase::mediaVideo);
        Render::LightView l;
        std::copy(record.values + 1, record.values + 4, l.offset);
        l.extent = record.values[8];
        l.depth = record.values[9];
        lightMatrix = view.getOutputMatrix(l);
        for (auto& r : rays) r[0] = 0, r[1] = 0, r[2] = -1;
    }

    double frameTime(Environment& env)
    {
        const auto start = Clock::now();
        {
            Gpu::GpuLock lock;
            auto& d3d = *env.direct3D;
            auto& context = *d3d.context;
            auto& list = env.resources->shaders;
            auto& states = *env.resources;
            const float zero[4] = {0, 0, 0, 0}, none[4] = {0, 0, 0, -1}, lit[4] = {1, 1, 1, 1};
            context.clearRenderTargetView(frame.renderTargetView, zero);
            frame.depthBuffer->clear(zero);
            frame.transparentBuffer->clear(zero);
            frame.transparentDepthBuffer->clear(zero);
            frame.normalBuffer->clear(none);
            frame.normalTransparentBuffer->clear(none);
            shadow->clear(lit);
            std::shared_ptr<Gpu::UnorderedAccessView> views[5];
            Media::ResourceBuffer* buffers[5] = {frame.depthBuffer.get(), frame.transparentBuffer.get(),
                                                 frame.transparentDepthBuffer.get(), frame.normalBuffer.get(),
                                                 frame.normalTransparentBuffer.get()};
            for (int i = 0; i < 5; ++i) {
                if (!buffers[i]->unorderedAccessView) buffers[i]->createUnorderedAccessView();
                views[i] = buffers[i]->unorderedAccessView;
            }
            Media::VertexListQuadPosUvCommon& quad = Media::VertexListQuadPosUvCommon::getCenteredQuad(S, S);
            // Nearest first, as the sort gives.
            int order[8] = {2, 5, 0, 7, 3, 6, 4, 1};
            for (int i : order) {
                const Placed& p = images[i];
                context.copyResource(copy->texture, prepared[i]->texture);
                Render::OutputView view;
                view.x = p.x, view.y = p.y, view.z = p.z;
                const Matrix4 world = view.getTransformMatrix();
                Resource::Object3DConstants c{};
                storeColumns(c.projection, world * viewProjection);
                c.alpha = 1;
                Matrix4 inverse;
                Platform::Math::inverse(world, inverse);
                std::memcpy(c.normalWorld, inverse.m, sizeof(c.normalWorld));
                c.shine = 0.7f;
                context.updateSubresource(list.constants3D, &c);
                context.vsSetConstantBuffer(0, list.constants3D);
                context.psSetConstantBuffer(0, list.constants3D);
                d3d.setSamplerState(states.samplerStates.get(0));
                d3d.setBlendState(states.blendStates.get(0));
                d3d.setRasterizerState(states.rasterizerStates.get(0));
                context.psSetShaderResource(0, copy->shaderResourceView);
                Media::FrameDraw::setRenderTargetAndUnorderedAccessViews(frame, 5, views);
                quad.setShaderNormal();
                quad.drawWithNormal();
                context.omSetRenderTargets(0, nullptr);
                float lp[16];
                storeColumns(lp, world * lightMatrix);
                context.updateSubresource(list.lightProjection3D, lp);
                context.vsSetConstantBuffer(1, list.lightProjection3D);
                d3d.setBlendState(states.blendStates.get(4));
                context.omSetRenderTargetsAndUnorderedAccessViews(0, nullptr, 0, 1, &shadow->unorderedAccessView);
                context.rsSetViewport(
                    {0, 0, static_cast<float>(shadow->width), static_cast<float>(shadow->height), 0, 1});
                quad.setShaderShadow();
                quad.draw();
                context.omSetRenderTargets(0, nullptr);
                context.psSetShaderResource(0, nullptr);
            }
            // Lighting: the frame, then the transparency layer.
            Resource::LightingConstants lc{};
            std::memcpy(&lc.source[0], &light, sizeof(lc.source[0]));
            Matrix4 unproject;
            Platform::Math::inverse(viewProjection, unproject);
            const Matrix4 screen = Matrix4::rows({2.0f / W, 0, 0, 0, 0, -2.0f / H, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1});
            storeColumns(lc.projection[0], screen * unproject * lightMatrix * Matrix4::scaling(1, -1, 1));
            lc.lightNum = 1;
            for (float& a : lc.ambient) a = light.values[7];
            context.updateSubresource(lighting, &lc);
            context.psSetConstantBuffer(0, lighting);
            context.psSetShaderResource(0, shadow->shaderResourceView);
            Media::VertexBufferCommon& q = list.quadNormalBuffer3D;
            float* out = q.records<float>();
            const float corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
            for (int i = 0; i < 4; ++i, out += 10) {
                const float v[10] = {corners[i][0], corners[i][1], 0, rays[i][0], rays[i][1], rays[i][2], 0, 0, 1, 0};
                std::memcpy(out, v, sizeof(v));
            }
            q.update();
            q.topology = static_cast<int32_t>(Gpu::Topology::triangleStrip);
            d3d.setSamplerState(states.samplerStates.get(7));
            d3d.setRasterizerState(states.rasterizerStates.get(0));
            d3d.setBlendState(states.blendStates.get(11));
            d3d.setVertexShader(list.vertexShaders3D[6]);
            d3d.setPixelShader(list.lightingFor(1));
            const auto pass = [&](const std::shared_ptr<Gpu::RenderTargetView>& target, Media::ResourceBuffer& depth,
                                  Media::ResourceBuffer& normal) {
                const std::shared_ptr<Gpu::UnorderedAccessView> v[4] = {depth.unorderedAccessView, nullptr, nullptr,
                                                                        normal.unorderedAccessView};
                context.omSetRenderTargetsAndUnorderedAccessViews(1, &target, 1, 4, v);
                context.rsSetViewport({0, 0, static_cast<float>(W), static_cast<float>(H), 0, 1});
                d3d.drawVertexBuffer(q);
                context.omSetRenderTargets(0, nullptr);
            };
            pass(frame.renderTargetView, *frame.depthBuffer, *frame.normalBuffer);
            if (!frame.transparentBuffer->renderTargetView) frame.transparentBuffer->createRenderTargetView();
            pass(frame.transparentBuffer->renderTargetView, *frame.transparentDepthBuffer,
                 *frame.normalTransparentBuffer);
            context.psSetShaderResource(0, nullptr);
            // The transparency layer in front.
            Media::FrameDraw::setRenderTargetAndUnorderedAccessViews(frame, 3, views);
            Media::FullFrameDraw::get().drawPosition(&list.pixelShaders3D[4], states.blendStates.get(0), nullptr);
            context.omSetRenderTargets(0, nullptr);
            context.flush();
            Media::CpuAccessBuffer::readBack(frame.texture, env.readBack.data(), W * 8);
        }
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
};

void BM_EightImagesUnderACameraWithAShadowedLight(benchmark::State& state)
{
    Environment& env = environment();
    env.build(true, true);
    Direct direct(env);
    // The light the workers' frame registers, taken from a copy of the frame's list.
    Media::LightRecord record{};
    {
        Media::RenderBuffer probe(env.direct3D->pixelFormat);
        Render::ObjectContext ctx;
        ctx.scene = &env.scene();
        ctx.frame = 150;
        ctx.time = 150;
        ctx.view.target = &probe;
        ctx.setObject(env.scene().getLayerObjectAt(0, 150, Effect::EffectBase::mediaVideo));
        ctx.object->effects[1]->preLoadVideo(ctx);
        record = probe.lights.at(0);
    }
    env.workerFrame();
    direct.take(env, record);
    direct.frameTime(env);
    double workers = 0, reference = 0;
    for (auto _ : state) {
        workers += env.workerFrame();
        reference += direct.frameTime(env);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["workers_ms"] = workers / n;
    state.counters["direct_ms"] = reference / n;
    state.counters["ratio"] = workers / reference;
    state.counters["target"] = 1.3;
}
BENCHMARK(BM_EightImagesUnderACameraWithAShadowedLight)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_CameraCallsAgainstAFlatFrame(benchmark::State& state)
{
    Environment& env = environment();
    env.build(false, false);
    env.workerFrame();
    double flat = 0;
    for (int i = 0; i < 5; ++i) flat += env.workerFrame();
    flat /= 5;
    env.build(true, false);
    env.workerFrame();
    Media::RenderBuffer frame(env.direct3D->pixelFormat);
    auto sync = Media::ResourceBuffer::create(1, 1, env.direct3D->pixelFormat);
    {
        Gpu::GpuLock lock;
        frame.createTexture2D(W, H);
        frame.createRenderTargetView();
        frame.getDepthBuffer();
        frame.getTransparentBuffer();
        frame.getTransparentDepthBuffer();
    }
    const auto object = env.scene().getLayerObjectAt(0, 150, Effect::EffectBase::mediaVideo);
    double setup = 0, finish = 0;
    uint16_t pixel[4];
    const auto wait = [&] {
        Gpu::GpuLock lock;
        const Gpu::Box one{0, 0, 0, 1, 1, 1};
        env.direct3D->context->copySubresourceRegion(sync->texture, 0, 0, frame.texture, &one);
        Media::CpuAccessBuffer::readBack(sync->texture, pixel, 8);
    };
    for (auto _ : state) {
        auto start = Clock::now();
        Render::ObjectContext ctx;
        ctx.scene = &env.scene();
        ctx.frame = 150;
        ctx.time = 150;
        ctx.layer = 0;
        ctx.worker = &env.render->video;
        ctx.view.target = &frame;
        ctx.setObject(object);
        Render::ObjectContext closing = ctx;
        closing.view.camera = object;
        env.camera->controlVideo(ctx);
        wait();
        setup += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        // What the eight images' draws leave: their area touched.
        frame.addDrawn3D({0, 0, static_cast<int32_t>(W), static_cast<int32_t>(H)});
        start = Clock::now();
        env.camera->controlVideo(closing);
        frame.clearSideBuffers();
        wait();
        finish += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    const double calls = setup + finish;
    const double n = static_cast<double>(state.iterations());
    state.counters["camera_calls_ms"] = calls / n;
    state.counters["opening_ms"] = setup / n;
    state.counters["closing_ms"] = finish / n;
    state.counters["flat_frame_ms"] = flat;
    state.counters["share"] = calls / n / flat;
    state.counters["target"] = 0.05;
}
BENCHMARK(BM_CameraCallsAgainstAFlatFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
