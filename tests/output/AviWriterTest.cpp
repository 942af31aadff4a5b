// The AVI writer's file as libavformat reads it and as its RIFF chunks lie:
// stream formats, totals, the 2048-byte alignment of every 'movi', the
// legacy index, the OpenDML layout past the segment limit, the stop at the
// hundredth segment and the previous file kept when a write fails.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <stdexcept>

#include "core/Failure.h"
#include "core/StringConvert.h"
#include "media/ImageBuffer.h"
#include "media/PixelFormat.h"
#include "output/AviFileSave.h"
#include "output/AviWriter.h"
#include "platform/os/Files.h"
#include "tests/output/AviProbe.h"
#include "tests/support/TestSupport.h"

using namespace OutputTest;
using Plugin::AviWriter;

namespace {

struct LimitScope {
    explicit LimitScope(uint64_t limit) { AviWriter::segmentLimit = limit; }
    ~LimitScope() { AviWriter::segmentLimit = AviWriter::defaultSegmentLimit; }
};

AviWriter::Format formatOf(int32_t pixelFormat, uint16_t waveTag, int32_t rate, int32_t scale)
{
    AviWriter::Format f;
    Media::ImageBuffer::getBitmapInfoHeader(f.video, pixelFormat, 16, 8);
    f.rate = rate;
    f.scale = scale;
    f.audioRate = 48000;
    f.waveFormatTag = waveTag;
    f.bitsPerSample = waveTag == 1 ? 16 : 32;
    f.channels = 2;
    return f;
}

int64_t firstSample(int64_t frame, int32_t rate, int32_t scale)
{
    return std::llround(48000.0 * frame * scale / rate);
}

// Frames of video bytes and each frame's audio block, as the job writes them.
void writeFrames(AviWriter& writer, const AviWriter::Format& f, int frames)
{
    std::vector<uint8_t> video(f.video.biSizeImage, 0x5A);
    const uint32_t align = f.bitsPerSample / 8u * f.channels;
    std::vector<uint8_t> audio(2000 * align, 0);
    for (int i = 0; i < frames; ++i) {
        writer.writeVideo(video.data(), static_cast<uint32_t>(video.size()));
        const auto n = static_cast<uint32_t>(firstSample(i + 1, f.rate, f.scale) - firstSample(i, f.rate, f.scale));
        writer.writeAudio(audio.data(), n * align, n);
        writer.endFrame();
    }
}

std::vector<const Chunk*> find(const std::vector<Chunk>& chunks, const std::string& id)
{
    std::vector<const Chunk*> out;
    for (const auto& c : chunks)
        if (c.id == id) out.push_back(&c);
    return out;
}

}  // namespace

TEST(AviWriter, EveryTypeReadsBackWithItsFormatAndTotals)
{
    struct Case {
        int32_t pixel;
        uint16_t wave;
        int32_t rate, scale;
        const char* videoCodec;
        int bits;
        const char* audioCodec;
    };
    const Case cases[] = {
        {Media::PixelFormat::B8G8R8X8_UNORM, 1, 30, 1, "rawvideo", 24, "pcm_s16le"},
        {Media::PixelFormat::B8G8R8A8_UNORM, 3, 30, 1, "rawvideo", 32, "pcm_f32le"},
        {Media::PixelFormat::YUY2, 1, 30000, 1001, "rawvideo", 16, "pcm_s16le"},
        {Media::PixelFormat::B8G8R8X8_UNORM, 3, 30000, 1001, "rawvideo", 24, "pcm_f32le"},
    };
    TestSupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pixel) + " " + std::to_string(c.wave) + " " + std::to_string(c.rate));
        const std::string path = dir.file("out.avi");
        const auto f = formatOf(c.pixel, c.wave, c.rate, c.scale);
        const int frames = 12;
        {
            AviWriter writer(System::String::utf8ToWide(path), f);
            writeFrames(writer, f, frames);
            writer.finish();
        }
        const AviProbe probe = probeWithLibav(path);
        ASSERT_TRUE(probe.opened) << probe.error;
        EXPECT_EQ(probe.video.codec, c.videoCodec);
        EXPECT_EQ(probe.video.width, 16);
        EXPECT_EQ(probe.video.height, 8);
        EXPECT_EQ(probe.video.bitsPerCodedSample, c.bits);
        EXPECT_EQ(probe.video.packets, frames);
        EXPECT_EQ(probe.audio.codec, c.audioCodec);
        EXPECT_EQ(probe.audio.sampleRate, 48000);
        EXPECT_EQ(probe.audio.channels, 2);
        EXPECT_EQ(probe.audio.samples, firstSample(frames, c.rate, c.scale));

        const std::string bytes = readBytes(path);
        const auto chunks = walkRiff(bytes);
        const auto avih = find(chunks, "avih");
        ASSERT_EQ(avih.size(), 1u);
        EXPECT_EQ(read32(bytes, avih[0]->position + 8), static_cast<uint32_t>(c.scale * 1000000.0 / c.rate));
        EXPECT_EQ(read32(bytes, avih[0]->position + 8 + 16), static_cast<uint32_t>(frames));
        // A plain AVI 1.0 file: three "JUNK" chunks in the header, no OpenDML parts.
        EXPECT_TRUE(find(chunks, "indx").empty());
        EXPECT_TRUE(find(chunks, "LIST:odml").empty());
        EXPECT_TRUE(find(chunks, "ix00").empty());
        const auto movi = find(chunks, "LIST:movi");
        ASSERT_EQ(movi.size(), 1u);
        EXPECT_EQ((movi[0]->position + 12) % 2048, 0u);
        // idx1 names every chunk at its offset from "movi", the first at 4.
        const auto idx1 = find(chunks, "idx1");
        ASSERT_EQ(idx1.size(), 1u);
        ASSERT_EQ(idx1[0]->size, 16u * 2 * frames);
        const uint64_t moviType = movi[0]->position + 8;
        std::vector<const Chunk*> media;
        for (const auto& ch : chunks)
            if (ch.id == "00db" || ch.id == "01wb") media.push_back(&ch);
        ASSERT_EQ(media.size(), static_cast<size_t>(2 * frames));
        for (size_t i = 0; i < media.size(); ++i) {
            const uint64_t e = idx1[0]->position + 8 + 16 * i;
            EXPECT_EQ(bytes.substr(e, 4), media[i]->id);
            EXPECT_EQ(read32(bytes, e + 4), 0x10u);
            EXPECT_EQ(read32(bytes, e + 8), media[i]->position - moviType);
            EXPECT_EQ(read32(bytes, e + 12), media[i]->size);
        }
        EXPECT_EQ(read32(bytes, idx1[0]->position + 16), 4u);
    }
}

TEST(AviWriter, ChunkSizesAt2997AlternateSoTheTotalMatchesTheDuration)
{
    TestSupport::TempDir dir;
    const auto f = formatOf(Media::PixelFormat::B8G8R8X8_UNORM, 1, 30000, 1001);
    {
        AviWriter writer(dir.wfile(L"a.avi"), f);
        writeFrames(writer, f, 6);
        writer.finish();
    }
    const std::string bytes = readBytes(dir.file("a.avi"));
    std::vector<uint32_t> sizes;
    for (const auto* c : find(walkRiff(bytes), "01wb")) sizes.push_back(c->size);
    EXPECT_EQ(sizes, (std::vector<uint32_t>{6408, 6404, 6408, 6404, 6408, 6408}));
    EXPECT_EQ(read32(bytes, 32), 33366u);
    const auto probe = probeWithLibav(dir.file("a.avi"));
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.audio.samples, 1602 + 1601 + 1602 + 1601 + 1602 + 1602);
}

TEST(AviWriter, PastTheSegmentLimitTheFileTakesTheOpenDmlLayout)
{
    TestSupport::TempDir dir;
    LimitScope limit(20000);
    const auto f = formatOf(Media::PixelFormat::B8G8R8X8_UNORM, 1, 30, 1);
    const int frames = 20;
    {
        AviWriter writer(dir.wfile(L"big.avi"), f);
        writeFrames(writer, f, frames);
        writer.finish();
        EXPECT_GE(writer.segmentCount(), 5);
    }
    const std::string bytes = readBytes(dir.file("big.avi"));
    const auto chunks = walkRiff(bytes);
    const auto riffs = [&] {
        std::vector<const Chunk*> r;
        for (const auto& c : chunks)
            if (c.depth == 0) r.push_back(&c);
        return r;
    }();
    ASSERT_GE(riffs.size(), 5u);
    EXPECT_EQ(riffs[0]->id, "RIFF:AVI ");
    for (size_t i = 1; i < riffs.size(); ++i) EXPECT_EQ(riffs[i]->id, "RIFF:AVIX");
    EXPECT_EQ(find(chunks, "indx").size(), 2u);
    EXPECT_EQ(find(chunks, "LIST:odml").size(), 1u);
    EXPECT_EQ(find(chunks, "idx1").size(), 1u);
    EXPECT_LT(find(chunks, "idx1")[0]->position, riffs[1]->position);
    const auto movis = find(chunks, "LIST:movi");
    ASSERT_EQ(movis.size(), riffs.size());
    for (const auto* m : movis) EXPECT_EQ((m->position + 12) % 2048, 0u);
    const auto ix00 = find(chunks, "ix00");
    const auto ix01 = find(chunks, "ix01");
    ASSERT_EQ(ix00.size(), riffs.size());
    ASSERT_EQ(ix01.size(), riffs.size());

    // The video super index points at each segment's standard index, whose
    // entries point at the data of the frames.
    const auto indx = find(chunks, "indx");
    const uint64_t super = indx[0]->position + 8;
    EXPECT_EQ(bytes.substr(super + 8, 4), "00db");
    ASSERT_EQ(read32(bytes, super + 4), ix00.size());
    uint32_t total = 0;
    for (size_t s = 0; s < ix00.size(); ++s) {
        const uint64_t entry = super + 24 + 16 * s;
        EXPECT_EQ(read64(bytes, entry), ix00[s]->position);
        const uint32_t n = read32(bytes, entry + 12);
        EXPECT_EQ(read32(bytes, entry + 8), 24 + 8 * n);
        const uint64_t ix = ix00[s]->position + 8;
        EXPECT_EQ(read32(bytes, ix + 4), n);
        const uint64_t base = read64(bytes, ix + 12);
        for (uint32_t k = 0; k < n; ++k) {
            const uint64_t data = base + read32(bytes, ix + 24 + 8 * k);
            EXPECT_EQ(bytes.substr(data - 8, 4), "00db");
            EXPECT_EQ(read32(bytes, ix + 24 + 8 * k + 4), f.video.biSizeImage);
        }
        total += n;
    }
    EXPECT_EQ(total, static_cast<uint32_t>(frames));
    // dmlh counts every frame, the main header only the first segment's.
    const auto odml = find(chunks, "dmlh");
    ASSERT_EQ(odml.size(), 1u);
    EXPECT_EQ(read32(bytes, odml[0]->position + 8), static_cast<uint32_t>(frames));
    EXPECT_LT(read32(bytes, find(chunks, "avih")[0]->position + 8 + 16), static_cast<uint32_t>(frames));

    const auto probe = probeWithLibav(dir.file("big.avi"));
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.video.packets, frames);
    EXPECT_EQ(probe.audio.samples, 48000 / 30 * frames);
}

TEST(AviWriter, TheHundredthSegmentStopsWithAWholeFileAndAnError)
{
    TestSupport::TempDir dir;
    LimitScope limit(1);
    const auto f = formatOf(Media::PixelFormat::B8G8R8X8_UNORM, 1, 30, 1);
    try {
        AviWriter writer(dir.wfile(L"stop.avi"), f);
        writeFrames(writer, f, 150);
        writer.finish();
        FAIL() << "no error at the segment limit";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("exceeded super index entry max."), std::string::npos);
    }
    const auto probe = probeWithLibav(dir.file("stop.avi"));
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.video.packets, 100);
    const auto chunks = walkRiff(readBytes(dir.file("stop.avi")));
    EXPECT_EQ(find(chunks, "ix00").size(), 100u);
    EXPECT_EQ(Platform::Os::listDirectory(dir.path()).size(), 1u);
}

TEST(AviWriter, AFailedExportKeepsThePreviousFileAndLeavesNothingElse)
{
    TestSupport::TempDir dir;
    TestSupport::writeFile(dir.file("keep.avi"), "previous");
    const auto f = formatOf(Media::PixelFormat::B8G8R8X8_UNORM, 1, 30, 1);
    try {
        AviWriter writer(dir.wfile(L"keep.avi"), f);
        writeFrames(writer, f, 3);
        throw std::runtime_error("render failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(readBytes(dir.file("keep.avi")), "previous");
    EXPECT_EQ(Platform::Os::listDirectory(dir.path()).size(), 1u);

    // A folder that does not exist: the open fails before anything is written.
    EXPECT_THROW(AviWriter(dir.wfile(L"missing/x.avi"), f), System::Exception);
}

TEST(AviWriter, ADeviceIsWrittenInPlaceAndAPipeOrFolderIsRefusedAtOnce)
{
    TestSupport::TempDir dir;
    const auto f = formatOf(Media::PixelFormat::B8G8R8X8_UNORM, 1, 30, 1);
    // Through a link as well: the device stays a device, nothing is left beside the link.
    ASSERT_EQ(::symlink("/dev/null", dir.file("null.avi").c_str()), 0);
    {
        AviWriter writer(dir.wfile(L"null.avi"), f);
        writeFrames(writer, f, 3);
        writer.finish();
    }
    EXPECT_EQ(Platform::Os::pathKind("/dev/null"), Platform::Os::PathKind::Device);
    EXPECT_EQ(Platform::Os::listDirectory(dir.path()).size(), 1u);

    ASSERT_EQ(::mkfifo(dir.file("pipe.avi").c_str(), 0600), 0);
    ASSERT_EQ(Platform::Os::createDirectories(dir.file("folder.avi")), 0u);
    for (const wchar_t* name : {L"pipe.avi", L"folder.avi"}) {
        SCOPED_TRACE(System::String::wideToUtf8(name));
        TestSupport::LogCapture log;
        EXPECT_THROW(AviWriter(dir.wfile(name), f), System::Exception);
        EXPECT_EQ(log.count("ERROR"), 1u);
    }
    EXPECT_EQ(Platform::Os::listDirectory(dir.path()).size(), 3u);
}

TEST(AviWriter, VideoTypesNameTheirFormatsWithTheirCase)
{
    struct Case {
        const wchar_t* type;
        int32_t format;
        uint32_t chunk;  // of a 1920x1080 frame
    };
    const Case cases[] = {
        {L"RGB24bit", Media::PixelFormat::B8G8R8X8_UNORM, 6220800},
        {L"RGBA32bit", Media::PixelFormat::B8G8R8A8_UNORM, 8294400},
        {L"YUY2", Media::PixelFormat::YUY2, 4147200},
        {L"RGBA64bit(PA64)", Media::PixelFormat::R16G16B16A16_UNORM, 16588800},
        {L"RGBA64bit(HF64)", Media::PixelFormat::R16G16B16A16_FLOAT, 16588800},
        {L"rgba32bit", Media::PixelFormat::B8G8R8X8_UNORM, 6220800},
        {L"", Media::PixelFormat::B8G8R8X8_UNORM, 6220800},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Plugin::aviVideoFormat(c.type), c.format);
        BITMAPINFOHEADER header{};
        Media::ImageBuffer::getBitmapInfoHeader(header, c.format, 1920, 1080);
        EXPECT_EQ(header.biSizeImage, c.chunk);
    }
    EXPECT_EQ(Plugin::aviWaveFormat(L"PCM(float)32bit"), 3);
    EXPECT_EQ(Plugin::aviWaveFormat(L"pcm(float)32bit"), 1);
    EXPECT_EQ(Plugin::aviWaveFormat(L"PCM16bit"), 1);
}
