// Files of our own AVI writer read back through the AVI reader: the legacy
// index of one segment and, with the segment limit lowered, the OpenDML
// super and standard indexes of several.
#include <gtest/gtest.h>

#include <cmath>

#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "media/ImageBuffer.h"
#include "media/PixelFormat.h"
#include "output/AviWriter.h"
#include "plugin/AviFileReader.h"
#include "plugin/ScratchBuffers.h"
#include "tests/support/TestSupport.h"

using Plugin::AviWriter;

namespace {

constexpr int width = 16;
constexpr int height = 8;
constexpr int frames = 40;

struct LimitScope {
    explicit LimitScope(uint64_t limit) { AviWriter::segmentLimit = limit; }
    ~LimitScope() { AviWriter::segmentLimit = AviWriter::defaultSegmentLimit; }
};

int64_t firstSample(int64_t frame)
{
    return std::llround(48000.0 * frame / 30);
}

// Frame k's rows and the stream's samples both count up, so any misplaced byte shows.
std::vector<uint8_t> frameBytes(const BITMAPINFOHEADER& h, int k)
{
    std::vector<uint8_t> bytes(h.biSizeImage);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(k * 7 + i);
    return bytes;
}

int16_t sampleValue(int64_t sample, int channel)
{
    return static_cast<int16_t>(sample * 2 + channel);
}

}  // namespace

TEST(AviRoundTrip, OurWriterFilesReadBackFrameForFrameAndSampleForSample)
{
    System::acquireInstance<Plugin::ScratchBuffers>();
    TestSupport::TempDir dir;
    for (uint64_t limit : {AviWriter::defaultSegmentLimit, uint64_t{12 * 1024}}) {
        SCOPED_TRACE(limit);
        LimitScope scope(limit);
        AviWriter::Format f;
        Media::ImageBuffer::getBitmapInfoHeader(f.video, Media::PixelFormat::B8G8R8X8_UNORM, width, height);
        f.rate = 30;
        f.scale = 1;
        f.audioRate = 48000;
        const std::string path = dir.file("out.avi");
        int32_t segments = 0;
        {
            AviWriter writer(System::String::utf8ToWide(path), f);
            for (int k = 0; k < frames; ++k) {
                const auto video = frameBytes(f.video, k);
                writer.writeVideo(video.data(), static_cast<uint32_t>(video.size()));
                std::vector<int16_t> audio;
                for (int64_t s = firstSample(k); s < firstSample(k + 1); ++s)
                    for (int c = 0; c < 2; ++c) audio.push_back(sampleValue(s, c));
                writer.writeAudio(audio.data(), static_cast<uint32_t>(audio.size() * 2),
                                  static_cast<uint32_t>(audio.size() / 2));
                writer.endFrame();
            }
            writer.finish();
            segments = writer.segmentCount();
        }
        EXPECT_EQ(segments > 1, limit != AviWriter::defaultSegmentLimit);

        Plugin::AviFileReader reader;
        auto file = std::static_pointer_cast<Plugin::AviFileInput>(reader.open(System::String::utf8ToWide(path), 0));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->flags, 3);
        EXPECT_EQ(file->frameCount, frames);
        EXPECT_EQ(file->audioSampleCount, firstSample(frames));
        for (int k : {0, 17, frames - 1, 5}) {
            auto image = file->readVideo(k);
            const auto bytes = frameBytes(f.video, k);
            const uint32_t stride = f.video.biSizeImage / height;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(image->row(y)[x * 4 + c], bytes[(height - 1 - y) * stride + x * 3 + c])
                            << "frame " << k << " pixel " << x << "," << y;
        }
        auto second = file->readAudio(0);
        ASSERT_TRUE(second);
        const int64_t written = firstSample(frames);
        for (int i = 0; i < 48000; i += 631) {
            const float expected = i < written ? sampleValue(i, 1) / 32768.0f : 0.0f;
            EXPECT_EQ(second->getChannel(1)[i], expected) << i;
        }
        // The rest of the stream, past the first segments, then silence.
        auto last = file->readAudio(1);
        EXPECT_EQ(last->getChannel(0)[0], sampleValue(48000, 0) / 32768.0f);
        EXPECT_EQ(last->getChannel(1)[written - 48001], sampleValue(written - 1, 1) / 32768.0f);
        EXPECT_EQ(last->getChannel(0)[written - 48000], 0.0f);
    }
    System::releaseInstance<Plugin::ScratchBuffers>();
}
