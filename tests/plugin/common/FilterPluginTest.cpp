// Filter plug-ins as effects: tables refused or taken, items built from the
// records and written back before each call, pictures and sound through the
// exchange functions, and video and audio calls side by side.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "core/ErrorDialog.h"
#include "core/SettingService.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "media/AudioBuffer.h"
#include "plugin/common/FilterPluginEffect.h"
#include "plugin/common/FilterPluginService.h"
#include "tests/filters/FilterFixture.h"

namespace {

using FilterTest::Picture;
using FilterTest::Px;

const std::string fixture = std::string(TORIVA_FIXTURE_PLUGIN_DIR) + "/SampleFilterPlugin.tvf2";

template <class T>
T& symbol(const char* name)
{
    void* handle = ::dlopen(fixture.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(handle, nullptr);
    T* found = handle ? static_cast<T*>(::dlsym(handle, name)) : nullptr;
    if (handle) ::dlclose(handle);
    return *found;
}

FILTER_ITEM_TRACK trackRecord = {u"track", u"V", 0.0, -1000.0, 1000.0, 0.1};
void* trackItems[] = {&trackRecord, nullptr};
// Numbers no unit can be made of: a step of 0, a range upside down, no default.
FILTER_ITEM_TRACK brokenRecord = {u"track", u"B", std::nan(""), 50.0, -50.0, 0.0};
void* brokenItems[] = {&brokenRecord, nullptr};
// Records a plug-in made read-only, and a record pointer to nothing.
const FILTER_ITEM_TRACK readOnlyRecord = {u"track", u"R", 1.0, 0.0, 10.0, 1.0};
void* readOnlyItems[] = {const_cast<FILTER_ITEM_TRACK*>(&readOnlyRecord), nullptr};
void* faultingItems[] = {reinterpret_cast<void*>(uintptr_t{16}), nullptr};
FILTER_ITEM_CHECK oddRecord = {u"Check", u"wrong case", false};
void* oddItems[] = {&oddRecord, nullptr};

bool returnsTrue(FILTER_PROC_VIDEO*)
{
    return true;
}

// Channel 1 alone, in a source call.
bool rightOnly(FILTER_PROC_AUDIO* a)
{
    std::vector<float> samples(static_cast<size_t>(a->object->sample_num), 0.25f);
    a->set_sample_data(samples.data(), 1);
    return true;
}

class FilterPluginTest : public FilterTest::FilterFixture {
protected:
    FilterPluginTest()
    {
        System::ErrorDialog::setErrorHandler([this](const std::wstring& text) { errors.push_back(text); });
        filters = std::make_unique<Plugin::FilterPluginService>();
    }
    ~FilterPluginTest() override
    {
        // The fixture's hooks go with its library, which the service unloads.
        {
            Platform::Gpu::GpuLock lock;
            effects.reset();
        }
        filters.reset();
        System::ErrorDialog::setErrorHandler({});
    }
    std::shared_ptr<Plugin::FilterPluginEffect> sample()
    {
        filters->registerPlugin(System::String::utf8ToWide(fixture));
        return std::make_shared<Plugin::FilterPluginEffect>(*filters->plugins.back());
    }

    std::unique_ptr<Plugin::FilterPluginService> filters;
    std::vector<std::wstring> errors;
};

TEST_F(FilterPluginTest, TablesAreTakenByTheirFlagsAndBecomeEffectsOnce)
{
    const struct {
        int32_t flag;
        const char16_t* name;
        const char16_t* label;
        void** items;
        bool taken;
        uint8_t kind, media;
    } cases[] = {
        {4, u"Source bit alone", nullptr, nullptr, false, 0, 0},
        {5, u"Video source", nullptr, nullptr, true, 1, 1},
        {3, u"Both", u"My tools", trackItems, true, 3, 3},
        {2, u"Labelled", u"My tools", nullptr, true, 3, 2},
        {3, u"Both", nullptr, nullptr, true, 3, 3},  // a duplicate name: refused as an effect
        {2, u"Odd item", nullptr, oddItems, true, 3, 2},
    };
    for (const auto& c : cases) {
        const FILTER_PLUGIN_TABLE table{c.flag, c.name, c.label, u"info", c.items, nullptr, nullptr};
        const size_t before = filters->plugins.size();
        filters->registerPlugin(&table);
        ASSERT_EQ(filters->plugins.size(), before + (c.taken ? 1 : 0)) << c.flag;
        if (!c.taken) continue;
        EXPECT_EQ(filters->plugins.back()->kind, c.kind);
        EXPECT_EQ(filters->plugins.back()->media, c.media);
        EXPECT_EQ(filters->plugins.back()->library, nullptr);
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind(L"Failed to register filter plugin.\n\ninvalid filter plugin flag", 0), 0u) << errors[0];

    // The user's menu settings keep their category.
    Setting::SettingService::mainSettingsFile().loadMemory("[Effect.Both]\r\nlabel=Stored\r\n");
    Effect::EffectService& registry = startEffects({});
    EXPECT_EQ(registry.findEffect(L"Video source").label, L"カスタムオブジェクト");
    EXPECT_EQ(registry.findEffect(L"Both").label, L"Stored");
    EXPECT_EQ(registry.findEffect(L"Labelled").label, L"My tools");
    EXPECT_NE(registry.createEffect(L"Both"), nullptr);
    EXPECT_EQ(registry.createEffect(L"Odd item"), nullptr);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], L"Failed to register effect. [Both]\n\nDuplicate effects with the same key exist.");
    EXPECT_EQ(boxes[1].rfind(L"Failed to register effect. [Plugin::FilterPluginEffect]\n\ninvalid item type", 0), 0u)
        << boxes[1];
}

TEST_F(FilterPluginTest, RecordsBecomeItemsAndTheirValuesGoBackBeforeEachCall)
{
    startEffects({});  // number items move by the registry's movements
    auto effect = sample();
    ASSERT_EQ(effect->items.size(), 6u);
    auto& amount = dynamic_cast<Effect::EffectItemNumber&>(*effect->items[0]);
    EXPECT_EQ(amount.toString(), "10.0");
    auto& tint = dynamic_cast<Effect::EffectItemColor&>(*effect->items[2]);
    EXPECT_EQ(tint.red, 0x10);
    EXPECT_EQ(tint.green, 0x20);
    EXPECT_EQ(tint.blue, 0x30);
    // A second select of the same name shows the first one's choices.
    auto& mode = dynamic_cast<Effect::EffectItemSelect&>(*effect->items[3]);
    auto& again = dynamic_cast<Effect::EffectItemSelect&>(*effect->items[4]);
    EXPECT_EQ(mode.toString(), "Double");
    EXPECT_EQ(again.list, mode.list);
    EXPECT_EQ(again.toString(), "Plain");
    EXPECT_TRUE(effect->isDropFileSupported(L"/notes/a.TXT"));
    EXPECT_FALSE(effect->isDropFileSupported(L"/notes/a.png"));
    Effect::EffectBase::NotifyParam drop;
    drop.code = 2;
    drop.path = L"/notes/a.txt";
    EXPECT_TRUE(effect->command(drop));

    amount.fromString("0.1");
    tint.fromString("405060");
    mode.fromString("Plain");
    effect->updateTableItems(context);
    // Through single precision: the float nearest 0.1, not the double.
    EXPECT_EQ(symbol<FILTER_ITEM_TRACK>("sample_amount").value, static_cast<double>(0.1f));
    EXPECT_NE(symbol<FILTER_ITEM_TRACK>("sample_amount").value, 0.1);
    EXPECT_EQ(symbol<FILTER_ITEM_COLOR>("sample_tint").value, 0x405060);
    EXPECT_EQ(symbol<FILTER_ITEM_SELECT>("sample_mode").value, 1);
    EXPECT_EQ(std::u16string(symbol<FILTER_ITEM_FILE>("sample_file").value), u"/notes/a.txt");
    EXPECT_EQ(effect->hasAudio(0), 1);  // video and sound: its sound may be separated

    const FILTER_PLUGIN_TABLE broken{1, u"Broken numbers", nullptr, u"info", brokenItems, nullptr, nullptr};
    filters->registerPlugin(&broken);
    Plugin::FilterPluginEffect numbers(*filters->plugins.back());
    auto& b = dynamic_cast<Effect::EffectItemNumber&>(*numbers.items[0]);
    EXPECT_EQ(b.scale, 1);
    EXPECT_EQ(b.minimum, -50);
    EXPECT_EQ(b.maximum, 50);
    EXPECT_EQ(b.toString(), "0");
}

// The picture the tests give the plug-in: straight colours at half alpha,
// one pixel fully transparent.
Picture halfAlphaPicture()
{
    Picture p(2, 1);
    p.at(0, 0) = {{0.1f, 0.2f, 0.3f, 0.5f}};
    p.at(1, 0) = {{0, 0, 0, 0}};
    return p;
}

TEST_F(FilterPluginTest, PicturesCrossAsStraightRowsAndComeBackPremultiplied)
{
    startEffects({});
    auto effect = sample();
    auto out = effect->filterVideo(context, upload(halfAlphaPicture()));
    ASSERT_NE(out, nullptr);
    const Picture got = download(*out);
    const float tolerance = 3.0f / 255;
    const float want[4] = {0.4f, 0.3f, 0.2f, 0.5f};  // inverted straight, multiplied again
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got.at(0, 0)[c], want[c], tolerance) << c;
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got.at(1, 0)[c], 0.0f, tolerance) << c;

    static std::vector<uint8_t> seen;
    static int32_t widthAfter = 0;
    auto& hook = symbol<bool (*)(FILTER_PROC_VIDEO*)>("sample_video_hook");
    hook = [](FILTER_PROC_VIDEO* v) {
        seen.assign(static_cast<size_t>(v->object->width) * v->object->height * 4, 0xee);
        v->get_image_data(seen.data());
        const uint8_t three[12] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
        v->set_image_data(three, 3, 1);
        widthAfter = v->object->width;
        return true;
    };
    out = effect->filterVideo(context, upload(halfAlphaPicture()));
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_NEAR(seen[0], 51, 1);
    EXPECT_NEAR(seen[3], 128, 1);
    EXPECT_EQ(std::vector<uint8_t>(seen.begin() + 4, seen.end()), std::vector<uint8_t>(4, 0));
    EXPECT_EQ(widthAfter, 3);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->width, 3u);
    EXPECT_NEAR(download(*out).at(2, 0)[2], 1.0f, tolerance);

    hook = [](FILTER_PROC_VIDEO*) { return false; };
    EXPECT_EQ(effect->filterVideo(context, upload(halfAlphaPicture())), nullptr);

    // A source that says yes without a picture makes none.
    const FILTER_PLUGIN_TABLE source{5, u"Empty source", nullptr, u"info", nullptr, returnsTrue, nullptr};
    filters->registerPlugin(&source);
    Plugin::FilterPluginEffect empty(*filters->plugins.back());
    EXPECT_EQ(empty.inputVideo(context), nullptr);
}

TEST_F(FilterPluginTest, AFaultInTheCallIsTheGuardsReportAndTheNextCallRuns)
{
    startEffects({});
    auto effect = sample();
    auto& hook = symbol<bool (*)(FILTER_PROC_VIDEO*)>("sample_video_hook");
    hook = [](FILTER_PROC_VIDEO*) -> bool { return *static_cast<volatile int*>(nullptr) == 1; };
    try {
        effect->filterVideo(context, upload(halfAlphaPicture()));
        ADD_FAILURE() << "no report";
    } catch (const std::exception& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.rfind("table.func_proc_video() structured exception", 0), 0u) << text;
        EXPECT_NE(text.find("Plugin::FilterPluginEffect::filterVideo()\n\n[Plugin]\nsample filter 1.0"),
                  std::string::npos)
            << text;
    }
    hook = nullptr;
    EXPECT_NE(effect->filterVideo(context, upload(halfAlphaPicture())), nullptr);
}

TEST_F(FilterPluginTest, RecordsThatFaultAreThePluginsReportedFailure)
{
    startEffects({});
    const auto expectReport = [](const std::function<void()>& f, const char* place) {
        try {
            f();
            ADD_FAILURE() << "no report from " << place;
        } catch (const std::exception& e) {
            const std::string text = e.what();
            EXPECT_EQ(text.rfind("table.items() structured exception", 0), 0u) << text;
            EXPECT_NE(text.find(place), std::string::npos) << text;
        }
    };
    const FILTER_PLUGIN_TABLE faulting{1, u"Faulting records", nullptr, u"info", faultingItems, returnsTrue, nullptr};
    filters->registerPlugin(&faulting);
    Plugin::FilterPlugin& bad = *filters->plugins.back();
    expectReport([&] { Plugin::FilterPluginEffect effect(bad); }, "Plugin::FilterPluginEffect::FilterPluginEffect");
    const FILTER_PLUGIN_TABLE readOnly{1, u"Read-only records", nullptr, u"info", readOnlyItems, returnsTrue, nullptr};
    filters->registerPlugin(&readOnly);
    Plugin::FilterPluginEffect effect(*filters->plugins.back());
    expectReport([&] { effect.filterVideo(context, nullptr); }, "Plugin::FilterPluginEffect::updateTableItems");
}

TEST_F(FilterPluginTest, SamplesCrossOneChannelAtATime)
{
    startEffects({});  // number items move by the registry's movements
    auto effect = sample();
    Render::AudioObjectContext ctx;
    ctx.range.sampleCount = 4;
    auto mono = std::make_unique<Media::AudioBlockBuffer>();
    mono->allocate(4, 1);
    for (int i = 0; i < 4; ++i) mono->getChannel(0)[i] = static_cast<float>(i + 1);
    static std::vector<float> seen;
    auto& hook = symbol<bool (*)(FILTER_PROC_AUDIO*)>("sample_audio_hook");
    hook = [](FILTER_PROC_AUDIO* a) {
        EXPECT_EQ(a->object->channel_num, 1);
        seen.assign(static_cast<size_t>(a->object->sample_num), 0);
        a->get_sample_data(seen.data(), 1);  // the only channel
        return true;
    };
    auto out = effect->filterAudio(ctx, std::move(mono));
    EXPECT_EQ(seen, (std::vector<float>{1, 2, 3, 4}));
    ASSERT_NE(out, nullptr);

    hook = nullptr;  // halves channel 0
    out = effect->filterAudio(ctx, std::move(out));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->getChannel(0)[3], 2.0f);

    const FILTER_PLUGIN_TABLE source{6, u"Right source", nullptr, u"info", nullptr, nullptr, rightOnly};
    filters->registerPlugin(&source);
    Plugin::FilterPluginEffect right(*filters->plugins.back());
    out = right.inputAudio(ctx);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->channels, 2);
    EXPECT_EQ(out->samples, 4);
    EXPECT_EQ(out->getChannel(0)[0], 0.0f);
    EXPECT_EQ(out->getChannel(1)[3], 0.25f);
}

// Video and audio calls of one plug-in at once: each sees the values
// written for it for the whole call.
std::atomic<int> mismatches{0};
bool holdVideo(FILTER_PROC_VIDEO*)
{
    const double v = trackRecord.value;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (trackRecord.value != v || v != 1.0) ++mismatches;
    return false;
}
bool holdAudio(FILTER_PROC_AUDIO*)
{
    const double v = trackRecord.value;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (trackRecord.value != v || v != 2.0) ++mismatches;
    return false;
}

TEST_F(FilterPluginTest, VideoAndAudioCallsEachSeeTheirOwnValues)
{
    startEffects({});  // number items move by the registry's movements
    const FILTER_PLUGIN_TABLE table{3, u"Shared records", nullptr, u"info", trackItems, holdVideo, holdAudio};
    filters->registerPlugin(&table);
    Plugin::FilterPluginEffect forVideo(*filters->plugins.back());
    Plugin::FilterPluginEffect forAudio(*filters->plugins.back());
    forVideo.items[0]->fromString("1");
    forAudio.items[0]->fromString("2");
    std::thread audio([&] {
        Render::AudioObjectContext ctx;
        for (int i = 0; i < 100; ++i) forAudio.filterAudio(ctx, nullptr);
    });
    Render::ObjectContext ctx;
    for (int i = 0; i < 100; ++i) forVideo.filterVideo(ctx, nullptr);
    audio.join();
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
