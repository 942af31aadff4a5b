// Filter plug-ins inside frames of the render workers.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>

#include "core/FileName.h"
#include "core/Singleton.h"
#include "plugin/ModuleService.h"
#include "plugin/common/CommonPluginService.h"
#include "plugin/common/FilterPluginEffect.h"
#include "plugin/common/FilterPluginService.h"
#include "tests/render/RenderFixture.h"
#include "tests/support/TestSupport.h"

namespace {

const std::string fixtureDir = TORIVA_FIXTURE_PLUGIN_DIR;

using RenderFrameTest = RenderTest::RenderFixture;

TEST_F(RenderFrameTest, AFilterPluginChangesTheObjectInTheFrame)
{
    Plugin::FilterPluginService filters;
    filters.registerPlugin(System::String::utf8ToWide(fixtureDir + "/SampleFilterPlugin.tvf2"));
    ASSERT_EQ(filters.plugins.size(), 1u);
    auto effect = std::make_shared<Plugin::FilterPluginEffect>(*filters.plugins[0]);
    const float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    sprite(0, 0, 9, colour, 4, 2, 0, 0, 0, 1, {effect});
    const Result frame = renderFrame(0);
    ASSERT_FALSE(frame.pixels.empty());
    expectNear(at(frame, 8, 4), {0.8f, 0.6f, 0.4f, 1.0f}, 3.0f / 255, "inside");
    expectNear(at(frame, 0, 0), {0, 0, 0, 0}, 1e-3f, "outside");
    {
        Platform::Gpu::GpuLock lock;
        for (const auto& entry : scene().layers)
            for (const auto& o : entry->objects) o->effects.clear();
        effectsKept.clear();
    }
}

EDIT_HANDLE* renderHandle = nullptr;
bool handleResult = true;
void noEdit(EDIT_SECTION*) {}
bool callHandle(FILTER_PROC_VIDEO*)
{
    handleResult = renderHandle->call_edit_section(noEdit);
    return true;
}

TEST_F(RenderFrameTest, AnEditHandleCalledFromARenderIsRefused)
{
    const std::string folder = System::FileName::toNative(System::FileName::expanded(L"%Plugin%"));
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(fixtureDir + "/SampleCommonPlugin.tvx2", folder + "/Sample.tvx2",
                               std::filesystem::copy_options::overwrite_existing);
    Plugin::ModuleService::setQuestion([](const std::wstring&, bool) { return true; });
    TestSupport::TempDir trust;
    System::acquireInstance<Plugin::ModuleService>(trust.wfile(L"module.ini"));
    auto& filters = System::acquireInstance<Plugin::FilterPluginService>();
    {
        Plugin::CommonPluginService common(&events);
        void* library = ::dlopen((folder + "/Sample.tvx2").c_str(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(library, nullptr);
        renderHandle = static_cast<EDIT_HANDLE**>(::dlsym(library, "sample_handles"))[0];
        *static_cast<bool (**)(FILTER_PROC_VIDEO*)>(::dlsym(library, "sample_filter_hook")) = callHandle;
        ::dlclose(library);
        ASSERT_EQ(filters.plugins.size(), 1u);
        auto effect = std::make_shared<Plugin::FilterPluginEffect>(*filters.plugins[0]);
        const float colour[4] = {1, 1, 1, 1};
        sprite(0, 0, 9, colour, 2, 2, 0, 0, 0, 1, {effect});
        TestSupport::LogCapture log;
        renderFrame(0);
        EXPECT_FALSE(handleResult);
        EXPECT_TRUE(log.contains("WARN", "Plugin::CommonPluginService::call_edit_section",
                                 "refused on the worker thread [RenderObjectWorkerVideo]"));
        {
            Platform::Gpu::GpuLock lock;
            for (const auto& entry : scene().layers)
                for (const auto& o : entry->objects) o->effects.clear();
            effectsKept.clear();
        }
    }
    System::releaseInstance<Plugin::FilterPluginService>();
    System::releaseInstance<Plugin::ModuleService>();
    Plugin::ModuleService::setQuestion({});
    std::filesystem::remove_all(folder);
}

}  // namespace
