#include "plugin/InputService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "core/ErrorDialog.h"
#include "core/Failure.h"
#include "core/IniFile.h"
#include "core/Singleton.h"
#include "effect/RegistryHooks.h"
#include "plugin/ScratchBuffers.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestSupport.h"

using namespace std::string_literals;
using Plugin::InputFile;
using Plugin::InputPlugin;
using Plugin::InputService;

namespace {

struct Counters {
    std::atomic<int> opens{0};
    std::atomic<int> closes{0};
};

class TestFile : public InputFile {
public:
    TestFile(Counters& counters, int32_t flags, int32_t frames) : counters_(counters)
    {
        this->flags = flags;
        frameCount = frames;
        rate = 30;
        scale = 1;
        width = 64;
        height = 48;
        samplingRate = 48000;
    }
    ~TestFile() override { ++counters_.closes; }
    std::wstring path;
    int32_t track = 0;

private:
    Counters& counters_;
};

// Opens every path with its extensions into a file of fixed flags and frames
// (no disk access), or nothing, or throws.
class TestReader : public InputPlugin {
public:
    TestReader(const std::wstring& name, const std::wstring& extension, int32_t readerFlags, int32_t fileFlags,
               int32_t frames, Counters& counters)
        : InputPlugin(name, name + L" (*." + extension + L")\0*."s + extension + L"\0"s, L"", readerFlags),
          fileFlags(fileFlags),
          frames(frames),
          counters(counters)
    {
    }
    std::shared_ptr<InputFile> open(const std::wstring& path, int32_t track) override
    {
        ++counters.opens;
        {
            // Files the cache does not keep are opened on several threads at once.
            std::lock_guard lock(pathsMutex);
            paths.push_back(path);
        }
        if (throwing) throw System::makeMessageException("Test::Reader::open", "reader broke.");
        if (!accepting) return nullptr;
        auto file = std::make_shared<TestFile>(counters, fileFlags, frames);
        file->path = path;
        file->track = track;
        return file;
    }
    int32_t fileFlags;
    int32_t frames;
    Counters& counters;
    bool accepting = true;
    bool throwing = false;
    std::mutex pathsMutex;
    std::vector<std::wstring> paths;
};

class InputServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        System::acquireInstance<Plugin::ScratchBuffers>();
        System::ErrorDialog::setErrorHandler([this](const std::wstring& text) { shown.push_back(text); });
    }
    void TearDown() override
    {
        service.reset();
        System::ErrorDialog::setErrorHandler({});
        System::releaseInstance<Plugin::ScratchBuffers>();
    }

    InputService& start()
    {
        service = std::make_unique<InputService>(settings);
        return *service;
    }

    // Registers a test reader and rebuilds the lists.
    TestReader& add(const std::wstring& name, const std::wstring& extension, int32_t readerFlags, int32_t fileFlags,
                    int32_t frames)
    {
        std::shared_ptr<TestReader> reader;
        service->registerReader("class Test::TestReader", [&] {
            reader = std::make_shared<TestReader>(name, extension, readerFlags, fileFlags, frames, counters);
            return reader;
        });
        service->updateExtTypeList();
        return *reader;
    }

    static std::string errorOf(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no error";
    }

    static std::string openError(const char* message, const std::wstring& note)
    {
        return std::string(message) + "\n\n[Note]\n" + System::String::toAnsi(note) +
               "\n\n[Place]\nPlugin::InputService::openFile()";
    }

    System::IniFile settings;
    Counters counters;
    std::vector<std::wstring> shown;
    std::unique_ptr<InputService> service;
    TestSupport::TempDir dir;
};

TEST_F(InputServiceTest, BuiltInReadersFillTheListsFiltersAndRegistryHooks)
{
    TestSupport::LogCapture log;
    InputService& s = start();
    ASSERT_GE(s.plugins().size(), 1u);
    EXPECT_EQ(s.plugins()[0]->name, L"Uncompressed Image File Reader");
    EXPECT_EQ(s.plugins()[0]->sectionName, "Input.Uncompressed Image File Reader");
    for (size_t i = 0; i < s.plugins().size(); ++i) EXPECT_EQ(s.plugins()[i]->priority, static_cast<int32_t>(i));
    EXPECT_TRUE(log.contains("INFO", "Plugin::InputService::registerPlugin",
                             "register input plugin [Uncompressed Image File Reader]"));
    EXPECT_TRUE(log.contains("INFO", "Plugin::InputService::updateExtTypeList",
                             "[Video] bmp -> [Uncompressed Image File Reader]"));
    EXPECT_TRUE(log.contains("INFO", "Plugin::InputService::updateExtTypeList",
                             "[Image] tga -> [Uncompressed Image File Reader]"));

    const std::wstring video = s.videoFilter();
    EXPECT_EQ(video.rfind(L"VideoFile (*.bmp;*.tga", 0), 0u);
    EXPECT_EQ(video.back(), L'\0');
    EXPECT_EQ(s.audioFilter(), L"AudioFile (*.avi;*.wav)\0*.avi;*.wav\0"s);

    // The registry's file items and probes see the same lists.
    using Effect::Catalogue::FileFilter;
    EXPECT_EQ(*Effect::RegistryHooks::fileFilter(FileFilter::Video), video);
    EXPECT_EQ(*Effect::RegistryHooks::fileFilter(FileFilter::Image), s.imageFilter());
    const auto& probes = Effect::RegistryHooks::inputProbes();
    ASSERT_TRUE(probes.videoExtensions);
    EXPECT_EQ(probes.videoExtensions(), s.videoExtensions());
    service.reset();
    EXPECT_FALSE(Effect::RegistryHooks::inputProbes().openInput);
    EXPECT_FALSE(Effect::RegistryHooks::inputProbes().videoExtensions);
}

TEST_F(InputServiceTest, FiltersListEachExtensionOnceInPriorityOrder)
{
    start();
    add(L"Mov", L"mov", 3, 3, 10);
    add(L"Mov2", L"mov", 3, 3, 10);
    add(L"Snd", L"snd", 2, 2, 0);
    const std::wstring audio = service->audioFilter();
    EXPECT_EQ(audio, L"AudioFile (*.avi;*.wav;*.mov;*.snd)\0*.avi;*.wav;*.mov;*.snd\0"s);
    EXPECT_EQ(service->readersOf(L"mov", 1).size(), 2u);
    EXPECT_EQ(service->readersOf(L"mov", 1)[0]->name, L"Mov");
}

TEST_F(InputServiceTest, StoredPrioritiesAndOverridesDecideTheCandidatesAndAreWrittenBack)
{
    settings.loadMemory("[Input.Late]\npriority=-1\n[Input.Picky]\next=MOV,snd, xyz,\n[Input]\nFileHandleMax=3\n");
    start();
    EXPECT_EQ(service->fileHandleMax(), 3);
    EXPECT_EQ(service->fileHandleCache().limit(), 3);
    TestReader& first = add(L"First", L"mov", 3, 3, 10);
    TestReader& late = add(L"Late", L"mov", 3, 3, 10);
    TestReader& picky = add(L"Picky", L"mov", 3, 3, 10);
    // The stored priority puts the later reader first.
    EXPECT_EQ(service->openFile(dir.wfile(L"a.mov"), 1)->owner, &late);
    // The override replaces the filter's extensions as written: upper case
    // and a leading space never match, a trailing comma claims files
    // without an extension.
    EXPECT_EQ(picky.getExtensions(), (std::vector<std::wstring>{L"MOV", L"snd", L" xyz", L""}));
    EXPECT_EQ(service->readersOf(L"mov", 1).size(), 2u);
    EXPECT_EQ(service->openFile(dir.wfile(L"a.snd"), 1)->owner, &picky);
    EXPECT_EQ(service->openFile(dir.wfile(L"noextension"), 2)->owner, &picky);
    EXPECT_NE(errorOf([&] { service->openFile(dir.wfile(L"a.xyz"), 1); }).find("not supported file."),
              std::string::npos);
    // Setting the filter's own extensions back clears the override.
    picky.setExtensions(L"mov");
    EXPECT_EQ(picky.ext, L"");
    picky.setExtensions(L"mov,avi");
    EXPECT_EQ(picky.ext, L"mov,avi");
    first.priority = 7;
    service.reset();
    EXPECT_EQ(settings.getSection("Input.First").findValue("priority").text, "7");
    EXPECT_EQ(settings.getSection("Input.Picky").findValue("ext").text, "mov,avi");
    EXPECT_EQ(settings.getSection("Input").findValue("FileHandleMax").text, "3");
}

TEST_F(InputServiceTest, AReaderRegisteredLaterOpensNothingUntilTheListsAreRebuilt)
{
    start();
    service->registerReader("class Test::TestReader",
                            [this] { return std::make_shared<TestReader>(L"Late", L"mov", 3, 3, 10, counters); });
    EXPECT_NE(errorOf([&] { service->openFile(L"a.mov", 1); }).find("not supported file."), std::string::npos);
    service->updateExtTypeList();
    EXPECT_TRUE(service->openFile(L"a.mov", 1));
}

TEST_F(InputServiceTest, AFailedRegistrationIsShownAndSkipped)
{
    start();
    const size_t before = service->plugins().size();
    EXPECT_FALSE(service->registerReader("class Test::BrokenReader", []() -> std::shared_ptr<InputPlugin> {
        throw System::makeMessageException("Test::BrokenReader::BrokenReader", "no codec.");
    }));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0],
              L"failed to register input plugin. [class Test::BrokenReader]\n\n"
              L"no codec.\n\n[Place]\nTest::BrokenReader::BrokenReader()");
    EXPECT_EQ(service->plugins().size(), before);
    // The failed reader took no priority.
    add(L"Next", L"mov", 3, 3, 10);
    EXPECT_EQ(service->plugins().back()->priority, static_cast<int32_t>(before));
}

TEST_F(InputServiceTest, EveryOpenErrorCarriesItsMessageAndPath)
{
    start();
    TestReader& none = add(L"None", L"nop", 3, 3, 10);
    none.accepting = false;
    add(L"AudioOnly", L"snd", 3, 2, 0);
    add(L"VideoOnly", L"vid", 3, 1, 10);
    const std::wstring a = dir.wfile(L"a");
    const struct {
        std::wstring name;
        int32_t kind;
        const char* message;
        std::wstring note;
    } cases[] = {
        {L":c" + a + L".vid", 1, "invalid track index.", L":c" + a + L".vid"},
        {L":/" + a + L".vid", 1, "invalid track index.", L":/" + a + L".vid"},
        {L":", 1, "invalid track index.", L":"},
        {a + L".xyz", 1, "not supported file.", a + L".xyz"},
        {a, 1, "not supported file.", a},
        {L":3" + a + L".xyz", 2, "not supported file.", a + L".xyz"},
        {a + L".nop", 1, "can not open file.", a + L".nop"},
        {a + L".snd", 1, "file is no video.", a + L".snd"},
        {a + L".vid", 2, "file is no audio.", a + L".vid"},
        {a + L".vid", 0, "file is no audio.", a + L".vid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(errorOf([&] { service->openFile(c.name, c.kind); }), openError(c.message, c.note));
        EXPECT_FALSE(service->getInputFile(c.name, c.kind == 1 ? 1 : 2));
    }
}

TEST_F(InputServiceTest, TrackPrefixesReachTheReaderAndCandidatesAreTriedInOrder)
{
    start();
    TestReader& first = add(L"First", L"avi", 3, 3, 10);
    TestReader& second = add(L"Second", L"avi", 3, 3, 10);
    first.accepting = false;
    const auto file = service->openFile(L":3C:\\a.avi", 1);
    auto& opened = dynamic_cast<TestFile&>(*file);
    EXPECT_EQ(opened.path, L"C:\\a.avi");
    EXPECT_EQ(opened.track, 3);
    EXPECT_EQ(file->owner, &second);
    EXPECT_EQ(dynamic_cast<TestFile&>(*service->openFile(L":bx.avi", 1)).track, 50);
    EXPECT_EQ(first.paths, (std::vector<std::wstring>{L"C:\\a.avi", L"x.avi"}));

    // A reader's error leaves at once: later candidates are not tried.
    first.throwing = true;
    second.paths.clear();
    EXPECT_EQ(errorOf([&] { service->openFile(L"b.avi", 1); }), "reader broke.\n\n[Place]\nTest::Reader::open()");
    EXPECT_TRUE(second.paths.empty());
}

TEST_F(InputServiceTest, TheCacheSharesMoviesKeepsNoStillsAndRoutesKinds)
{
    start();
    add(L"Movie", L"mov", 3, 3, 100);
    add(L"Still", L"pic", 1, 1, 1);
    add(L"Wave", L"wav", 2, 2, 0);
    // One object for video and audio, one cache entry.
    const auto video = service->getInputFile(L"m.mov", 1);
    const auto audio = service->getInputFile(L"m.mov", 2);
    ASSERT_TRUE(video);
    EXPECT_EQ(video, audio);
    EXPECT_EQ(counters.opens, 1);
    EXPECT_EQ(service->fileHandleCache().keys(), (std::vector<std::wstring>{L"m.mov"}));
    // A still is opened afresh every time.
    EXPECT_TRUE(service->getInputFile(L"p.pic", 1));
    EXPECT_TRUE(service->getInputFile(L"p.pic", 1));
    EXPECT_EQ(counters.opens, 3);
    EXPECT_EQ(service->fileHandleCache().totalWeight(), 1);
    // The video list does not hold the wave reader; asked for either, the
    // file opens for audio.
    EXPECT_FALSE(service->getInputFile(L"s.wav", 1));
    TestSupport::LogCapture quiet;
    const auto sound = service->getVideoOrAudioFile(L"s.wav");
    // No video reader was asked, so no refusal was logged.
    for (const auto& line : quiet.lines) EXPECT_EQ(line.text.find("not supported"), std::string::npos) << line.text;
    ASSERT_TRUE(sound);
    EXPECT_TRUE(sound->hasAudio());
    // Now cached for audio, it is still no video.
    EXPECT_FALSE(service->getInputFile(L"s.wav", 1));
    EXPECT_EQ(service->fileHandleCache().totalWeight(), 2);
    EXPECT_FALSE(service->getInputFile(L"", 1));

    // The registry's probe opens through the same service.
    Effect::InputFileInfo info;
    ASSERT_TRUE(Effect::RegistryHooks::inputProbes().openInput(L"m.mov", info));
    EXPECT_TRUE(info.hasVideo);
    EXPECT_TRUE(info.hasAudio);
    EXPECT_EQ(info.frameCount, 100);
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.height, 48);
    EXPECT_EQ(info.rate, 30);
    EXPECT_EQ(info.scale, 1);
    EXPECT_EQ(info.audioRate, 48000);
    EXPECT_FALSE(Effect::RegistryHooks::inputProbes().openInput(L"m.xyz", info));
}

TEST_F(InputServiceTest, TheLeastRecentMovieIsDroppedAtTheLimit)
{
    start();
    add(L"Movie", L"mov", 3, 3, 100);
    EXPECT_EQ(service->fileHandleCache().limit(), 20);
    auto name = [](int i) { return L"m" + std::to_wstring(i) + L".mov"; };
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(service->getInputFile(name(i), 1));
    // Reading the first again makes it the most recent.
    ASSERT_TRUE(service->getInputFile(name(0), 2));
    EXPECT_EQ(counters.opens, 20);
    ASSERT_TRUE(service->getInputFile(name(20), 1));
    auto keys = service->fileHandleCache().keys();
    ASSERT_EQ(keys.size(), 20u);
    EXPECT_EQ(keys.front(), name(20));
    EXPECT_EQ(keys[1], name(0));
    EXPECT_EQ(std::find(keys.begin(), keys.end(), name(1)), keys.end());
    EXPECT_EQ(counters.closes, 1);  // nobody else held it

    // Lowering the limit drops the least recent at once.
    service->fileHandleCache().setLimit(5);
    keys = service->fileHandleCache().keys();
    EXPECT_EQ(keys, (std::vector<std::wstring>{name(20), name(0), name(19), name(18), name(17)}));
    EXPECT_EQ(service->fileHandleCache().totalWeight(), 5);
    EXPECT_EQ(counters.closes, 16);

    // A dropped file stays open while someone holds it.
    const auto held = service->getInputFile(name(17), 1);
    service->closeAllFiles();
    EXPECT_EQ(service->fileHandleCache().totalWeight(), 0);
    EXPECT_EQ(counters.closes, 20);
    EXPECT_TRUE(held->hasVideo());
}

TEST_F(InputServiceTest, TimeToFrameRoundsAndClamps)
{
    Counters c;
    TestFile file(c, 1, 100);
    file.rate = 30000;
    file.scale = 1001;
    const struct {
        double time;
        int32_t frame;
    } cases[] = {{1.5, 45},    {-1.0, 0},    {10.0, 99},  {0.0, 0},
                 {0.01668, 0}, {0.01669, 1}, {1e300, 99}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& c : cases) EXPECT_EQ(file.timeToFrame(c.time), c.frame) << c.time;
    file.scale = 0;
    EXPECT_EQ(file.timeToFrame(1.0), 0);
    file.scale = 1;
    file.frameCount = 0;
    EXPECT_EQ(file.timeToFrame(1.0), 0);
}

TEST_F(InputServiceTest, TheBaseReadsAndSettingsAreNotImplemented)
{
    Counters c;
    TestFile file(c, 1, 1);
    EXPECT_EQ(errorOf([&] { file.readVideo(0); }), "not implement.\n\n[Place]\nPlugin::InputFile::readVideo()");
    EXPECT_EQ(errorOf([&] { file.readAudio(0); }), "not implement.\n\n[Place]\nPlugin::InputFile::readAudio()");
    TestReader reader(L"R", L"r", 1, 1, 1, counters);
    EXPECT_EQ(errorOf([&] { reader.showSetting(nullptr); }),
              "not implement.\n\n[Place]\nPlugin::InputPlugin::showSetting()");
}

TEST_F(InputServiceTest, RebuildingTheListsWhileOtherThreadsOpenFilesIsSafe)
{
    start();
    add(L"Movie", L"mov", 3, 3, 100);
    add(L"Still", L"pic", 1, 1, 1);
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            int i = 0;
            while (!stop) {
                if (!service->getInputFile(L"m" + std::to_wstring(t * 1000 + i++ % 40) + L".mov", 1)) ++failures;
                if (!service->openFile(L"p.pic", 1)) ++failures;
            }
        });
    for (int i = 0; i < 200; ++i) service->updateExtTypeList();
    stop = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_LE(service->fileHandleCache().totalWeight(), 20);
}

TEST_F(InputServiceTest, BmpAndTgaOpenThroughTheUncompressedReader)
{
    start();
    const Fixtures::Picture p = Fixtures::gradient(2, 2);
    TestSupport::writeFile(dir.file("a.bmp"), Fixtures::bmp(p, 32));
    TestSupport::writeFile(dir.file("a.tga"), Fixtures::tga(p, 24, true));
    TestSupport::writeFile(dir.file("rle.tga"), Fixtures::tga(p, 24, true, {}, 0, 10));
    for (const wchar_t* name : {L"a.bmp", L"a.tga"}) {
        const auto file = service->getInputFile(dir.wfile(name), 1);
        ASSERT_TRUE(file) << name;
        EXPECT_EQ(file->owner->name, L"Uncompressed Image File Reader");
        EXPECT_TRUE(file->readVideo(0));
    }
    EXPECT_EQ(service->fileHandleCache().totalWeight(), 0);
    EXPECT_EQ(errorOf([&] { service->openFile(dir.wfile(L"rle.tga"), 1); }),
              openError("can not open file.", dir.wfile(L"rle.tga")));
}

}  // namespace
