// The movie and audio file sources: how objects are fitted to their media,
// which media time a frame shows and which samples a block plays, and real
// files of our AVI writer played through the render workers.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <shared_mutex>
#include <thread>

#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "edit/EditBox.h"
#include "edit/UndoItem.h"
#include "edit/UndoRecords.h"
#include "effect/EffectHooks.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemYUV.h"
#include "effect/MovementDirectory.h"
#include "media/ImageBuffer.h"
#include "media/PixelFormat.h"
#include "objects/MovieSources.h"
#include "objects/Outputs.h"
#include "output/AviWriter.h"
#include "plugin/InputService.h"
#include "plugin/ScratchBuffers.h"
#include "render/CacheService.h"
#include "tests/render/RenderFixture.h"
#include "tests/support/TestSupport.h"

using namespace std::string_literals;

namespace {

template <class Item>
Item& item(Effect::EffectBase& effect, const wchar_t* name)
{
    return *dynamic_cast<Item*>(dynamic_cast<Effect::BuiltinEffect&>(effect).findItem(name));
}

// Clips of 10 s at 48 kHz: "25" in the name makes 25 fps (else 30),
// "three" three audio tracks, "mute" no sound, "short" 4 s. Frame k's
// pixels are (k, 40 x, 80 y + 10 track); sample n of channel 0 is n, of
// channel 1 -n.
class ClipFile : public Plugin::InputFile {
public:
    ClipFile(const std::wstring& path, int32_t track) : track_(track)
    {
        const auto has = [&](const wchar_t* s) { return path.find(s) != std::wstring::npos; };
        const double seconds = has(L"short") ? 4 : 10;
        flags = HasVideo | (has(L"mute") ? 0 : HasAudio);
        pixelFormat = has(L"yuy2") ? 107 : has(L"yc48") ? 13 : 87;
        if (has(L"three")) {
            flags |= MultiTrack;
            videoTrackCount = 1;
            audioTrackCount = 3;
        }
        width = 4;
        height = 2;
        rate = has(L"25") ? 25 : 30;
        scale = 1;
        frameCount = static_cast<int32_t>(seconds * rate);
        samplingRate = 48000;
        audioSampleCount = static_cast<int64_t>(seconds * 48000);
        sampleFormat = 1;
        bitsPerSample = 16;
        channels = 2;
    }
    std::shared_ptr<Media::ImageBuffer> readVideo(int32_t frame) override
    {
        auto image = Media::ImageBuffer::create(87, width, height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                uint8_t* p = image->row(y) + x * 4;
                p[0] = static_cast<uint8_t>(frame);
                p[1] = static_cast<uint8_t>(40 * x);
                p[2] = static_cast<uint8_t>(80 * y + 10 * track_);
                p[3] = 255;
            }
        return image;
    }
    std::shared_ptr<Media::AudioBlockBuffer> readAudio(int32_t block) override
    {
        auto out = std::make_shared<Media::AudioBlockBuffer>();
        out->allocate(samplingRate, 2);
        for (int i = 0; i < samplingRate; ++i) {
            const int64_t n = int64_t{block} * samplingRate + i;
            const float v = n < audioSampleCount ? static_cast<float>(n) : 0.0f;
            out->getChannel(0)[i] = v;
            out->getChannel(1)[i] = -v;
        }
        return out;
    }

private:
    int32_t track_;
};

class ClipReader : public Plugin::InputPlugin {
public:
    ClipReader() : InputPlugin(L"ClipReader", L"Clip (*.clip)\0*.clip\0"s, L"", ReadsVideo | ReadsAudio) {}
    std::shared_ptr<Plugin::InputFile> open(const std::wstring& path, int32_t track) override
    {
        return std::make_shared<ClipFile>(path, track);
    }
};

class MovieSources : public RenderTest::RenderFixture {
protected:
    MovieSources()
    {
        System::acquireInstance<Plugin::ScratchBuffers>();
        input = &System::acquireInstance<Plugin::InputService>(mainSettings);
        input->registerReader<ClipReader>("class Test::ClipReader");
        input->updateExtTypeList();
        caches = std::make_unique<Cache::CacheService>(mainSettings, input);
        caches->attach(render->video, *edit);
        Edit::setBoxHook([this](const std::wstring& text, unsigned) {
            boxes.push_back(text);
            return 1;
        });
        Effect::InputMovieEffect::setToolTipHook([this](const std::wstring& text) { tips.push_back(text); });
        scene().audioRate = 48000;
    }
    ~MovieSources() override
    {
        Effect::InputMovieEffect::setToolTipHook({});
        Edit::setBoxHook({});
        caches->detach();
        caches.reset();
        System::releaseInstance<Plugin::InputService>();
        System::releaseInstance<Plugin::ScratchBuffers>();
    }

    struct Placed {
        std::shared_ptr<Edit::Object> object;
        std::shared_ptr<Effect::MovieLoadEffect> movie;
    };
    // A movie object whose file was dropped on it, at a speed.
    Placed dropMovie(const std::wstring& file, double speed = 100, int32_t start = 0, int32_t end = 99)
    {
        Placed p;
        p.movie = std::make_shared<Effect::MovieLoadEffect>();
        item<Effect::EffectItemNumber>(*p.movie, L"再生速度").setValue(speed, 0);
        p.object = place(0, start, end, {p.movie, std::make_shared<Effect::MovieOutputEffect>()});
        change([&](Edit::UpdateSection& section, Undo::UndoService&) {
            Effect::EffectBase::NotifyParam drop;
            drop.code = 2;
            drop.scope = &section;
            drop.object = p.object;
            drop.effect = p.movie;
            drop.path = file;
            EXPECT_TRUE(p.movie->command(drop));
        });
        return p;
    }

    // Sends a notification inside an edit scope; the kinds of undo records it pushed.
    bool notify(const Placed& p, Effect::EffectBase::NotifyParam param, std::vector<std::string>* records = nullptr)
    {
        bool result = false;
        change([&](Edit::UpdateSection& section, Undo::UndoService& undo) {
            const size_t before = undo.pending.size();
            param.scope = &section;
            param.object = p.object;
            param.effect = p.movie;
            result = p.movie->command(param);
            if (!records) return;
            for (size_t i = before; i < undo.pending.size(); ++i) {
                const Undo::UndoItem* r = undo.pending[i].get();
                if (dynamic_cast<const Undo::UndoItemTemplate<Edit::Object, Edit::ObjectUndoUpdate>*>(r))
                    records->push_back("object");
                else if (dynamic_cast<const Undo::UndoItemTemplate<Effect::EffectBase, Effect::EffectUndoUpdate>*>(r))
                    records->push_back("effect");
                else
                    records->push_back("other");
            }
        });
        return result;
    }

    static std::pair<double, double> range(Effect::EffectBase& e)
    {
        auto& position = item<Effect::EffectItemNumber>(e, L"再生位置");
        return {position.valueAt(0), position.valueAt(1)};
    }

    // The media time the movie shows at a frame.
    double videoTime(Effect::MovieLoadEffect& movie, const std::shared_ptr<Edit::Object>& object, int32_t frame,
                     int32_t playOffset = 0)
    {
        Render::ObjectContext ctx;
        ctx.scene = &scene();
        ctx.frame = frame;
        ctx.time = frame;
        ctx.playOffset = playOffset;
        ctx.setObject(object);
        return movie.getVideoTime(ctx, movie.updateMediaInfo());
    }

    // The first and last left samples of a block a source reads at a frame.
    std::unique_ptr<Media::AudioBlockBuffer> audioAt(Effect::EffectBase& source,
                                                     const std::shared_ptr<Edit::Object>& object, int32_t frame)
    {
        Render::AudioObjectContext ctx;
        ctx.scene = &scene();
        ctx.frame = frame;
        ctx.time = frame;
        ctx.setObject(object);
        ctx.setRange();
        return source.inputAudio(ctx);
    }

    std::vector<float> renderAudio(int32_t frame)
    {
        std::vector<float> left;
        Sync::Event done;
        render->audio.requestRenderingAudio(
            Render::RenderTaskType::Other, frame, [&](int32_t, Media::AudioBuffer& buffer) {
                if (buffer.samples > 0) left.assign(buffer.getChannel(0), buffer.getChannel(0) + buffer.samples);
                done.set();
            });
        done.wait();
        render->audio.waitForRequests();
        return left;
    }

    Plugin::InputService* input = nullptr;
    std::unique_ptr<Cache::CacheService> caches;
    std::vector<std::wstring> boxes;
    std::vector<std::wstring> tips;
};

// ---------------------------------------------------------------------------
// Fitting the object to its media

TEST_F(MovieSources, ANewFileFitsTheObjectToItsDurationAtTheSpeed)
{
    struct Case {
        double speed;
        int32_t frames;
    };
    for (const Case& c : {Case{100, 300}, Case{200, 150}, Case{-100, 300}}) {
        const Placed p = dropMovie(L"a.clip", c.speed, 1000, 1099);
        EXPECT_EQ(p.object->end - p.object->start + 1, c.frames) << c.speed;
        EXPECT_EQ(p.object->start, 1000);
        EXPECT_EQ(range(*p.movie), std::make_pair(0.0, 10.0));
        EXPECT_EQ(item<Effect::EffectItemInteger>(*p.movie, L"音声付き").value, 1);
        EXPECT_EQ(p.movie->getDisplayName(), L"a.clip");
        scene().detachObject(*p.object);  // out of the way of the next case
        scene().updateLayers();
    }
    // Backwards the object starts at the media's end.
    const Placed back = dropMovie(L"b.clip", -100);
    EXPECT_NEAR(videoTime(*back.movie, back.object, 0), 10.0, 1e-9) << back.object->start << ".." << back.object->end;
    EXPECT_NEAR(videoTime(*back.movie, back.object, 150), 5.0, 1e-9);
}

TEST_F(MovieSources, SpeedChangesRefitOnlyFromTenPercentAndFileChoicesRecordTheObject)
{
    const Placed p = dropMovie(L"a.clip");
    auto& speed = item<Effect::EffectItemNumber>(*p.movie, L"再生速度");
    Effect::EffectBase::NotifyParam changed;
    changed.code = 1;
    changed.item = &speed;

    speed.setValue(9.99, 0);
    std::vector<std::string> records;
    EXPECT_FALSE(notify(p, changed, &records));
    EXPECT_EQ(p.object->end, 299);
    EXPECT_TRUE(records.empty());

    speed.setValue(10, 0);
    EXPECT_TRUE(notify(p, changed, &records));
    EXPECT_EQ(p.object->end, 2999);
    EXPECT_EQ(records, std::vector<std::string>{"object"});

    // A file chosen in the panel refits with an object record; one that
    // does not open is cleared with the message and fits nothing.
    speed.setValue(100, 0);
    records.clear();
    changed.item = &item<Effect::EffectItemFile>(*p.movie, L"ファイル");
    item<Effect::EffectItemFile>(*p.movie, L"ファイル").path = L"short.clip";
    EXPECT_TRUE(notify(p, changed, &records));
    EXPECT_EQ(p.object->end, 119);
    EXPECT_EQ(range(*p.movie), std::make_pair(0.0, 4.0));
    EXPECT_EQ(records, std::vector<std::string>{"object"});

    item<Effect::EffectItemFile>(*p.movie, L"ファイル").path = L"nothing.xyz";
    EXPECT_FALSE(notify(p, changed));
    EXPECT_TRUE(item<Effect::EffectItemFile>(*p.movie, L"ファイル").path.empty());
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"このファイルには対応していません"});
    EXPECT_EQ(p.object->end, 119);
    EXPECT_EQ(item<Effect::EffectItemInteger>(*p.movie, L"音声付き").value, 0);
}

TEST_F(MovieSources, EdgeDragsKeepTheMediaInPlaceAndNeverOutgrowIt)
{
    const Placed p = dropMovie(L"a.clip");
    Effect::EffectBase::NotifyParam drag;
    drag.code = 5;

    // Longer than the media: the range end is cut at the media and the
    // object fitted back.
    p.object->end = 399;
    drag.frame = 299;
    std::vector<std::string> records;
    EXPECT_TRUE(notify(p, drag, &records));
    EXPECT_EQ(p.object->end, 299);
    EXPECT_EQ(range(*p.movie), std::make_pair(0.0, 10.0));
    EXPECT_EQ(records, std::vector<std::string>{"effect"});

    p.object->end = 199;
    EXPECT_TRUE(notify(p, drag));
    EXPECT_EQ(p.object->end, 199);
    EXPECT_NEAR(range(*p.movie).second, 200.0 / 30, 1e-3);

    // The start edge dragged to frame 60 starts the range 2 s later.
    p.object->start = 60;
    drag.code = 4;
    drag.frame = 0;
    EXPECT_TRUE(notify(p, drag));
    EXPECT_NEAR(range(*p.movie).first, 2.0, 1e-3);
    EXPECT_EQ(p.object->start, 60);

    // With the range fixed, drags leave it alone.
    edit->getSettings().fixedMovieTimeRange = 1;
    const auto kept = range(*p.movie);
    p.object->end = 149;
    drag.code = 5;
    drag.frame = 199;
    EXPECT_FALSE(notify(p, drag));
    EXPECT_EQ(range(*p.movie), kept);
}

TEST_F(MovieSources, SplitHalvesPlayTheirOwnPartsAlsoWithTheRangeFixed)
{
    edit->getSettings().fixedMovieTimeRange = 1;
    for (double speed : {100.0, -100.0}) {
        SCOPED_TRACE(speed);
        const Placed whole = dropMovie(L"a.clip", speed, 0, 99);
        auto source = std::make_shared<Edit::Object>(0, 0, 299);
        Placed second{place(1, 100, 299, {}), std::make_shared<Effect::MovieLoadEffect>()};
        second.movie->setItemData(*whole.movie);
        second.object->effects = {second.movie, std::make_shared<Effect::MovieOutputEffect>()};
        whole.object->end = 99;

        Effect::EffectBase::NotifyParam split;
        split.code = 3;
        split.source = source;
        std::vector<std::string> records;
        EXPECT_TRUE(notify(whole, split, &records));
        EXPECT_TRUE(notify(second, split, &records));
        EXPECT_TRUE(records.empty());
        // Each half shows at its frames what the whole showed there.
        for (int32_t frame : {0, 50, 99})
            EXPECT_NEAR(videoTime(*whole.movie, whole.object, frame), speed > 0 ? frame / 30.0 : 10.0 - frame / 30.0,
                        1e-3)
                << frame;
        for (int32_t frame : {100, 200, 299})
            EXPECT_NEAR(videoTime(*second.movie, second.object, frame), speed > 0 ? frame / 30.0 : 10.0 - frame / 30.0,
                        1e-3)
                << frame;
        scene().detachObject(*whole.object);
        scene().detachObject(*second.object);
        scene().updateLayers();
    }
}

// ---------------------------------------------------------------------------
// Media time and sound

TEST_F(MovieSources, LoopsClampsAndTheSceneChangeCarryOn)
{
    const Placed p = dropMovie(L"a.clip");
    auto& position = item<Effect::EffectItemNumber>(*p.movie, L"再生位置");
    position.setValue(0, 0);
    position.setValue(4, 1);
    EXPECT_NEAR(videoTime(*p.movie, p.object, 150), 4.0, 1e-9);  // held at the range end
    item<Effect::EffectItemCheck>(*p.movie, L"ループ再生").value = true;
    EXPECT_NEAR(videoTime(*p.movie, p.object, 150), 1.0, 1e-9);
    item<Effect::EffectItemCheck>(*p.movie, L"ループ再生").value = false;
    // The before-picture of a scene change runs on past the range.
    EXPECT_NEAR(videoTime(*p.movie, p.object, 150, 30), 6.0, 1e-9);

    // Past the range the video holds its last time and the sound stops.
    EXPECT_TRUE(audioAt(*p.movie, p.object, 119));
    EXPECT_FALSE(audioAt(*p.movie, p.object, 120));
}

TEST_F(MovieSources, SoundPlaysBackwardsWherePositionOrSpeedRunsBackwards)
{
    auto audio = std::make_shared<Effect::AudioLoadEffect>();
    auto object = place(0, 0, 299, {audio, std::make_shared<Effect::AudioOutputEffect>()});
    item<Effect::EffectItemFile>(*audio, L"ファイル").path = L"a.clip";

    // Forward: frame 30 starts at sample 48000 and counts up.
    auto block = audioAt(*audio, object, 30);
    ASSERT_TRUE(block);
    ASSERT_EQ(block->samples, 1600);
    EXPECT_EQ(block->getChannel(0)[0], 48000.0f);
    EXPECT_EQ(block->getChannel(0)[1599], 49599.0f);

    // An animated position from 10 s down to 0 s plays the sound reversed.
    auto& position = item<Effect::EffectItemNumber>(*audio, L"再生位置");
    position.setMovement(Effect::MovementDirectory::find(L"直線移動"));
    position.resizeValues(2);
    position.setValue(10, 0);
    position.setValue(0, 1);
    block = audioAt(*audio, object, 150);
    ASSERT_TRUE(block);
    EXPECT_GT(block->getChannel(0)[0], block->getChannel(0)[1599]);
    EXPECT_NEAR(block->getChannel(0)[0], 48000.0f * (10.0 - 150.0 * 10.0 / 299.0), 48000.0f * 0.05f);

    // A negative speed from the first frame: its first block starts at the
    // media's end and runs down.
    position.setMovement(*Effect::MovementDirectory::movieRange());
    position.setValue(0, 0);
    position.setValue(10, 1);
    item<Effect::EffectItemNumber>(*audio, L"再生速度").setValue(-100, 0);
    block = audioAt(*audio, object, 0);
    ASSERT_TRUE(block);
    EXPECT_NEAR(block->getChannel(0)[100], 480000.0f - 100, 2.0f);
    EXPECT_NEAR(block->getChannel(0)[1599], 480000.0f - 1599, 2.0f);
}

TEST_F(MovieSources, FileSourcesGiveTheirWaveformOnceTheCacheHasComputedIt)
{
    auto audio = std::make_shared<Effect::AudioLoadEffect>();
    place(0, 0, 299, {audio, std::make_shared<Effect::AudioOutputEffect>()});
    item<Effect::EffectItemFile>(*audio, L"ファイル").path = L"a.clip";
    EXPECT_FALSE(audio->getWaveform());  // being computed: asked again after the notice
    caches->waveform.flush();
    const auto waveform = audio->getWaveform();
    ASSERT_TRUE(waveform);
    EXPECT_EQ(waveform->size(), 10u * 256);  // ten seconds of 128 byte pairs
    auto mute = std::make_shared<Effect::MovieLoadEffect>();
    item<Effect::EffectItemFile>(*mute, L"ファイル").path = L"mute.clip";
    EXPECT_FALSE(mute->getWaveform());
    caches->waveform.flush();
    EXPECT_FALSE(mute->getWaveform());
}

TEST_F(MovieSources, TracksYuvTextsPositionsInFramesAndTheInformation)
{
    const Placed three = dropMovie(L"three.clip");
    three.movie->updateItemState();
    auto& track = item<Effect::EffectItemInteger>(*three.movie, L"トラック");
    EXPECT_TRUE(track.shown);
    EXPECT_EQ(track.maximum, 2);
    EXPECT_EQ(three.movie->hasAudio(1), 3);
    track.value = 7;
    EXPECT_EQ(three.movie->getTrack(three.movie->updateMediaInfo()), 2u);

    auto single = std::make_shared<Effect::MovieLoadEffect>();
    item<Effect::EffectItemFile>(*single, L"ファイル").path = L"a.clip";
    single->updateItemState();
    EXPECT_FALSE(item<Effect::EffectItemInteger>(*single, L"トラック").shown);
    EXPECT_EQ(single->hasAudio(1), 1);

    // The YUV item: nothing for automatic and limited, ",1" for full.
    auto& yuv = item<Effect::EffectItemYUV>(*single, L"YUV");
    EXPECT_EQ(yuv.toString(), "");
    yuv.number = 1;
    EXPECT_EQ(yuv.toString(), ",1");

    // Positions in frames of a 25 fps file: 1 s reads 26, 1 goes to 0 s.
    item<Effect::EffectItemFile>(*single, L"ファイル").path = L"m25.clip";
    single->resetGeneration();
    const auto frames = single->getPositionConverter();
    EXPECT_EQ(frames.toText(1.0), 26.0);
    EXPECT_EQ(frames.fromText(1.0), 0.0);
    EXPECT_EQ(frames.toText(1.0, true), 25.0);

    Effect::EffectBase::NotifyParam hover;
    hover.code = 100;
    EXPECT_TRUE(single->command(hover));
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0],
              L"m25.clip\nTotalTime: 00:00:10\nVideo: 4 x 2 / 25fps / RGB32bit\nAudio: 48khz / 2ch / PCM16bit\n"
              L"Plugin: ClipReader");
}

TEST_F(MovieSources, PlayPositionsOfferThePlayRangeAndYuvMoviesTheYuvMenu)
{
    const auto offersRange = [&](Effect::EffectItemNumber& number) {
        for (const auto* define : effects->getMovementList(number.movementMenuHook))
            if (&define->getMovement() == Effect::MovementDirectory::movieRange()) return true;
        return false;
    };
    Effect::MovieLoadEffect movie;
    Effect::AudioLoadEffect audio;
    EXPECT_TRUE(offersRange(item<Effect::EffectItemNumber>(movie, L"再生位置")));
    EXPECT_TRUE(offersRange(item<Effect::EffectItemNumber>(audio, L"再生位置")));
    EXPECT_FALSE(offersRange(item<Effect::EffectItemNumber>(movie, L"再生速度")));

    Effect::Hooks::setYuvSettingNames({L"BT.601", L"BT.709"});
    const Placed p = dropMovie(L"a-yuy2.clip");
    scene().focusObject = p.object;
    EXPECT_TRUE(p.movie->offersYuvButton(p.object.get()));
    auto menu = p.movie->getYuvMenu();
    ASSERT_EQ(menu.colorSpaces.size(), 3u);
    EXPECT_EQ(menu.colorSpaces[2].text, L"BT.709");
    EXPECT_TRUE(menu.colorSpaces[0].checked);
    ASSERT_EQ(menu.ranges.size(), 2u);
    EXPECT_FALSE(menu.ranges[1].greyed);

    EXPECT_TRUE(p.movie->chooseYuvColorSpace(2));
    EXPECT_TRUE(p.movie->chooseYuvRange(1));
    EXPECT_EQ(item<Effect::EffectItemYUV>(*p.movie, L"YUV").toString(), "BT.709,1");
    undo->undo();
    EXPECT_EQ(item<Effect::EffectItemYUV>(*p.movie, L"YUV").toString(), "BT.709");
    // Once another object has the focus, the menu changes nothing.
    scene().focusObject.reset();
    EXPECT_FALSE(p.movie->chooseYuvColorSpace(1));
    EXPECT_EQ(item<Effect::EffectItemYUV>(*p.movie, L"YUV").setting, 2);

    // RGB movies get no button; YC48 has no range to choose.
    const Placed rgb = dropMovie(L"b.clip", 100, 400, 401);
    EXPECT_FALSE(rgb.movie->offersYuvButton(rgb.object.get()));
    item<Effect::EffectItemFile>(*rgb.movie, L"ファイル").path = L"c-yc48.clip";
    rgb.movie->resetGeneration();
    EXPECT_TRUE(rgb.movie->getYuvMenu().ranges[0].greyed);
    Effect::Hooks::setYuvSettingNames({});
}

TEST_F(MovieSources, TheInformationIsNeverTornWhileTheFileChanges)
{
    auto movie = std::make_shared<Effect::MovieLoadEffect>();
    auto& file = item<Effect::EffectItemFile>(*movie, L"ファイル");
    file.path = L"a.clip";
    // Renders read under the project lock shared; the file changes under it exclusively.
    std::shared_mutex project;
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0}, reads{0};
    const auto reader = [&] {
        while (!stop) {
            std::shared_lock lock(project);
            const auto info = movie->updateMediaInfo();
            const bool ten = info.length == 10.0 && info.frameRate == 30.0;
            const bool four = info.length == 4.0 && info.frameRate == 25.0;
            if (!info.usable || !(ten || four)) ++torn;
            ++reads;
        }
    };
    std::thread one(reader), two(reader);
    while (reads.load() == 0) std::this_thread::yield();
    for (int i = 0; i < 400; ++i) {
        {
            std::unique_lock lock(project);
            file.path = i % 2 ? L"a.clip" : L"short25.clip";
            movie->resetGeneration();
        }
        // The panel and the input service refresh outside the lock too.
        movie->updateMediaInfo();
        if (i % 50 == 0) input->closeAllFiles();
    }
    stop = true;
    one.join();
    two.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(reads.load(), 0);
}

// ---------------------------------------------------------------------------
// Real files of our AVI writer

class MovieFiles : public MovieSources {
protected:
    static constexpr int width = 16;
    static constexpr int height = 8;
    static constexpr int frames = 30;

    static uint8_t shade(int frame) { return static_cast<uint8_t>(8 * frame + 4); }
    static int16_t sample(int64_t n) { return static_cast<int16_t>((n % 2000) * 8); }

    // 1 s at 30 fps: frame k is a flat grey of shade(k), the sound a saw.
    std::wstring writeMovie(const std::string& name)
    {
        Plugin::AviWriter::Format f;
        Media::ImageBuffer::getBitmapInfoHeader(f.video, Media::PixelFormat::B8G8R8X8_UNORM, width, height);
        f.rate = 30;
        f.scale = 1;
        f.audioRate = 48000;
        const std::wstring path = dir.wfile(System::String::utf8ToWide(name));
        Plugin::AviWriter writer(path, f);
        for (int k = 0; k < frames; ++k) {
            std::vector<uint8_t> video(f.video.biSizeImage, shade(k));
            writer.writeVideo(video.data(), static_cast<uint32_t>(video.size()));
            std::vector<int16_t> audio;
            for (int64_t s = 1600 * k; s < 1600 * (k + 1); ++s) audio.insert(audio.end(), 2, sample(s));
            writer.writeAudio(audio.data(), static_cast<uint32_t>(audio.size() * 2),
                              static_cast<uint32_t>(audio.size() / 2));
            writer.endFrame();
        }
        writer.finish();
        return path;
    }

    TestSupport::TempDir dir;
};

TEST_F(MovieFiles, OurAviPlaysItsFramesAtTheirTimesAndItsSoundWithTheVolume)
{
    const std::wstring path = writeMovie("movie.avi");
    const Placed p = dropMovie(path, 100, 0, 5);
    EXPECT_EQ(p.object->end, 29);
    auto output = std::dynamic_pointer_cast<Effect::MovieOutputEffect>(p.object->effects[1]);
    item<Effect::EffectItemNumber>(*output, L"音量").setValue(50, 0);
    for (int32_t frame : {0, 7, 29}) {
        const auto r = renderFrame(frame);
        const float v = shade(frame) / 255.0f;
        expectNear(at(r, 3, 3), {v, v, v, 1.0f}, 3e-3f, "frame " + std::to_string(frame));
    }
    for (int32_t frame : {0, 12}) {
        const std::vector<float> left = renderAudio(frame);
        ASSERT_EQ(left.size(), 1600u);
        for (int i : {0, 1, 799, 1599})
            EXPECT_NEAR(left[i], 0.5f * sample(1600 * frame + i) / 32768.0f, 1e-6f) << frame << " " << i;
    }
}

TEST_F(MovieFiles, ATruncatedMovieShowsNothingAndAnUnopenableOneIsCleared)
{
    const std::wstring path = writeMovie("whole.avi");
    std::string bytes;
    {
        std::ifstream in(System::String::wideToUtf8(path), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (size_t keep : {bytes.size() / 2, size_t{300}, size_t{12}}) {
        SCOPED_TRACE(keep);
        const std::string cut = dir.file("cut" + std::to_string(keep) + ".avi");
        TestSupport::writeFile(cut, bytes.substr(0, keep));
        auto movie = std::make_shared<Effect::MovieLoadEffect>();
        item<Effect::EffectItemFile>(*movie, L"ファイル").path = System::String::utf8ToWide(cut);
        auto object = place(0, 0, 29, {movie, std::make_shared<Effect::MovieOutputEffect>()});
        for (int32_t frame : {0, 20}) {
            const auto r = renderFrame(frame);
            // Whatever frames survive are drawn whole; the rest show nothing.
            const RenderTest::Px px = at(r, 3, 3);
            EXPECT_TRUE(px[3] == 0.0f || std::fabs(px[3] - 1.0f) < 1e-3f) << frame;
            renderAudio(frame);
        }
        scene().detachObject(*object);
        scene().updateLayers();
    }

    const Placed p = dropMovie(path);
    Effect::EffectBase::NotifyParam chosen;
    chosen.code = 1;
    chosen.item = &item<Effect::EffectItemFile>(*p.movie, L"ファイル");
    TestSupport::writeFile(dir.file("broken.avi"), bytes.substr(0, 12));
    item<Effect::EffectItemFile>(*p.movie, L"ファイル").path = dir.wfile(L"broken.avi");
    EXPECT_FALSE(notify(p, chosen));
    EXPECT_TRUE(item<Effect::EffectItemFile>(*p.movie, L"ファイル").path.empty());
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"このファイルには対応していません"});
    EXPECT_EQ(at(renderFrame(0), 3, 3)[3], 0.0f);
}

}  // namespace
