#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/FileName.h"
#include "core/IniFile.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "platform/ui/MessageBox.h"
#include "plugin/ExternalInputPlugin.h"
#include "plugin/InputService.h"
#include "plugin/ModuleService.h"
#include "plugin/ScratchBuffers.h"
#include "tests/support/TestSupport.h"

namespace {

const std::string fixtureDir = TORIVA_FIXTURE_PLUGIN_DIR;

std::wstring sample()
{
    return System::String::fromAnsi(fixtureDir + "/SampleInputPlugin.tvi2");
}

class ExternalInputPluginTest : public ::testing::Test {
protected:
    void SetUp() override { System::acquireInstance<Plugin::ScratchBuffers>(); }
    void TearDown() override { System::releaseInstance<Plugin::ScratchBuffers>(); }
    template <class T>
    T& symbol(const char* name)
    {
        void* handle = ::dlopen((fixtureDir + "/SampleInputPlugin.tvi2").c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(handle, nullptr);
        T* found = static_cast<T*>(::dlsym(handle, name));
        ::dlclose(handle);
        return *found;
    }
};

TEST_F(ExternalInputPluginTest, OpensReadsAndMapsTimeThroughTheTable)
{
    Plugin::ExternalInputPlugin plugin(sample());
    EXPECT_EQ(plugin.name, L"Sample reader");
    EXPECT_EQ(plugin.information, L"sample input 1.0");
    EXPECT_EQ(plugin.flags, 3);  // no settings
    EXPECT_EQ(plugin.getExtensions(), std::vector<std::wstring>{L"smp"});

    EXPECT_EQ(plugin.open(L"/none.smp", 0), nullptr);
    auto file = plugin.open(L"/plain.smp", 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->flags, Plugin::InputFile::HasVideo | Plugin::InputFile::HasAudio);
    EXPECT_EQ(file->pixelFormat, 87);
    EXPECT_EQ(file->width, 8);
    EXPECT_EQ(file->frameCount, 50);
    EXPECT_EQ(file->samplingRate, 44100);
    // Mapped by the host and clamped: 2 s at 30/1 is 60, the last frame 49.
    EXPECT_EQ(file->timeToFrame(2.0), 49);
    auto own = plugin.open(L"/own.smp", 0);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->timeToFrame(2.0), 200);  // the plug-in's value, unclamped

    auto image = file->readVideo(7);
    ASSERT_NE(image, nullptr);
    const uint8_t expected[4] = {7, 0x40, 0x80, 0xFF};
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 8; ++x) ASSERT_EQ(std::memcmp(image->row(y) + x * 4, expected, 4), 0);

    auto audio = file->readAudio(2);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(symbol<int32_t>("last_audio_start"), 88200);
    EXPECT_EQ(symbol<int32_t>("last_audio_length"), 44100);

    const int32_t closedBefore = symbol<int32_t>("closed_files");
    file.reset();
    EXPECT_EQ(symbol<int32_t>("closed_files"), closedBefore + 1);

    auto yc48 = plugin.open(L"/yc48.smp", 0);
    ASSERT_NE(yc48, nullptr);
    EXPECT_EQ(yc48->pixelFormat, 13);
    // A sound format the host cannot read fails the open, and the handle is closed.
    EXPECT_EQ(plugin.open(L"/tag85.smp", 0), nullptr);
    EXPECT_EQ(symbol<int32_t>("closed_files"), closedBefore + 2);
}

TEST_F(ExternalInputPluginTest, MultiTrackFilesSelectTheClampedTrackOfEachKind)
{
    const std::string path = fixtureDir + "/MultiTrackPlugin.tvi2";
    Plugin::ExternalInputPlugin plugin(System::String::fromAnsi(path));
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    auto& video = *static_cast<int32_t*>(::dlsym(handle, "selected_video"));
    auto& audio = *static_cast<int32_t*>(::dlsym(handle, "selected_audio"));
    auto file = plugin.open(L"/a.trk", 3);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(video, 1);
    EXPECT_EQ(audio, 3);
    EXPECT_EQ(file->videoTrackCount, 2);
    EXPECT_EQ(file->audioTrackCount, 4);
    EXPECT_NE(file->flags & Plugin::InputFile::MultiTrack, 0);
    // A selection answered with another index fails the open.
    EXPECT_EQ(plugin.open(L"/wrong.trk", 0), nullptr);
    ::dlclose(handle);
}

TEST_F(ExternalInputPluginTest, AShortReadGivesBlackNotTheLastPicture)
{
    Plugin::ExternalInputPlugin plugin(sample());
    auto full = plugin.open(L"/plain.smp", 0);
    auto partial = plugin.open(L"/short.smp", 0);
    ASSERT_TRUE(full && partial);
    full->readVideo(9);  // leaves a whole picture in the shared buffer
    auto image = partial->readVideo(3);
    ASSERT_NE(image, nullptr);
    // Bottom-up rows: the one row written is the lowest.
    const uint8_t written[4] = {3, 0x40, 0x80, 0xFF};
    const uint8_t black[4] = {0, 0, 0, 0};
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            ASSERT_EQ(std::memcmp(image->row(y) + x * 4, y == 3 ? written : black, 4), 0) << x << "," << y;
}

TEST_F(ExternalInputPluginTest, AFaultInsideAReadIsReportedOnAnyThreadAndTheReaderGoesOn)
{
    Plugin::ExternalInputPlugin plugin(sample());
    auto crashing = plugin.open(L"/crash.smp", 0);
    ASSERT_NE(crashing, nullptr);
    for (int onWorker = 0; onWorker < 2; ++onWorker) {
        std::string text;
        auto read = [&] {
            try {
                crashing->readVideo(1);
            } catch (const std::runtime_error& e) {
                text = e.what();
            }
        };
        if (onWorker) {
            std::thread worker(read);
            worker.join();
        } else {
            read();
        }
        EXPECT_EQ(text.rfind("table.func_read_video() structured exception", 0), 0u) << text;
        EXPECT_NE(text.find("Code: 0xC0000005"), std::string::npos) << text;
        EXPECT_NE(text.find("Plugin::ExternalInputPlugin::ExternalInputFile::readVideo()"), std::string::npos);
        EXPECT_NE(text.find("[Plugin]\nsample input 1.0"), std::string::npos) << text;
    }
    // Neither lock is left held.
    auto fine = plugin.open(L"/plain.smp", 0);
    ASSERT_NE(fine, nullptr);
    EXPECT_NE(fine->readVideo(0), nullptr);
}

TEST_F(ExternalInputPluginTest, TheServiceLoadsOnlyTrustedPlugins)
{
    const std::string folder = System::FileName::toNative(System::FileName::expanded(L"%Plugin%"));
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(fixtureDir + "/SampleInputPlugin.tvi2", folder + "/Trusted.tvi2",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(fixtureDir + "/SampleInputPlugin.tvi2", folder + "/Untrusted.tvi2",
                               std::filesystem::copy_options::overwrite_existing);
    TestSupport::TempDir dir;
    Plugin::ModuleService::setQuestion([](const std::wstring& key, bool) { return key == L"Trusted.tvi2"; });
    System::acquireInstance<Plugin::ModuleService>(dir.wfile(L"module.ini"));
    Plugin::InputService::setPluginLoader(Plugin::registerExternalInputPlugins);
    {
        System::IniFile settings;
        Plugin::InputService service(settings);
        EXPECT_EQ(service.readersOf(L"smp", 1).size(), 1u);
        EXPECT_EQ(::dlopen((folder + "/Untrusted.tvi2").c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    }
    Plugin::InputService::setPluginLoader({});
    System::releaseInstance<Plugin::ModuleService>();
    Plugin::ModuleService::setQuestion({});
    std::filesystem::remove(folder + "/Trusted.tvi2");
    std::filesystem::remove(folder + "/Untrusted.tvi2");
}

}  // namespace
