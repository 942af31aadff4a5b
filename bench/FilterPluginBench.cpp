// A filter plug-in call that reads and writes a 1920 x 1080 picture, against
// the same GPU work issued directly: the unpremultiplying pass, the
// read-back, the upload into a kept texture and the premultiplying pass
// (target 1.3x).
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/IniFile.h"
#include "core/StringConvert.h"
#include "media/Direct3DService.h"
#include "media/PixelFormat.h"
#include "media/ResourceBuffer.h"
#include "media/resource/FrameDraw.h"
#include "media/resource/RenderBuffer.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"
#include "plugin/common/FilterPluginEffect.h"
#include "plugin/common/FilterPluginService.h"
#include "render/ObjectContext.h"

namespace {

using Clock = std::chrono::steady_clock;
using Platform::Gpu::GpuLock;

constexpr uint32_t width = 1920, height = 1080;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void finish()
{
    GpuLock lock;
    glFinish();
}

std::vector<uint8_t> rows(size_t{width} * height * 4);

// The plug-in's body: the picture out and back in, unchanged.
bool passThrough(FILTER_PROC_VIDEO* video)
{
    video->get_image_data(rows.data());
    video->set_image_data(rows.data(), video->object->width, video->object->height);
    return true;
}

void filterCall(benchmark::State& state)
{
    setenv("LP_NUM_THREADS", "8", 0);
    if (!std::getenv("MESA_SHADER_CACHE_DIR")) {
        static std::string dir = (std::filesystem::temp_directory_path() / "toriva-bench-mesa").string();
        setenv("MESA_SHADER_CACHE_DIR", dir.c_str(), 1);
    }
    System::IniFile mainSettings, systemConfig, styleConfig;
    const char* root = std::getenv("TORIVA_SOURCE_DIR");
    systemConfig.loadFile(
        System::String::utf8ToWide(std::string(root ? root : TORIVA_SOURCE_DIR) + "/defaults/system.conf"));
    styleConfig.loadMemory("[Font]\nControl=13,Noto Sans CJK JP\n");
    auto direct3D = std::make_unique<Media::Direct3DService>(mainSettings, systemConfig);
    direct3D->pixelFormat = Media::PixelFormat::R16G16B16A16_FLOAT;
    auto resources = std::make_unique<Resource::ResourceService>(styleConfig);
    {
        // A table as a common plug-in hands it over: the host's path is the
        // one a plug-in file's call takes.
        Plugin::FilterPluginService filters;
        const FILTER_PLUGIN_TABLE table{
            FILTER_PLUGIN_FLAG_VIDEO, u"Bench filter", nullptr, u"bench", nullptr, passThrough, nullptr};
        filters.registerPlugin(&table);
        auto effect = std::make_shared<Plugin::FilterPluginEffect>(*filters.plugins[0]);
        Render::ObjectContext ctx;
        std::unique_ptr<Media::ResourceBuffer> image, staging;
        {
            GpuLock lock;
            image = std::make_unique<Media::ResourceBuffer>(width, height);
            const float colour[4] = {0.2f, 0.4f, 0.6f, 0.8f};
            image->clear(colour);
        }
        Media::PixelShader& unpremultiply = resources->shaders.pixelShaders[Resource::ShaderList::unpremultiply];
        Media::PixelShader& premultiply = resources->shaders.pixelShaders[Resource::ShaderList::premultiply];
        double pluginMs = 0, directMs = 0;
        bool pluginFirst = true;
        const auto viaPlugin = [&] {
            const auto t = Clock::now();
            image = effect->filterVideo(ctx, std::move(image));
            finish();
            pluginMs += msSince(t);
        };
        const auto direct = [&] {
            const auto t = Clock::now();
            {
                GpuLock lock;
                Media::RenderBuffer& straight =
                    resources->convertPool.target(Media::PixelFormat::R8G8B8A8_UNORM, width, height);
                if (!image->shaderResourceView) image->createShaderResourceView();
                Media::FrameDraw::draw(unpremultiply, straight, image->shaderResourceView, nullptr);
                straight.copyToRGBA(rows.data());
                if (!staging)
                    staging = Media::ResourceBuffer::create(width, height, Media::PixelFormat::R8G8B8A8_UNORM);
                staging->Direct3D.context->updateSubresource(staging->texture, nullptr, rows.data(), width * 4);
                premultiply.draw(*image, *staging, nullptr);
            }
            finish();
            directMs += msSince(t);
        };
        for (auto _ : state) {
            if (pluginFirst) {
                viaPlugin();
                direct();
            } else {
                direct();
                viaPlugin();
            }
            pluginFirst = !pluginFirst;
            if (!image) {
                state.SkipWithError("the call gave no picture");
                break;
            }
        }
        state.counters["ratio"] = pluginMs / directMs;
        state.counters["target"] = 1.3;
        GpuLock lock;
        image.reset();
        staging.reset();
        effect.reset();
    }
    resources.reset();
    direct3D.reset();
}

}  // namespace

BENCHMARK(filterCall)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK_MAIN();
