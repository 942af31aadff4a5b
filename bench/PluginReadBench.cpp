// A 1920x1080 frame read through an input plug-in (the guard, the scratch
// and plug-in locks, the cleared scratch, the conversion) against the same
// plug-in function called directly and its bytes converted into a reused
// image.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstring>
#include <vector>

#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "plugin/ExternalInputPlugin.h"
#include "plugin/ScratchBuffers.h"

namespace {

const char* pluginPath = TORIVA_SAMPLE_INPUT_PLUGIN;

void throughThePlugin(benchmark::State& state)
{
    System::acquireInstance<Plugin::ScratchBuffers>();
    {
        Plugin::ExternalInputPlugin plugin(System::String::fromAnsi(pluginPath));
        auto file = plugin.open(L"/hd.smp", 0);
        int32_t frame = 0;
        for (auto _ : state) benchmark::DoNotOptimize(file->readVideo(frame++ & 31));
    }
    System::releaseInstance<Plugin::ScratchBuffers>();
}
BENCHMARK(throughThePlugin)->Unit(benchmark::kMicrosecond);

void calledDirectly(benchmark::State& state)
{
    void* library = ::dlopen(pluginPath, RTLD_NOW | RTLD_LOCAL);
    auto get = reinterpret_cast<INPUT_PLUGIN_TABLE* (*)()>(::dlsym(library, "GetInputPluginTable"));
    const INPUT_PLUGIN_TABLE* table = get();
    INPUT_HANDLE handle = table->func_open(u"/hd.smp");
    BITMAPINFOHEADER header{};
    Media::ImageBuffer::getBitmapInfoHeader(header, 87, 1920, 1080);
    std::vector<uint8_t> rows(header.biSizeImage);
    auto image = Media::ImageBuffer::create(87, 1920, 1080);
    int32_t frame = 0;
    for (auto _ : state) {
        table->func_read_video(handle, frame++ & 31, rows.data());
        image->convertFrom(header, rows.data());
        benchmark::DoNotOptimize(image->row(0));
    }
    table->func_close(handle);
    ::dlclose(library);
}
BENCHMARK(calledDirectly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
