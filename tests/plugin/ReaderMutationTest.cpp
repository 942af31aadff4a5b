// Damaged and hostile files: a seeded table of mutations of small valid files
// must give a failed open or a clear read error, never a crash, a hang or a
// huge allocation.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <cstring>
#include <random>

#include "core/Singleton.h"
#include "platform/codec/VideoCodec.h"
#include "plugin/AviFileReader.h"
#include "plugin/ScratchBuffers.h"
#include "plugin/WaveFileReader.h"
#include "tests/plugin/AviFixtures.h"
#include "tests/support/TestSupport.h"
#include "tests/support/codec/CodecFixtures.h"

using namespace AviFixtures;

namespace {

constexpr uint32_t crashingCodec = TORIVA_FOURCC('T', 'C', 'R', 'S');

// Decodes its first frame, then divides by zero.
class CrashingCodec : public Platform::Codec::VideoCodec {
public:
    int32_t decompressQuery(const void*, size_t, const Platform::Codec::PictureFormat*) override { return 0; }
    int32_t decompressBegin(const void*, size_t, const Platform::Codec::PictureFormat&) override { return 0; }
    int32_t decompress(const Platform::Codec::DecompressFrame& f) override
    {
        static volatile int zero = 0;
        static volatile int seven = 7;
        if (calls_++ > 0) return seven / zero;
        std::memset(f.output, 0x55, f.outputSize);
        return 0;
    }
    int32_t decompressEnd() override { return 0; }
    int32_t decompressExBegin(const void*, size_t, const Platform::Codec::PictureFormat&) override { return 0; }
    int32_t decompressEx(const Platform::Codec::DecompressFrame&) override { return 0; }
    int32_t decompressExEnd() override { return 0; }

private:
    int calls_ = 0;
};

const bool crashingRegistered = [] {
    Platform::Codec::registerVideoDriver(
        [](uint32_t, uint32_t handler) -> std::unique_ptr<Platform::Codec::VideoCodec> {
            if (handler != crashingCodec) return nullptr;
            return std::make_unique<CrashingCodec>();
        });
    return true;
}();

std::string readBack(const std::string& path)
{
    return TestSupport::readFile(path);
}

class ReaderMutationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(crashingRegistered);
        System::acquireInstance<Plugin::ScratchBuffers>();
    }
    void TearDown() override { System::releaseInstance<Plugin::ScratchBuffers>(); }

    // Opens and reads what the file claims; counts the files that opened.
    void exercise(const std::string& bytes, bool avi)
    {
        TestSupport::writeFile(dir.file("m"), bytes);
        std::shared_ptr<Plugin::InputFile> file =
            avi ? aviReader.open(dir.wfile(L"m"), 0) : waveReader.open(dir.wfile(L"m"), 0);
        if (!file) return;
        ++opened;
        const int frames[] = {0, 1, file->frameCount - 1, -1, file->frameCount};
        for (int f : frames) {
            try {
                if (file->hasVideo()) {
                    auto image = file->readVideo(f);
                    ASSERT_TRUE(image);
                    ASSERT_EQ(image->width, static_cast<uint32_t>(file->width));
                }
            } catch (const std::exception&) {
                ++readErrors;
            }
        }
        const int64_t lastBlock = file->samplingRate > 0 ? file->audioSampleCount / file->samplingRate : 0;
        for (int64_t b : {int64_t{0}, int64_t{1}, lastBlock, int64_t{-1}, int64_t{INT32_MAX}}) {
            try {
                if (file->hasAudio()) {
                    auto block = file->readAudio(static_cast<int32_t>(std::min<int64_t>(b, INT32_MAX)));
                    ASSERT_TRUE(block);
                    ASSERT_EQ(block->samples, file->samplingRate);
                }
            } catch (const std::exception&) {
                ++readErrors;
            }
        }
    }

    void mutateAll(const std::string& original, bool avi, size_t prefixStep)
    {
        SCOPED_TRACE(avi ? "AVI" : "WAVE");
        // Every prefix.
        for (size_t n = 0; n < original.size(); n += prefixStep) exercise(original.substr(0, n), avi);
        // Every 32-bit field at 4-byte steps set to values that break arithmetic.
        for (size_t at = 0; at + 4 <= original.size() && at < 4096; at += 4)
            for (uint32_t v : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFF8u, 0xFFFFFFFFu}) {
                std::string m = original;
                std::memcpy(&m[at], &v, 4);
                exercise(m, avi);
            }
        // Seeded flips of random bytes.
        std::mt19937 random(31);
        for (int round = 0; round < 300; ++round) {
            std::string m = original;
            const int flips = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < flips; ++i) m[random() % m.size()] ^= static_cast<char>(1 + random() % 255);
            exercise(m, avi);
        }
    }

    Plugin::AviFileReader aviReader;
    Plugin::WaveFileReader waveReader;
    TestSupport::TempDir dir;
    int opened = 0;
    int readErrors = 0;
};

int64_t peakMemoryMegabytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

}  // namespace

TEST_F(ReaderMutationTest, DamagedAviFilesFailCleanly)
{
    TestSupport::LogCapture quiet;
    for (Index index : {Index::Idx1Relative, Index::None, Index::OpenDml}) {
        Avi avi;
        VideoStream v;
        v.format = CodecFixtures::bitmapHeader(3, 2, 24, 0);
        for (int k = 0; k < 3; ++k) v.frames.push_back({std::string(16, static_cast<char>(k)), true});
        avi.video.push_back(v);
        AudioStream a;
        a.format = pcmFormat(1, 1, 100, 16);
        a.blockAlign = 2;
        a.sampleSize = 2;
        a.rate = 100;
        a.scale = 1;
        a.chunks = {std::string(60, 'a'), std::string(90, 'b')};
        avi.audio.push_back(a);
        avi.index = index;
        avi.segmentBytes = 100;
        writeAvi(dir.file("base.avi"), avi);
        mutateAll(readBack(dir.file("base.avi")), true, 1);
    }
    EXPECT_GT(opened, 100);
    EXPECT_LT(peakMemoryMegabytes(), 1024);
}

TEST_F(ReaderMutationTest, DamagedCompressedAviFilesFailCleanly)
{
    TestSupport::LogCapture quiet;
    const auto video = CodecFixtures::encodeVideo(CodecFixtures::Video::Mjpeg, 16, 16, 2, 12);
    const auto sound =
        CodecFixtures::encodeAudio(CodecFixtures::Audio::ImaAdpcm, 8000, 1, CodecFixtures::tone(8000, 1, 4000));
    Avi avi;
    VideoStream v;
    v.handler = video.fourcc;
    v.format = CodecFixtures::bitmapHeader(16, 16, 24, video.fourcc);
    for (const auto& p : video.packets) v.frames.push_back({p.bytes, p.key});
    avi.video.push_back(v);
    AudioStream a;
    a.format = CodecFixtures::waveFormat(sound, 8000, 1);
    a.blockAlign = sound.blockAlign;
    a.sampleSize = sound.blockAlign;
    a.rate = sound.bytesPerSecond;
    a.scale = 1;
    for (const auto& p : sound.packets) a.chunks.push_back(p.bytes);
    avi.audio.push_back(a);
    writeAvi(dir.file("base.avi"), avi);
    mutateAll(readBack(dir.file("base.avi")), true, 13);
    EXPECT_GT(opened, 50);
    EXPECT_LT(peakMemoryMegabytes(), 1024);
}

TEST_F(ReaderMutationTest, DamagedWaveFilesFailCleanly)
{
    TestSupport::LogCapture quiet;
    mutateAll(wave(pcmFormat(1, 2, 50, 16), std::string(400, 'p')), false, 1);
    const auto sound =
        CodecFixtures::encodeAudio(CodecFixtures::Audio::MsAdpcm, 8000, 2, CodecFixtures::tone(8000, 2, 3000));
    std::string data;
    for (const auto& p : sound.packets) data += p.bytes;
    mutateAll(wave(CodecFixtures::waveFormat(sound, 8000, 2), data), false, 7);
    EXPECT_GT(opened, 100);
    EXPECT_LT(peakMemoryMegabytes(), 1024);
}

TEST_F(ReaderMutationTest, AFaultInsideADecoderIsTheGuardsReportAndTheFileGoesOn)
{
    TestSupport::LogCapture log;
    Avi avi;
    VideoStream v;
    v.handler = crashingCodec;
    v.format = CodecFixtures::bitmapHeader(4, 2, 24, crashingCodec);
    for (int k = 0; k < 3; ++k) v.frames.push_back({"frame", true});
    avi.video.push_back(v);
    writeAvi(dir.file("c.avi"), avi);
    auto file = aviReader.open(dir.wfile(L"c.avi"), 0);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->readVideo(0));
    try {
        file->readVideo(1);
        FAIL() << "no report";
    } catch (const std::exception& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("ICSendMessage() structured exception"), std::string::npos) << text;
        EXPECT_NE(text.find("0xC0000094"), std::string::npos) << text;
    }
    // The codec is never called again; the file still answers with its last picture.
    auto image = file->readVideo(2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->row(0)[0], 0x55);
}
