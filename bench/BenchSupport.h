// Set-up the GPU benchmarks share: the driver's environment, the defaults of
// the source tree, a settings folder of the run's own, the services a filter
// benchmark draws with, and the pictures they start from.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "core/IniFile.h"
#include "core/SettingService.h"
#include "core/StringConvert.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "media/PixelFormat.h"
#include "media/resource/ResourceService.h"

namespace Bench {

inline double ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// eightThreads: the targets are stated for eight rasterizer threads (a run
// may set its own). Every benchmark program shares one shader cache.
inline void prepareDriver(bool eightThreads)
{
    if (eightThreads) setenv("LP_NUM_THREADS", "8", 0);
    if (!std::getenv("MESA_SHADER_CACHE_DIR")) {
        static std::string dir = (std::filesystem::temp_directory_path() / "toriva-bench-mesa").string();
        setenv("MESA_SHADER_CACHE_DIR", dir.c_str(), 1);
    }
}

inline std::string sourceDir()
{
    const char* root = std::getenv("TORIVA_SOURCE_DIR");
    return root ? root : TORIVA_SOURCE_DIR;
}

inline std::wstring defaultsFile(const char* name)
{
    return System::String::utf8ToWide(sourceDir() + "/defaults/" + name);
}

// A settings folder of the run's own, the default style installed in it;
// removed with the object.
struct SettingsFolder {
    explicit SettingsFolder(const std::string& name)
        : root(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(root / "data");
        std::filesystem::create_directories(root / "install");
        std::filesystem::copy_file(sourceDir() + "/defaults/style.conf", root / "install/style.conf",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    ~SettingsFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    SettingsFolder(const SettingsFolder&) = delete;
    SettingsFolder& operator=(const SettingsFolder&) = delete;
    Setting::SettingFolders folders() const
    {
        Setting::SettingFolders f;
        f.data = System::String::utf8ToWide((root / "data").string());
        f.install = System::String::utf8ToWide((root / "install").string());
        f.measure = [] { return Platform::Os::SystemMetrics(); };
        return f;
    }
    const std::filesystem::path root;
};

struct GpuSetup {
    bool eightThreads = true;
    // The frame format; the system configuration's without one.
    std::optional<int32_t> pixelFormat;
    // With a name, a settings service over a folder of that name and a 2D
    // service, made before the GPU device so that it draws with them.
    const char* settingsName = nullptr;
};

// The configuration and the services of one benchmark program, made in the
// order the editor makes them and released in the reverse.
struct GpuServices {
    explicit GpuServices(const GpuSetup& setup)
    {
        prepareDriver(setup.eightThreads);
        systemConfig.loadFile(defaultsFile("system.conf"));
        styleConfig.loadMemory("[Font]\nControl=13,Noto Sans CJK JP\n");
        if (setup.settingsName) {
            settingsFolder = std::make_unique<SettingsFolder>(setup.settingsName);
            settings = std::make_unique<Setting::SettingService>(settingsFolder->folders());
            direct2D = std::make_unique<Media::Direct2DService>();
        }
        direct3D = std::make_unique<Media::Direct3DService>(mainSettings, systemConfig);
        if (setup.pixelFormat) direct3D->pixelFormat = *setup.pixelFormat;
        resources = std::make_unique<Resource::ResourceService>(styleConfig);
    }
    GpuServices(const GpuServices&) = delete;
    GpuServices& operator=(const GpuServices&) = delete;

    std::unique_ptr<SettingsFolder> settingsFolder;
    System::IniFile mainSettings, systemConfig, styleConfig;
    std::unique_ptr<Setting::SettingService> settings;
    std::unique_ptr<Media::Direct2DService> direct2D;
    std::unique_ptr<Media::Direct3DService> direct3D;
    std::unique_ptr<Resource::ResourceService> resources;
};

// An RGBA8 picture, fill(x, y, pixel) writing each pixel's four bytes.
template <class Fill>
Media::ImageBuffer rgba8(uint32_t width, uint32_t height, Fill fill)
{
    Media::ImageBuffer image(Media::PixelFormat::R8G8B8A8_UNORM);
    image.allocate(width, height, 0);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = image.row(y);
        for (uint32_t x = 0; x < width; ++x) fill(x, y, row + x * 4);
    }
    return image;
}

// The counters of a benchmark against its reference: each side's time per
// iteration under its own name, their ratio, and the target where there is one.
inline void reportRatio(benchmark::State& state, const char* measuredName, double measured, const char* referenceName,
                        double reference, std::optional<double> target)
{
    const double n = static_cast<double>(state.iterations());
    state.counters[measuredName] = measured / n;
    state.counters[referenceName] = reference / n;
    state.counters["ratio"] = reference > 0 ? measured / reference : 0;
    if (target) state.counters["target"] = *target;
}

}  // namespace Bench
