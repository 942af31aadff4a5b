// The first export end to end: a project of the built-in sources and outputs
// rendered for 30 frames, written by the AVI writer as RGB24 and decoded
// with libavcodec, its pixels against the ones computed here.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemComboFile.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectItemText.h"
#include "effect/MovementDirectory.h"
#include "media/ConstantBuffer.h"
#include "media/Direct2DService.h"
#include "media/TextDraw.h"
#include "objects/Outputs.h"
#include "objects/Sources.h"
#include "objects/TextSource.h"
#include "output/AviFileSave.h"
#include "plugin/InputService.h"
#include "render/CacheService.h"
#include "tests/media/resource/Half.h"
#include "tests/objects/TextFonts.h"
#include "tests/output/OutputFixture.h"
#include "tests/support/TestImages.h"

namespace {

template <class Item>
Item& item(Effect::EffectBase& effect, const wchar_t* name)
{
    return *dynamic_cast<Item*>(dynamic_cast<Effect::BuiltinEffect&>(effect).findItem(name));
}

struct Decoded {
    std::string error;
    int width = 0, height = 0;
    AVRational rate{0, 1};
    std::vector<std::vector<uint8_t>> frames;  // RGB rows, top first
};

Decoded decode(const std::string& path)
{
    Decoded out;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        out.error = "open";
        return out;
    }
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        out.error = "no video";
        avformat_close_input(&format);
        return out;
    }
    AVStream* stream = format->streams[index];
    out.rate = stream->avg_frame_rate.num ? stream->avg_frame_rate : stream->r_frame_rate;
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, stream->codecpar);
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const auto take = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            out.width = frame->width;
            out.height = frame->height;
            std::vector<uint8_t> rgb;
            for (int y = 0; y < frame->height; ++y) {
                const uint8_t* row = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
                for (int x = 0; x < frame->width; ++x) {
                    // BGR24 as the writer stores it.
                    rgb.push_back(row[x * 3 + 2]);
                    rgb.push_back(row[x * 3 + 1]);
                    rgb.push_back(row[x * 3]);
                }
            }
            out.frames.push_back(std::move(rgb));
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(decoder, packet) == 0) take();
        av_packet_unref(packet);
    }
    avcodec_send_packet(decoder, nullptr);
    take();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return out;
}

// The 2D service (with the test fonts) before the GPU service, which draws
// figures and text through it.
class FirstExport : public TextTest::Fonts, public OutputTest::OutputFixture {
protected:
    FirstExport()
    {
        mainSettings.loadMemory("[Input.WIC image file reader]\next=png\n");
        input = &System::acquireInstance<Plugin::InputService>(mainSettings);
        caches = std::make_unique<Cache::CacheService>(mainSettings, input);
        caches->attach(render->video, *edit);
    }
    ~FirstExport() override
    {
        caches->detach();
        caches.reset();
        System::releaseInstance<Plugin::InputService>();
    }
    Plugin::AviFileSave& avi() { return static_cast<Plugin::AviFileSave&>(*service->plugins[0]); }

    Plugin::InputService* input = nullptr;
    std::unique_ptr<Cache::CacheService> caches;
};

TEST_F(FirstExport, BackgroundFigureAMovingImageOnAddAndATextExportFrameByFrame)
{
    scene().width = 32;
    scene().height = 16;
    scene().videoRate = 30;
    scene().videoScale = 1;
    // The background figure in one colour.
    auto background = std::make_shared<Effect::FigureLoadEffect>();
    item<Effect::EffectItemComboFile>(*background, L"図形の種類").index = 0;
    auto& colour = item<Effect::EffectItemColor>(*background, L"色");
    colour.fromString("203080");
    place(0, 0, 29, {background, std::make_shared<Effect::VideoOutputEffect>()});

    // A 4 x 2 picture added over it, moving one pixel a frame from X = -10.
    Fixtures::Picture p;
    p.width = 4;
    p.height = 2;
    for (uint32_t i = 0; i < 8; ++i)
        for (uint8_t c : {uint8_t(10 * i), uint8_t(100 - 10 * i), uint8_t(20 + 5 * i), uint8_t(255)})
            p.rgba.push_back(c);
    const std::wstring png = dir.wfile(L"moving.png");
    TestSupport::writeFile(dir.file("moving.png"), Fixtures::png(p, Fixtures::PngForm::Rgba8));
    auto image = std::make_shared<Effect::ImageLoadEffect>();
    item<Effect::EffectItemFile>(*image, L"ファイル").path = png;
    auto output = std::make_shared<Effect::VideoOutputEffect>();
    auto& x = item<Effect::EffectItemNumber>(*output, L"X");
    x.setMovement(*Effect::MovementDirectory::linearSpeed());
    x.resizeValues(2);
    x.setValue(-10, 0);
    x.setValue(19, 1);
    dynamic_cast<Effect::EffectItemSelect&>(*dynamic_cast<Effect::BuiltinEffect&>(*output).findItem(L"合成モード"))
        .value = 1;
    place(1, 0, 29, {image, output});

    // A text above, its top left moving one pixel a frame from (-4, 2), in and out of the frame's edges.
    auto text = std::make_shared<Effect::TextInputEffect>();
    auto& font = *dynamic_cast<Effect::EffectItemFontSelect*>(text->findItem(L"フォント"));
    font.value = font.list->getValue(L"Toriva Colr Test");
    dynamic_cast<Effect::EffectItemText&>(*text->findItem(L"テキスト")).text = L"B";
    dynamic_cast<Effect::EffectItemNumber&>(*text->findItem(L"サイズ")).setValue(10, 0);
    text->findItem(L"文字色")->fromString("ffc828");
    auto textOutput = std::make_shared<Effect::VideoOutputEffect>();
    auto& textX = item<Effect::EffectItemNumber>(*textOutput, L"X");
    textX.setMovement(*Effect::MovementDirectory::linearSpeed());
    textX.resizeValues(2);
    textX.setValue(-20, 0);
    textX.setValue(9, 1);
    item<Effect::EffectItemNumber>(*textOutput, L"Y").setValue(-6, 0);
    place(2, 0, 29, {text, textOutput});
    // The text drawer's own picture of it, premultiplied.
    auto drawing = text->makeDrawing(L"B", nullptr);
    drawing->draw->drawText(nullptr);
    const int textWidth = drawing->draw->pictureWidth(), textHeight = drawing->draw->pictureHeight();
    std::vector<uint16_t> textPixels(static_cast<size_t>(textWidth) * textHeight * 4);
    {
        std::unique_ptr<Media::ResourceBuffer> picture;
        {
            Platform::Gpu::GpuLock lock;
            picture = std::make_unique<Media::ResourceBuffer>(textWidth, textHeight);
        }
        drawing->draw->drawToBuffer(*picture);
        Platform::Gpu::GpuLock lock;
        Media::CpuAccessBuffer::readBack(picture->texture, textPixels.data(), static_cast<uint32_t>(textWidth) * 8);
    }
    const auto textAt = [&](int u, int v, int c) {
        if (u < 0 || v < 0 || u >= textWidth || v >= textHeight) return 0.0f;
        return Half::toFloat(textPixels[(static_cast<size_t>(v) * textWidth + u) * 4 + c]);
    };

    avi().videoType = L"RGB24bit";
    exportTo(0, dir.wfile(L"first.avi"));
    ASSERT_TRUE(errors.empty()) << errors.front();
    const Decoded d = decode(dir.file("first.avi"));
    ASSERT_TRUE(d.error.empty()) << d.error;
    EXPECT_EQ(d.frames.size(), 30u);
    EXPECT_EQ(d.rate.num * 1, d.rate.den * 30) << d.rate.num << "/" << d.rate.den;
    ASSERT_EQ(d.width, 32);
    ASSERT_EQ(d.height, 16);
    const uint8_t bg[3] = {0x20, 0x30, 0x80};
    for (size_t f = 0; f < d.frames.size(); ++f) {
        // The picture's left edge: frame centre 16, minus half its width, plus X.
        const int left = 16 - 2 + (-10 + static_cast<int>(f));
        int wrong = 0, inked = 0;
        for (int yy = 0; yy < 16; ++yy)
            for (int xx = 0; xx < 32; ++xx) {
                const uint8_t* got = &d.frames[f][(static_cast<size_t>(yy) * 32 + xx) * 3];
                int expected[3] = {bg[0], bg[1], bg[2]};
                const int u = xx - left, v = yy - 7;
                if (u >= 0 && u < 4 && v >= 0 && v < 2)
                    for (int c = 0; c < 3; ++c) expected[c] += p.pixel(u, v)[c];
                // The text over both, premultiplied.
                const int tu = xx - (-4 + static_cast<int>(f)), tv = yy - 2;
                const float ta = textAt(tu, tv, 3);
                inked += ta > 0.5f;
                for (int c = 0; c < 3; ++c) {
                    const float below = static_cast<float>(std::min(expected[c], 255));
                    expected[c] = static_cast<int>(std::lround(textAt(tu, tv, c) * 255 + below * (1 - ta)));
                }
                for (int c = 0; c < 3; ++c) wrong += std::abs(got[c] - expected[c]) > 1;
            }
        EXPECT_EQ(wrong, 0) << "frame " << f;
        // At least five columns of the test font's 8 x 8 square are in the frame at every step.
        EXPECT_GE(inked, 5 * 8) << "frame " << f;
    }
}

}  // namespace
