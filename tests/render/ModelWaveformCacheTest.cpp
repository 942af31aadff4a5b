// The model cache's "*" keys, and the waveform cache: sizes by the sound's
// length, the two-request bound, computations that stop and store nothing
// while a scene plays, and the ready notice on the UI thread.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>

#include "core/EventService.h"
#include "core/IniFile.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/MessageQueue.h"
#include "plugin/InputService.h"
#include "plugin/ScratchBuffers.h"
#include "render/CacheService.h"
#include "tests/support/TestSupport.h"

using namespace std::string_literals;

namespace {

// Sound only, 100 samples a second for the seconds the name gives ("90.2.tsnd").
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    int waiting = 0;
};

class TestSoundFile : public Plugin::InputFile {
public:
    TestSoundFile(const std::wstring& path, Gate& gate) : gate_(gate)
    {
        flags = HasAudio;
        samplingRate = 100;
        channels = 2;
        const auto name = System::String::wideToUtf8(path.substr(path.find_last_of(L'/') + 1));
        double seconds = 0;
        std::from_chars(name.data(), name.data() + name.size(), seconds);  // not by the test's locale
        audioSampleCount = std::llround(seconds * 100);
    }
    std::shared_ptr<Media::AudioBlockBuffer> readAudio(int32_t block) override
    {
        {
            std::unique_lock lock(gate_.mutex);
            ++gate_.waiting;
            gate_.changed.notify_all();
            gate_.changed.wait(lock, [&] { return gate_.open; });
            --gate_.waiting;
        }
        auto out = std::make_shared<Media::AudioBlockBuffer>();
        out->allocate(100, 2);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 100; ++i) out->getChannel(c)[i] = block == 0 && i == 0 ? 1.0f : 0.0f;
        return out;
    }

private:
    Gate& gate_;
};

class TestSoundReader : public Plugin::InputPlugin {
public:
    explicit TestSoundReader(Gate& gate)
        : InputPlugin(L"TestSound", L"TestSound (*.tsnd)\0*.tsnd\0"s, L"", ReadsAudio), gate_(gate)
    {
    }
    std::shared_ptr<Plugin::InputFile> open(const std::wstring& path, int32_t) override
    {
        return std::make_shared<TestSoundFile>(path, gate_);
    }

private:
    Gate& gate_;
};

class ModelWaveformCacheTest : public ::testing::Test {
protected:
    ModelWaveformCacheTest()
    {
        System::acquireInstance<Plugin::ScratchBuffers>();
        input = std::make_unique<Plugin::InputService>(settings);
        input->registerReader("class Test::TestSoundReader",
                              [this] { return std::make_shared<TestSoundReader>(gate); });
        input->updateExtTypeList();
        caches = std::make_unique<Cache::CacheService>(settings, input.get());
    }
    ~ModelWaveformCacheTest() override
    {
        setGate(true);
        caches.reset();
        input.reset();
        System::releaseInstance<Plugin::ScratchBuffers>();
    }
    void setGate(bool open)
    {
        std::lock_guard lock(gate.mutex);
        gate.open = open;
        gate.changed.notify_all();
    }
    void waitForReader()
    {
        std::unique_lock lock(gate.mutex);
        gate.changed.wait(lock, [&] { return gate.waiting > 0; });
    }
    std::wstring sound(const std::string& seconds) { return dir.wfile(System::String::utf8ToWide(seconds + ".tsnd")); }

    TestSupport::TempDir dir;
    System::IniFile settings;
    Gate gate;
    std::unique_ptr<Plugin::InputService> input;
    std::unique_ptr<Cache::CacheService> caches;
};

TEST_F(ModelWaveformCacheTest, StarredModelKeysLoadMirroredAndAreCachedApart)
{
    TestSupport::writeFile(dir.file("m.obj"), "v 1 2 3\nv 0 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n");
    auto& models = caches->model;
    const std::wstring path = dir.wfile(L"m.obj");
    const auto plain = models.cache.get({path, 0}, models.loader());
    const auto mirrored = models.cache.get({L"*" + path, 0}, models.loader());
    ASSERT_TRUE(plain && mirrored);
    EXPECT_EQ(plain->meshes[0].vertices[2], 3.0f);
    EXPECT_EQ(mirrored->meshes[0].vertices.back(), -1.0f);  // the file's first vertex last, its normal's z negated
    EXPECT_EQ(models.cache.entryCount(), 2u);
    EXPECT_EQ(models.cache.usedBytes(), 2 * (3 * 8 * 4 / 32 * 32u));
    EXPECT_FALSE(models.cache.get({dir.wfile(L"none.obj"), 0}, models.loader()));
}

TEST_F(ModelWaveformCacheTest, WaveformsTakeTheirSizeFromTheSoundsLength)
{
    auto& w = caches->waveform;
    EXPECT_FALSE(w.getWaveform(sound("90"), 0));
    EXPECT_FALSE(w.getWaveform(sound("90.2"), 0));
    w.flush();
    const auto ninety = w.getWaveform(sound("90"), 0);
    const auto more = w.getWaveform(sound("90.2"), 0);
    ASSERT_TRUE(ninety && more);
    EXPECT_EQ(ninety->entryCount, 11520);
    EXPECT_EQ(ninety->data.size(), 23040u);
    EXPECT_EQ(more->entryCount, 91 * 128);
    // The one full-scale sample of second 0 falls in its second segment
    // (100 samples: the first ends at sample 0).
    EXPECT_EQ(ninety->bytes()[1], 128);
    EXPECT_EQ(ninety->bytes()[3], 255);
}

TEST_F(ModelWaveformCacheTest, BeyondTwoWaitingRequestsNothingIsQueued)
{
    auto& w = caches->waveform;
    setGate(false);
    w.getWaveform(sound("1"), 0);
    waitForReader();  // the first is running, not waiting
    w.getWaveform(sound("2"), 0);
    w.getWaveform(sound("3"), 0);
    w.getWaveform(sound("4"), 0);
    EXPECT_TRUE(w.cache.contains({sound("3"), 0}));
    EXPECT_FALSE(w.cache.contains({sound("4"), 0}));
    setGate(true);
    w.flush();
    EXPECT_TRUE(w.getWaveform(sound("3"), 0));
    EXPECT_FALSE(w.getWaveform(sound("4"), 0));
}

TEST_F(ModelWaveformCacheTest, NothingIsCompletedWhileASceneplaysAndALaterRequestComputesIt)
{
    auto& w = caches->waveform;
    bool playing = true;
    w.scenePlaying = [&] { return playing; };
    w.getWaveform(sound("5"), 0);
    w.flush();
    EXPECT_FALSE(w.cache.contains({sound("5"), 0}));
    playing = false;
    // The ready notice comes to the UI thread's listeners.
    ASSERT_TRUE(Platform::Ui::attachUiThread());
    Event::EventService events;
    events.createCommandWindow();
    int owner = 0, notices = 0;
    events.waveformLoaded.add(&owner, [&] {
        ++notices;
        Platform::Ui::postQuitMessage(0);
    });
    EXPECT_FALSE(w.getWaveform(sound("5"), 0));
    Platform::Ui::runMessageLoop();
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(w.getWaveform(sound("5"), 0));
    w.scenePlaying = nullptr;
}

}  // namespace
