// Exports through the output service: the AVI writer in every type read back
// by libavformat, the job's life (one at a time, cancelled dialogs, abort,
// failures), the progress texts, and the ranges, read-ahead and audio reads
// of the job base.
#include <algorithm>
#include <set>
#include <thread>

#include "core/StringConvert.h"
#include "edit/EditService.h"
#include "output/AviFileSave.h"
#include "platform/ui/Window.h"
#include "tests/output/AviProbe.h"
#include "tests/output/OutputFixture.h"

using namespace OutputTest;

namespace {

const float red[4] = {1, 0, 0, 1};
const float green[4] = {0, 1, 0, 1};

class Export : public OutputFixture {
protected:
    Plugin::AviFileSave& avi() { return static_cast<Plugin::AviFileSave&>(*service->plugins[0]); }
};

// A job that fails as the test says.
class ScriptedJob : public Plugin::OutputFile {
public:
    ScriptedJob(Plugin::OutputCaches& caches, std::wstring name, bool throws)
        : OutputFile(caches, std::move(name), true), throws(throws)
    {
    }
    bool save() override
    {
        if (throws) throw std::runtime_error("the writer broke");
        return false;
    }
    bool throws;
};

class ScriptedPlugin : public Plugin::OutputPlugin {
public:
    explicit ScriptedPlugin(bool throws) : throws(throws) { name = L"scripted"; }
    std::shared_ptr<Plugin::OutputFile> createOutputFile() override
    {
        return std::make_shared<ScriptedJob>(*caches, L"scripted.out", throws);
    }
    bool throws;
};

std::vector<std::string> frameInputs(RenderTest::Journal& journal, const std::string& tag)
{
    std::vector<std::string> out;
    for (const auto& line : journal.lines())
        if (line.rfind(tag + ":input@", 0) == 0) out.push_back(line.substr(tag.size() + 7));
    return out;
}

}  // namespace

TEST_F(Export, EveryVideoAndAudioTypeReadsBackWithItsFormatAndTotals)
{
    struct Case {
        const wchar_t* video;
        const wchar_t* audio;
        int32_t rate, scale;
        int bits;
        const char* audioCodec;
    };
    const Case cases[] = {
        {L"RGB24bit", L"PCM16bit", 30, 1, 24, "pcm_s16le"},
        {L"RGBA32bit", L"PCM(float)32bit", 30, 1, 32, "pcm_f32le"},
        {L"YUY2", L"PCM16bit", 30000, 1001, 16, "pcm_s16le"},
        // Types are compared with their case: these fall back to the defaults.
        {L"rgba32bit", L"pcm(float)32bit", 30000, 1001, 24, "pcm_s16le"},
    };
    fill(0, 9, red);
    sound(0, 9, 0.5f);
    for (const auto& c : cases) {
        SCOPED_TRACE(System::String::wideToUtf8(c.video));
        scene().videoRate = c.rate;
        scene().videoScale = c.scale;
        avi().videoType = c.video;
        avi().audioType = c.audio;
        exportTo(0, dir.wfile(L"scene.avi"));
        const auto probe = probeWithLibav(dir.file("scene.avi"));
        ASSERT_TRUE(probe.opened) << probe.error;
        EXPECT_EQ(probe.video.packets, 10);
        EXPECT_EQ(probe.video.width, 16);
        EXPECT_EQ(probe.video.bitsPerCodedSample, c.bits);
        EXPECT_EQ(probe.audio.codec, c.audioCodec);
        EXPECT_EQ(probe.audio.samples, std::llround(double(scene().audioRate) * 10 * c.scale / c.rate));
        EXPECT_EQ(notices, 1);
        notices = 0;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(Export, RgbFramesHoldTheRenderedPixelsBottomRowFirst)
{
    fill(0, 1, red);
    sprite(1, 0, 1, green, 16, 4, 0, -2);  // the top half
    exportTo(0, dir.wfile(L"pixels.avi"));
    const std::string bytes = readBytes(dir.file("pixels.avi"));
    const auto chunks = walkRiff(bytes);
    const auto video = std::find_if(chunks.begin(), chunks.end(), [](const Chunk& c) { return c.id == "00db"; });
    ASSERT_NE(video, chunks.end());
    ASSERT_EQ(video->size, 16u * 3 * 8);
    const uint64_t data = video->position + 8;
    // Row 0 of the file is the bottom row of the frame: red; the last is the top: green.
    EXPECT_EQ(bytes.substr(data, 3), std::string("\x00\x00\xff", 3));
    EXPECT_EQ(bytes.substr(data + 7 * 48, 3), std::string("\x00\xff\x00", 3));
}

// Frames are read back on a thread of their own while the writer writes the
// frame before: each written frame must still be its own.
TEST_F(Export, EveryFrameHoldsItsOwnPictureWhileReadsRunAhead)
{
    constexpr int frames = 24;
    float colours[frames][4];
    for (int k = 0; k < frames; ++k) {
        colours[k][0] = static_cast<float>(k * 10) / 255.0f;
        colours[k][1] = 0;
        colours[k][2] = static_cast<float>(255 - k * 10) / 255.0f;
        colours[k][3] = 1;
        fill(k, k, colours[k]);
    }
    exportTo(0, dir.wfile(L"frames.avi"));
    const std::string bytes = readBytes(dir.file("frames.avi"));
    std::vector<int> reds, blues;
    for (const auto& c : walkRiff(bytes)) {
        if (c.id != "00db") continue;
        const uint64_t last = c.position + 8 + c.size - 3;  // a pixel of the top row
        blues.push_back(static_cast<uint8_t>(bytes[last]));
        reds.push_back(static_cast<uint8_t>(bytes[last + 2]));
    }
    ASSERT_EQ(reds.size(), static_cast<size_t>(frames));
    for (int k = 0; k < frames; ++k) {
        EXPECT_NEAR(reds[k], k * 10, 1) << "frame " << k;
        EXPECT_NEAR(blues[k], 255 - k * 10, 1) << "frame " << k;
    }
}

// The writer takes the rows its frames' reads made for it: they are the bytes
// the frame's own image converts to, an odd width's row padding included.
TEST_F(Export, RowsTheReadMakesForTheFileAreTheImagesConvertedRows)
{
    scene().width = 5;
    scene().height = 3;
    const float half[4] = {0.2f, 0.4f, 0.6f, 0.5f};
    fill(0, 1, red);
    sprite(1, 0, 1, half, 3, 2, -1, 1);
    for (const wchar_t* type : {L"RGB24bit", L"RGBA32bit"}) {
        SCOPED_TRACE(System::String::wideToUtf8(type));
        avi().videoType = type;
        exportTo(0, dir.wfile(L"odd.avi"));
        const std::string bytes = readBytes(dir.file("odd.avi"));
        std::vector<Chunk> frames;
        for (const auto& c : walkRiff(bytes))
            if (c.id == "00db") frames.push_back(c);
        ASSERT_EQ(frames.size(), 2u);
        const int32_t format = Plugin::aviVideoFormat(type);
        BITMAPINFOHEADER header{};
        Media::ImageBuffer::getBitmapInfoHeader(header, format, 5, 3);
        ScriptedJob job(*service->caches(), L"x", false);
        for (int32_t k = 0; k < 2; ++k) {
            auto image = job.getVideoFrame(k, format, true);
            ASSERT_TRUE(image);
            std::string want(header.biSizeImage, '\x55');
            image->convertTo(header, want.data());
            EXPECT_EQ(bytes.substr(frames[k].position + 8, frames[k].size), want) << "frame " << k;
        }
    }
}

TEST_F(Export, AnAbortLeavesAPlayableFileAndNoNotice)
{
    fill(0, 29, red);
    sound(0, 29, 0.25f);
    Sync::Event entered, gate;
    static_cast<RenderTest::ImageSource&>(*scene().getLayer(0).objects[0]->effects[0]).during =
        [&](Render::ObjectContext& ctx) {
            if (ctx.frame != 5) return;
            entered.set();
            gate.wait();
        };
    answers = {dir.wfile(L"abort.avi")};
    TestSupport::LogCapture log;
    service->outputFile(0);
    entered.wait();
    int menus = 0;
    service->hooks.abortMenu = [&] { return ++menus == 2; };
    service->hookMessage(0, Platform::Ui::WmRButtonUp, 0, 0);  // the menu closed without a choice
    EXPECT_TRUE(boxes.empty());
    boxAnswer = Platform::Ui::IdCancel;
    service->hookMessage(0, Platform::Ui::WmRButtonUp, 0, 0);  // "ファイル出力を中断", then Cancel
    EXPECT_EQ(menus, 2);
    service->hookMessage(0, Platform::Ui::WmKeyDown, Platform::Ui::VkEscape,
                         0);  // Escape, then Cancel: the job goes on
    EXPECT_FALSE(service->currentFile->abort);
    boxAnswer = Platform::Ui::IdOk;
    service->hookMessage(0, Platform::Ui::WmClose, 0, 0);  // closing the window, then OK
    EXPECT_TRUE(service->currentFile->abort);
    service->hookMessage(0, Platform::Ui::WmKeyDown, Platform::Ui::VkEscape, 0);  // asked no more
    EXPECT_EQ(boxes.size(), 3u);
    // Another export meanwhile starts nothing.
    service->outputFile(1);
    EXPECT_EQ(dialogs, 1);
    gate.set();
    finishExport();
    // Shown at once in its short form (the worker may already have begun).
    EXPECT_NE(progress.front().find(L"% ("), std::wstring::npos);
    EXPECT_EQ(progress.front().find(L"RemainingTime"), std::wstring::npos);
    EXPECT_EQ(progress.back(), L"");

    const auto probe = probeWithLibav(dir.file("abort.avi"));
    ASSERT_TRUE(probe.opened);
    EXPECT_GT(probe.video.packets, 0);
    EXPECT_LT(probe.video.packets, 30);
    EXPECT_TRUE(log.contains("INFO", "Plugin::OutputService::outputFileEnd", "export file cancel"));
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(interface, (std::vector<bool>{false, true}));
}

TEST_F(Export, AFailingJobShowsItsErrorAndIsNotReportedComplete)
{
    fill(0, 2, red);
    edit->getSettings().outputCompleteSoundFile = L"done.wav";
    for (bool throws : {true, false}) {
        SCOPED_TRACE(throws);
        errors.clear();
        service->registerPlugin("ScriptedPlugin", [throws] { return std::make_shared<ScriptedPlugin>(throws); });
        TestSupport::LogCapture log;
        service->outputFile(service->pluginCount - 1);
        finishExport();
        serveMessages();
        EXPECT_EQ(errors.size(), throws ? 1u : 0u);
        if (throws) {
            EXPECT_NE(errors[0].find("the writer broke"), std::string::npos);
        }
        EXPECT_TRUE(log.contains("WARN", "Plugin::OutputService::outputFileEnd", "export file failed"));
        EXPECT_FALSE(log.contains("INFO", "Plugin::OutputService::outputFileEnd", "export file complete"));
    }
    EXPECT_EQ(notices, 0);
    EXPECT_TRUE(sounds.empty());

    // A completed export plays the sound the edit settings name.
    exportTo(0, dir.wfile(L"ok.avi"));
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(sounds, (std::vector<std::wstring>{L"done.wav"}));
}

TEST_F(Export, ACancelledDialogOrABadIndexStartsNothing)
{
    fill(0, 2, red);
    TestSupport::LogCapture log;
    answers.clear();
    service->outputFile(0);
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(service->currentFile);
    EXPECT_TRUE(interface.empty());
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(log.count("INFO"), 0u);
    EXPECT_THROW(service->outputFile(4), std::exception);
    EXPECT_THROW(service->outputFile(-1), std::exception);
}

TEST(OutputProgress, ShortAndLongTexts)
{
    struct Case {
        uint32_t frame, total;
        uint64_t elapsed;
        const wchar_t* text;
    };
    const Case cases[] = {
        {0, 0, 0, L"0.00% (0/0)"},
        {50, 200, 14999, L"25.00% (50/200)"},
        {14, 200, 60000, L"7.00% (14/200)"},
        {100, 400, 20000, L"25.00% (100/400) | RemainingTime 00:01:00 (5.00fps)"},
    };
    for (const auto& c : cases) {
        float fraction = -1;
        EXPECT_EQ(Plugin::OutputService::progressText(c.frame, c.total, c.elapsed, fraction), c.text);
        EXPECT_FLOAT_EQ(fraction, c.total ? float(c.frame) / float(c.total) : 0.0f);
    }
}

TEST_F(Export, RegisteredWritersTakeTheirIndexesAndSections)
{
    ASSERT_EQ(service->plugins.size(), 4u);
    const char* names[] = {"Output.AVIファイル出力", "Output.PNGファイル出力", "Output.JPEGファイル出力",
                           "Output.連番ファイル出力"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(service->plugins[i]->sectionName, names[i]);
        EXPECT_EQ(service->plugins[i]->order, i);
    }
    avi().videoType = L"YUY2";
    service.reset();
    EXPECT_EQ(mainSettings.getValue("Output.AVIファイル出力", "VideoType").toString(), L"YUY2");
    EXPECT_EQ(mainSettings.getValue("Output.JPEGファイル出力", "order").toInt(), 2);
}

// The job base: ranges, read-ahead and audio reads.

TEST_F(Export, RangesFollowTheSelectionCutAtTheLastFrame)
{
    fill(0, 99, red);
    scene().audioRate = 48000;
    struct Case {
        int32_t selectionStart, selectionEnd, rate, scale;
        int32_t start, count;
        int64_t startSample, sampleCount;
    };
    const Case cases[] = {
        {-1, -1, 30, 1, 0, 100, 0, 160000},
        {10, 39, 30, 1, 10, 30, 16000, 48000},
        {90, 150, 30, 1, 90, 10, 144000, 16000},
        {0, 0, 30000, 1001, 0, 1, 0, 1602},
    };
    for (const auto& c : cases) {
        scene().frameRangeStart = c.selectionStart;
        scene().frameRangeEnd = c.selectionEnd;
        scene().videoRate = c.rate;
        scene().videoScale = c.scale;
        ScriptedJob job(*service->caches(), L"x", false);
        EXPECT_EQ(job.startFrame, c.start);
        EXPECT_EQ(job.frameCount, c.count);
        EXPECT_EQ(job.startSample, c.startSample);
        EXPECT_EQ(job.sampleCount, c.sampleCount);
    }
}

TEST_F(Export, ReadAheadStopsAtTheSceneEndAndFramesAreClamped)
{
    fill(0, 101, red);
    ScriptedJob job(*service->caches(), L"x", false);
    job.setVideoBufferSize(4);
    EXPECT_TRUE(job.getVideoFrame(100, 88, false));
    service->caches()->video.worker().flush();
    EXPECT_EQ(frameInputs(journal, "L0"), (std::vector<std::string>{"100", "101"}));
    journal.clear();
    auto last = job.getVideoFrame(500, 88, false);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->format, 88);
    EXPECT_EQ(last->width, 16u);
    EXPECT_TRUE(frameInputs(journal, "L0").empty());  // frame 101 was cached
    EXPECT_TRUE(job.getVideoFrame(-3, 88, false));
    service->caches()->video.worker().flush();
    EXPECT_EQ(frameInputs(journal, "L0"), (std::vector<std::string>{"0", "1", "2"}));
    job.setVideoBufferSize(-2);
    EXPECT_EQ(job.videoBufferSize, 1);
}

TEST_F(Export, ReadAudioJoinsBlocksAndStopsAtTheSceneEnd)
{
    sound(0, 4, 0.25f);
    sound(5, 9, 0.5f, 11);
    scene().audioRate = 48000;
    ScriptedJob job(*service->caches(), L"x", false);
    Media::RawAudioBuffer buffer;
    const int64_t boundary = 1600 * 5;
    ASSERT_EQ(job.frameSample(5), boundary);
    job.readAudio(buffer, boundary - 100, 300, 3);
    ASSERT_EQ(buffer.samples, 300);
    const float* s = buffer.data.as<const float>();
    for (int i = 0; i < 300; ++i) ASSERT_FLOAT_EQ(s[2 * i], i < 100 ? 0.25f : 0.5f) << i;

    job.readAudio(buffer, 1600 * 10 - 50, 200, 1);
    EXPECT_EQ(buffer.samples, 50);
    EXPECT_EQ(buffer.data.size(), 50u * 4);
    EXPECT_EQ(buffer.data.as<const int16_t>()[0], 16384);
    job.readAudio(buffer, 1600 * 12, 200, 1);
    EXPECT_EQ(buffer.samples, 0);
}

TEST_F(Export, AFinishSoundThatCannotPlayIsAnErrorTheEndIgnores)
{
    Plugin::OutputService fresh(mainSettings, nullptr);
    EXPECT_THROW(fresh.hooks.playSound(dir.wfile(L"missing.wav")), std::exception);
    fill(0, 1, red);
    edit->getSettings().outputCompleteSoundFile = dir.wfile(L"missing.wav");
    service->hooks.playSound = fresh.hooks.playSound;
    TestSupport::LogCapture log;
    exportTo(0, dir.wfile(L"sound.avi"));
    EXPECT_TRUE(log.contains("INFO", "Plugin::OutputService::outputFileEnd", "export file complete"));
    EXPECT_EQ(notices, 1);
}

TEST_F(Export, RangeTextsFollowTheFlagsAndTheSelection)
{
    scene().width = 1920;
    scene().height = 1080;
    scene().audioRate = 48000;
    fill(0, 300, red);
    struct Case {
        int32_t flags, selectionStart, selectionEnd;
        const wchar_t* text;
    };
    const Case cases[] = {
        {0, -1, -1, L""},
        {1 | 8, -1, -1, L"1920x1080 / "},
        {3, -1, -1, L"1920x1080 / 30fps / 48khz / 00:10.03 / "},
        {1, 10, 39, L"1920x1080 / 30fps / 00:01.00(選択範囲) / "},
        {2, 290, 999, L"1920x1080 / 48khz / 00:00.36(選択範囲) / "},
    };
    for (const auto& c : cases) {
        scene().frameRangeStart = c.selectionStart;
        scene().frameRangeEnd = c.selectionEnd;
        EXPECT_EQ(Plugin::outputRangeText(scene(), c.flags), c.text);
    }
    // The strip of the AVI writer: the range, then the setting text.
    scene().frameRangeStart = scene().frameRangeEnd = -1;
    EXPECT_EQ(avi().getStripText(), L"1920x1080 / 30fps / 48khz / 00:10.03 / Video: RGB24bit / Audio: PCM16bit");
    ScriptedPlugin plain(false);
    EXPECT_THROW(plain.showSetting(), std::exception);
}

TEST_F(Export, ShutdownDuringAnExportStopsItWithAWholeFile)
{
    fill(0, 29, red);
    Sync::Event entered, gate;
    static_cast<RenderTest::ImageSource&>(*scene().getLayer(0).objects[0]->effects[0]).during =
        [&](Render::ObjectContext& ctx) {
            if (ctx.frame != 5) return;
            entered.set();
            gate.wait();
        };
    answers = {dir.wfile(L"shutdown.avi")};
    service->outputFile(0);
    entered.wait();
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.set();
    });
    service.reset();
    opener.join();
    const auto probe = probeWithLibav(dir.file("shutdown.avi"));
    ASSERT_TRUE(probe.opened);
    EXPECT_LT(probe.video.packets, 30);
}

TEST_F(Export, AFailedRegistrationIsShownAndLeftOutAndSettingsComeFromTheDialogs)
{
    std::vector<std::wstring> shown;
    System::ErrorDialog::setErrorHandler([&](const std::wstring& text) { shown.push_back(text); });
    service->registerPlugin("BrokenPlugin",
                            []() -> std::shared_ptr<Plugin::OutputPlugin> { throw std::runtime_error("no table"); });
    System::ErrorDialog::setErrorHandler(nullptr);
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"failed to register output plugin. [BrokenPlugin]\n\nno table"}));
    EXPECT_EQ(service->plugins.size(), 4u);
    EXPECT_EQ(service->pluginCount, 4);

    Plugin::AviFileSave::setSettingDialogHook([](const std::wstring& title, std::wstring& video, std::wstring& audio) {
        EXPECT_EQ(title, L"AVIファイル出力");
        EXPECT_EQ(video, L"RGB24bit");
        video = L"YUY2";
        audio = L"PCM(float)32bit";
        return true;
    });
    EXPECT_EQ(avi().onSettingButton(), L"Video: YUY2 / Audio: PCM(float)32bit");
    Plugin::AviFileSave::setSettingDialogHook(nullptr);
}
