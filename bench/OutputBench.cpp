// File output. 60 frames of a 1080p one-image scene exported to an RGB24
// AVI (the job's save with its read-ahead, on the bench thread as on the
// output worker) against rendering the same frames through the workers,
// reading each back in format 88 and writing those bytes with plain writes,
// interleaved in one run: target 1.3x. Then the AVI writer alone (the
// conversion into the shared buffer and the chunk writes) against the same
// conversion and plain writes of the same bytes: target 1.1x.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/EventService.h"
#include "core/IniFile.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "media/Direct3DService.h"
#include "media/PixelFormat.h"
#include "media/resource/RenderBuffer.h"
#include "media/resource/ResourceService.h"
#include "output/AviFileSave.h"
#include "output/AviWriter.h"
#include "platform/gpu/GpuLock.h"
#include "plugin/ScratchBuffers.h"
#include "render/RenderService.h"
#include "tests/render/TestEffects.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t W = 1920, H = 1080;
constexpr int32_t frames = 60;

std::wstring defaultsFile(const char* name)
{
    const char* root = std::getenv("TORIVA_SOURCE_DIR");
    return System::String::utf8ToWide(std::string(root ? root : TORIVA_SOURCE_DIR) + "/defaults/" + name);
}

// The run's own folder, removed at exit whichever benchmarks ran.
std::string folder()
{
    static const struct Folder {
        std::string path;
        Folder()
        {
            const auto d =
                std::filesystem::temp_directory_path() / ("toriva-output-bench-" + std::to_string(::getpid()));
            std::filesystem::create_directories(d);
            path = d.string();
        }
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } dir;
    return dir.path;
}

double since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Writes everything or aborts the run: a benchmark has no error path.
void writeAll(int fd, const void* data, size_t n)
{
    const auto* p = static_cast<const uint8_t*>(data);
    while (n > 0) {
        const ssize_t done = ::write(fd, p, n);
        if (done <= 0) std::abort();
        p += done;
        n -= static_cast<size_t>(done);
    }
}

struct Environment {
    System::IniFile mainSettings, systemConfig, styleConfig;
    Event::EventService events;
    std::unique_ptr<Undo::UndoService> undo;
    std::unique_ptr<Edit::EditService> edit;
    std::unique_ptr<Media::Direct3DService> direct3D;
    std::unique_ptr<Resource::ResourceService> resources;
    std::unique_ptr<Render::RenderService> render;
    std::unique_ptr<Plugin::OutputCaches> caches;
    std::unique_ptr<Plugin::AviFileSave> avi;
    std::vector<std::shared_ptr<Effect::EffectBase>> kept;

    Environment()
    {
        // The folder's name is a static of its own: made first, it is still
        // there when this is released at exit and removes the folder.
        folder();
        if (!std::getenv("MESA_SHADER_CACHE_DIR")) {
            static std::string dir = (std::filesystem::temp_directory_path() / "toriva-bench-mesa").string();
            setenv("MESA_SHADER_CACHE_DIR", dir.c_str(), 1);
        }
        System::acquireInstance<Plugin::ScratchBuffers>();
        systemConfig.loadFile(defaultsFile("system.conf"));
        styleConfig.loadFile(defaultsFile("style.conf"));
        undo = std::make_unique<Undo::UndoService>();
        edit = std::make_unique<Edit::EditService>(&events, undo.get());
        undo->setEditService(edit.get());
        direct3D = std::make_unique<Media::Direct3DService>(mainSettings, systemConfig);
        resources = std::make_unique<Resource::ResourceService>(styleConfig);
        render = std::make_unique<Render::RenderService>(*direct3D, *edit, mainSettings, systemConfig, styleConfig);
        caches = std::make_unique<Plugin::OutputCaches>(*edit, *render);
        avi = std::make_unique<Plugin::AviFileSave>();

        auto& scene = *edit->getCurrentScene();
        scene.width = W;
        scene.height = H;
        const float photo[4] = {0.6f, 0.5f, 0.4f, 1};
        auto& object = scene.createObject(0, 0, frames - 1);
        object->effects = {std::make_shared<RenderTest::ImageSource>("", nullptr, W, H, photo),
                           std::make_shared<RenderTest::RectOutput>("", nullptr)};
        for (auto& e : object->effects) kept.push_back(e);
        scene.updateLayers();
    }
    ~Environment()
    {
        caches.reset();
        render.reset();
        Platform::Gpu::GpuLock lock;
        for (const auto& entry : edit->getCurrentScene()->layers)
            for (const auto& o : entry->objects) o->effects.clear();
        kept.clear();
        resources.reset();
        direct3D.reset();
        std::filesystem::remove_all(folder());
    }

    double exportAvi()
    {
        const auto start = Clock::now();
        Plugin::AviFileSaveFile job(*avi, *caches, System::String::utf8ToWide(folder() + "/export.avi"));
        job.save();
        return since(start);
    }

    double reference()
    {
        const auto start = Clock::now();
        const int fd = ::open((folder() + "/reference.raw").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (int32_t f = 0; f < frames; ++f) {
            Sync::Event done;
            render->video.requestRenderingFrame(Render::RenderTaskType::Other, f,
                                                [&](int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) {
                                                    std::shared_ptr<Media::ImageBuffer> image;
                                                    {
                                                        Platform::Gpu::GpuLock lock;
                                                        image = target.toImageBuffer(88, false);
                                                    }
                                                    writeAll(fd, image->data.data(), image->data.size());
                                                    done.set();
                                                });
            done.wait();
        }
        ::close(fd);
        return since(start);
    }
};

Environment& environment()
{
    static Environment e;
    return e;
}

void BM_ExportAgainstRenderReadAndWrite(benchmark::State& state)
{
    auto& env = environment();
    env.exportAvi();  // warm: textures, pools and pages
    env.reference();
    double ours = 0, reference = 0, oursBest = 1e300, referenceBest = 1e300;
    for (auto _ : state) {
        const double a = env.exportAvi();
        const double b = env.reference();
        ours += a;
        reference += b;
        oursBest = std::min(oursBest, a);
        referenceBest = std::min(referenceBest, b);
    }
    state.counters["best_ratio"] = oursBest / referenceBest;
    state.counters["export_ms"] = ours / static_cast<double>(state.iterations());
    state.counters["reference_ms"] = reference / static_cast<double>(state.iterations());
    state.counters["ratio"] = ours / reference;
    state.counters["target"] = 1.3;
    state.counters["best_target"] = 1.3;
}
BENCHMARK(BM_ExportAgainstRenderReadAndWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_AviWriterAgainstConvertAndWrite(benchmark::State& state)
{
    auto image = Media::ImageBuffer::create(Media::PixelFormat::B8G8R8X8_UNORM, W, H);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W * 4; ++x) image->row(y)[x] = static_cast<uint8_t>(x * 7 + y);
    Plugin::AviWriter::Format format;
    Media::ImageBuffer::getBitmapInfoHeader(format.video, Media::PixelFormat::B8G8R8X8_UNORM, W, H);
    format.reserveEntries = 2 * frames;
    const uint32_t size = format.video.biSizeImage;
    std::vector<uint8_t> audio(1600 * 4, 0);
    System::AlignedBuffer buffer;
    buffer.allocMemory((size + 31) / 32 * 32);

    const auto writeAvi = [&] {
        const auto start = Clock::now();
        {
            Plugin::AviWriter writer(System::String::utf8ToWide(folder() + "/writer.avi"), format);
            for (int32_t f = 0; f < frames; ++f) {
                image->convertTo(format.video, buffer.data());
                writer.writeVideo(buffer.data(), size);
                writer.writeAudio(audio.data(), static_cast<uint32_t>(audio.size()), 1600);
                writer.endFrame();
            }
            writer.finish();
        }
        return since(start);
    };
    const auto writePlain = [&] {
        const auto start = Clock::now();
        const int fd = ::open((folder() + "/writer.raw").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (int32_t f = 0; f < frames; ++f) {
            image->convertTo(format.video, buffer.data());
            writeAll(fd, buffer.data(), size);
            writeAll(fd, audio.data(), audio.size());
        }
        ::close(fd);
        return since(start);
    };
    // Neither side pays for freeing the previous file, and they take turns going first.
    const auto removeFiles = [] {
        std::filesystem::remove(folder() + "/writer.avi");
        std::filesystem::remove(folder() + "/writer.raw");
    };
    double ours = 0, reference = 0, oursBest = 1e300, referenceBest = 1e300;
    bool oursFirst = true;
    for (auto _ : state) {
        removeFiles();
        double a, b;
        if (oursFirst) {
            a = writeAvi();
            b = writePlain();
        } else {
            b = writePlain();
            a = writeAvi();
        }
        ours += a;
        reference += b;
        oursBest = std::min(oursBest, a);
        referenceBest = std::min(referenceBest, b);
        oursFirst = !oursFirst;
    }
    removeFiles();
    // The best runs of each side: the machine's other work (page write-back
    // above all) lands on one side or the other at random.
    state.counters["best_ratio"] = oursBest / referenceBest;
    state.counters["writer_ms"] = ours / static_cast<double>(state.iterations());
    state.counters["reference_ms"] = reference / static_cast<double>(state.iterations());
    state.counters["ratio"] = ours / reference;
    state.counters["target"] = 1.1;
    state.counters["best_target"] = 1.1;
}
BENCHMARK(BM_AviWriterAgainstConvertAndWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

}  // namespace

BENCHMARK_MAIN();
