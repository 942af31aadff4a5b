#include "plugin/AviFileReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "core/Singleton.h"
#include "platform/codec/VideoCodec.h"
#include "plugin/ScratchBuffers.h"
#include "tests/plugin/AviFixtures.h"
#include "tests/support/TestSupport.h"
#include "tests/support/codec/CodecFixtures.h"

using namespace AviFixtures;

namespace {

constexpr uint32_t countingCodec = TORIVA_FOURCC('T', 'C', 'N', 'T');
std::vector<int32_t> decodedPackets;  // the number each packet of the counting codec carried

// Each packet carries its frame number; the picture shows the last one decoded.
class CountingCodec : public Platform::Codec::VideoCodec {
public:
    int32_t decompressQuery(const void*, size_t, const Platform::Codec::PictureFormat* out) override
    {
        return out && out->compression != 0 ? Platform::Codec::icErrBadFormat : Platform::Codec::icErrOk;
    }
    int32_t decompressBegin(const void*, size_t, const Platform::Codec::PictureFormat&) override { return 0; }
    int32_t decompress(const Platform::Codec::DecompressFrame& f) override
    {
        if (f.inputSize < 4) return 0;
        int32_t n;
        std::memcpy(&n, f.input, 4);
        decodedPackets.push_back(n);
        std::memcpy(f.output, &n, 4);
        return 0;
    }
    int32_t decompressEnd() override { return 0; }
    int32_t decompressExBegin(const void*, size_t, const Platform::Codec::PictureFormat&) override { return -1; }
    int32_t decompressEx(const Platform::Codec::DecompressFrame&) override { return -1; }
    int32_t decompressExEnd() override { return 0; }
};

// A codec that reorders, fed a damaged stream: it takes every input and never gives a picture.
constexpr uint32_t silentCodec = TORIVA_FOURCC('T', 'S', 'I', 'L');
class SilentReorderingCodec : public CountingCodec {
public:
    bool mayReorder() const override { return true; }
    int32_t decompress(const Platform::Codec::DecompressFrame& f) override
    {
        CountingCodec::decompress(f);
        return Platform::Codec::icErrDontDraw;
    }
};

const bool countingRegistered = [] {
    Platform::Codec::registerVideoDriver(
        [](uint32_t, uint32_t handler) -> std::unique_ptr<Platform::Codec::VideoCodec> {
            if (handler == countingCodec) return std::make_unique<CountingCodec>();
            if (handler == silentCodec) return std::make_unique<SilentReorderingCodec>();
            return nullptr;
        });
    return true;
}();

// 4 × 2 pixels of 24 bits, every byte telling the frame and its place.
constexpr int W = 4;
constexpr int H = 2;
std::string rawFrame(int k)
{
    std::string rows(static_cast<size_t>(((W * 3 + 3) & ~3) * H), '\0');
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<char>(k * 16 + static_cast<int>(i % 16) + 1);
    return rows;
}

VideoStream rawVideo(int frames, int stream = 0)
{
    VideoStream v;
    v.format = CodecFixtures::bitmapHeader(W, H, 24, 0);
    for (int k = 0; k < frames; ++k) v.frames.push_back({rawFrame(k + 100 * stream), true});
    return v;
}

// The image must hold the raw frame's pixels (bottom-up rows to top-down BGRX).
void expectRawFrame(const Media::ImageBuffer& image, int k)
{
    const std::string rows = k >= 0 ? rawFrame(k) : std::string(static_cast<size_t>(((W * 3 + 3) & ~3) * H), '\0');
    const int stride = (W * 3 + 3) & ~3;
    ASSERT_EQ(image.width, static_cast<uint32_t>(W));
    ASSERT_EQ(image.height, static_cast<uint32_t>(H));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(image.row(y)[x * 4 + c], static_cast<uint8_t>(rows[(H - 1 - y) * stride + x * 3 + c]))
                    << "frame " << k << " pixel " << x << "," << y;
}

// A PCM stream whose 16-bit samples count up through the stream.
AudioStream pcmAudio(int rate, int channels, int seconds, uint32_t chunkBytes, uint32_t scale, uint32_t audioRate)
{
    AudioStream a;
    a.format = pcmFormat(1, channels, rate, 16);
    a.blockAlign = static_cast<uint16_t>(channels * 2);
    a.scale = scale;
    a.rate = audioRate;
    a.sampleSize = a.blockAlign;
    std::string all;
    for (int i = 0; i < rate * channels * seconds; ++i) all += le16(static_cast<uint16_t>(i));
    for (size_t at = 0; at < all.size(); at += chunkBytes) a.chunks.push_back(all.substr(at, chunkBytes));
    return a;
}

int16_t sampleAt(const Media::AudioBlockBuffer& block, int channel, int index)
{
    return static_cast<int16_t>(std::lround(block.getChannel(channel)[index] * 32768.0f));
}

class AviFileReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(countingRegistered);
        System::acquireInstance<Plugin::ScratchBuffers>();
    }
    void TearDown() override { System::releaseInstance<Plugin::ScratchBuffers>(); }

    std::shared_ptr<Plugin::AviFileInput> open(const Avi& avi, const std::string& name = "a.avi")
    {
        writeAvi(dir.file(name), avi);
        return openPath(name);
    }
    std::shared_ptr<Plugin::AviFileInput> openPath(const std::string& name)
    {
        return std::static_pointer_cast<Plugin::AviFileInput>(
            reader.open(dir.wfile(System::String::utf8ToWide(name)), 0));
    }

    Plugin::AviFileReader reader;
    TestSupport::TempDir dir;
};

}  // namespace

TEST_F(AviFileReaderTest, RegistersAsTheAviReader)
{
    EXPECT_EQ(reader.name, L"AVI/AVI2 File Reader");
    EXPECT_EQ(reader.flags, 3);
    EXPECT_EQ(reader.getExtensions(), std::vector<std::wstring>{L"avi"});
}

TEST_F(AviFileReaderTest, EveryIndexFormGivesTheSameFrames)
{
    for (Index index :
         {Index::Idx1Relative, Index::Idx1Absolute, Index::None, Index::OpenDml, Index::OdmlWithoutIndx}) {
        SCOPED_TRACE(static_cast<int>(index));
        Avi avi;
        avi.video.push_back(rawVideo(5));
        avi.index = index;
        avi.segmentBytes = 80;  // OpenDML: a few frames per RIFF
        auto file = open(avi);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->flags, 1);
        EXPECT_EQ(file->frameCount, 5);
        EXPECT_EQ(file->pixelFormat, 88);
        EXPECT_EQ(file->rate, 30u);
        EXPECT_EQ(file->scale, 1u);
        for (int k : {0, 3, 4, 1}) expectRawFrame(*file->readVideo(k), k);
        // Out-of-range frames clamp to the first and the last.
        expectRawFrame(*file->readVideo(-5), 0);
        expectRawFrame(*file->readVideo(5 + 3), 4);
    }
}

TEST_F(AviFileReaderTest, TheLastStreamOfAKindIsReadAndOnlyItsChunksIndexed)
{
    Avi avi;
    avi.video.push_back(rawVideo(3, 0));
    avi.video.push_back(rawVideo(4, 1));
    auto file = open(avi);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->frameCount, 4);
    EXPECT_EQ(file->videoIndex.size(), 4u);
    expectRawFrame(*file->readVideo(2), 102);
}

TEST_F(AviFileReaderTest, HeaderCountsFollowTheIndexAndUnusableStreamsAreAbsent)
{
    {
        TestSupport::LogCapture log;
        Avi avi;
        avi.video.push_back(rawVideo(298));
        avi.video[0].length = 300;
        auto file = open(avi);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->frameCount, 298);
        EXPECT_TRUE(log.contains("INFO", "Plugin::AviFileInput::FileParse::open", "invalid video frame num info."));
    }
    {
        // A cut file: the header promises a second of sound, the index holds 23072 samples.
        TestSupport::LogCapture log;
        Avi avi;
        avi.video.push_back(rawVideo(2));
        AudioStream a = pcmAudio(48000, 2, 1, 4 * 1442, 1, 48000);
        a.chunks.resize(16);
        a.length = 48000;
        avi.audio.push_back(a);
        auto file = open(avi);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->audioSampleCount, 23072);
        EXPECT_TRUE(log.contains("INFO", "Plugin::AviFileInput::FileParse::open", "invalid audio sample num info."));
    }
    struct Case {
        const char* what;
        uint32_t sampleSize, scale, rate;
        std::string format;
        int64_t length = 48000;
    };
    const std::string pcm = pcmFormat(1, 2, 48000, 16);
    for (const Case& c : {Case{"variable-size samples", 0, 1, 48000, pcm}, Case{"scale 0", 4, 0, 48000, pcm},
                          Case{"rate 0", 4, 1, 0, pcm}, Case{"short format", 4, 1, 48000, pcm.substr(0, 12)},
                          Case{"8-bit PCM", 2, 1, 48000, pcmFormat(1, 2, 48000, 8)},
                          Case{"64-bit float", 16, 1, 48000, pcmFormat(3, 2, 48000, 64)},
                          // Its length in samples is past 64 bits (4294967295 × 4294967295 × 48000).
                          Case{"hostile length", 4, 0xFFFFFFFFu, 1, pcm, 0xFFFFFFFFu}}) {
        SCOPED_TRACE(c.what);
        Avi avi;
        avi.video.push_back(rawVideo(2));
        AudioStream a = pcmAudio(48000, 2, 1, 4000, c.scale, c.rate);
        a.sampleSize = c.sampleSize;
        a.format = c.format;
        a.length = c.length;
        avi.audio.push_back(a);
        auto file = open(avi);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->flags, 1);  // video only
        EXPECT_EQ(file->readAudio(0), nullptr);
    }
    // A video stream with a format shorter than the bitmap header, or a
    // picture too large for any real file, and no other stream.
    Avi avi;
    avi.video.push_back(rawVideo(2));
    avi.video[0].format.resize(30);
    EXPECT_FALSE(open(avi));
    avi.video[0].format = CodecFixtures::bitmapHeader(16384, 8192, 24, 0);
    EXPECT_FALSE(open(avi));
    avi.video[0].format = CodecFixtures::bitmapHeader(W, 0, 24, 0);
    EXPECT_FALSE(open(avi));
}

TEST_F(AviFileReaderTest, PcmBlocksStartAtTheirSecondOfTheStream)
{
    // 48000 Hz stereo, dwScale 4, dwRate 192000: block 3 starts at byte 576000.
    Avi avi;
    avi.video.push_back(rawVideo(2));
    avi.audio.push_back(pcmAudio(48000, 2, 4, 30001 * 4, 4, 192000));
    auto file = open(avi);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->flags, 3);
    EXPECT_EQ(file->audioSampleCount, 4 * 48000);
    EXPECT_EQ(file->sampleFormat, 1);
    for (int block : {3, 0, 1, 2}) {
        SCOPED_TRACE(block);
        auto b = file->readAudio(block);
        ASSERT_TRUE(b);
        ASSERT_EQ(b->samples, 48000);
        EXPECT_EQ(sampleAt(*b, 0, 0), static_cast<int16_t>(block * 96000));
        EXPECT_EQ(sampleAt(*b, 1, 0), static_cast<int16_t>(block * 96000 + 1));
        EXPECT_EQ(sampleAt(*b, 0, 47999), static_cast<int16_t>(block * 96000 + 95998));
    }
    auto past = file->readAudio(4);
    ASSERT_TRUE(past);
    for (int i = 0; i < past->samples; i += 997) EXPECT_EQ(past->getChannel(0)[i], 0.0f);
}

TEST_F(AviFileReaderTest, DecodingStartsAtTheNearestKeyFrameOrContinues)
{
    Avi avi;
    VideoStream v;
    v.handler = countingCodec;
    v.format = CodecFixtures::bitmapHeader(W, H, 24, countingCodec);
    for (int k = 0; k < 30; ++k) v.frames.push_back({le32(static_cast<uint32_t>(k)), k % 12 == 0});
    avi.video.push_back(v);
    auto file = open(avi);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->pixelFormat, 87);  // the codec refuses YUY2
    file->readVideo(5);
    decodedPackets.clear();
    file->readVideo(10);
    EXPECT_EQ(decodedPackets, (std::vector<int32_t>{6, 7, 8, 9, 10}));
    file->readVideo(20);
    decodedPackets.clear();
    file->readVideo(10);
    EXPECT_EQ(decodedPackets, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    decodedPackets.clear();
    file->readVideo(11);
    file->readVideo(11);  // the picture is still there
    file->readVideo(13);
    EXPECT_EQ(decodedPackets, (std::vector<int32_t>{11, 12, 13}));

    // A read that fails leaves no half-decoded state: the next read starts at a key frame.
    std::filesystem::resize_file(dir.file("a.avi"), 40);
    EXPECT_THROW(file->readVideo(14), std::runtime_error);
    writeAvi(dir.file("a.avi"), avi);
    decodedPackets.clear();
    auto image = file->readVideo(15);
    EXPECT_EQ(decodedPackets, (std::vector<int32_t>{12, 13, 14, 15}));
    int32_t shown = 0;
    std::memcpy(&shown, image->row(H - 1), 4);
    EXPECT_EQ(shown, 15);
}

TEST_F(AviFileReaderTest, AReorderingStreamThatGivesNoPicturesIsNotFedToItsEnd)
{
    Avi avi;
    VideoStream v;
    v.handler = silentCodec;
    v.format = CodecFixtures::bitmapHeader(W, H, 24, silentCodec);
    for (int k = 0; k < 400; ++k) v.frames.push_back({le32(static_cast<uint32_t>(k)), k == 0});
    avi.video.push_back(v);
    auto file = open(avi);
    ASSERT_TRUE(file);
    decodedPackets.clear();
    ASSERT_TRUE(file->readVideo(5));
    EXPECT_LE(decodedPackets.size(), 40u);
    decodedPackets.clear();
    ASSERT_TRUE(file->readVideo(6));
    EXPECT_LE(decodedPackets.size(), 40u);
}

TEST_F(AviFileReaderTest, CompressedFramesEqualTheirPicturesAtRandomAccess)
{
    constexpr int w = 64;
    constexpr int h = 48;
    for (auto codec : {CodecFixtures::Video::Mjpeg, CodecFixtures::Video::Mpeg4}) {
        SCOPED_TRACE(static_cast<int>(codec));
        const auto stream = CodecFixtures::encodeVideo(codec, w, h, 26, 12);
        Avi avi;
        VideoStream v;
        v.handler = stream.fourcc;
        v.format = CodecFixtures::bitmapHeader(w, h, 24, stream.fourcc, stream.extradata);
        for (const auto& p : stream.packets) v.frames.push_back({p.bytes, p.key});
        avi.video.push_back(v);
        auto file = open(avi);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->pixelFormat, 107);  // YUY2 first
        for (int k : {0, 1, 2, 25, 13, 11, 12, 5}) {
            auto image = file->readVideo(k);
            const std::string expected = CodecFixtures::patternYuy2(k, w, h);
            int worst = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w * 2; ++x)
                    worst = std::max(worst, std::abs(int(image->row(y)[x]) - int(uint8_t(expected[y * w * 2 + x]))));
            EXPECT_LE(worst, 14) << "frame " << k;
        }
    }
}

TEST_F(AviFileReaderTest, ShortOrEmptyRawFramesNeverShowAnotherFilesPicture)
{
    Avi other;
    other.video.push_back(rawVideo(1, 7));
    auto first = open(other, "other.avi");
    ASSERT_TRUE(first);

    Avi avi;
    avi.video.push_back(rawVideo(4));
    avi.video[0].frames[0].bytes.clear();     // nothing before it: black
    avi.video[0].frames[2].bytes.clear();     // repeats frame 1
    avi.video[0].frames[3].bytes.resize(12);  // only the bottom row
    auto file = open(avi);
    ASSERT_TRUE(file);
    // Read in turn with the other file, whose frame fills the shared scratch buffer.
    expectRawFrame(*first->readVideo(0), 700);
    expectRawFrame(*file->readVideo(0), -1);
    expectRawFrame(*first->readVideo(0), 700);
    expectRawFrame(*file->readVideo(2), 1);
    auto partial = file->readVideo(3);
    const std::string rows = rawFrame(3);
    for (int x = 0; x < W; ++x) {
        EXPECT_EQ(partial->row(H - 1)[x * 4], static_cast<uint8_t>(rows[x * 3]));  // the bottom row is there
        EXPECT_EQ(partial->row(0)[x * 4], 0);                                      // the rest is black
    }
}

TEST_F(AviFileReaderTest, CompressedSoundDecodesAcrossBlocksAsLibavcodecDoes)
{
    constexpr int rate = 22050;
    for (auto codec : {CodecFixtures::Audio::ImaAdpcm, CodecFixtures::Audio::Mp3}) {
        SCOPED_TRACE(static_cast<int>(codec));
        const auto samples = CodecFixtures::tone(rate, 2, rate * 3);
        const auto encoded = CodecFixtures::encodeAudio(codec, rate, 2, samples);
        const auto expected = CodecFixtures::decodeAudioDirectly(encoded, rate, 2);
        Avi avi;
        avi.video.push_back(rawVideo(2));
        AudioStream a;
        a.format = CodecFixtures::waveFormat(encoded, rate, 2);
        a.blockAlign = encoded.blockAlign;
        a.sampleSize = encoded.blockAlign;
        a.scale = encoded.blockAlign;
        a.rate = encoded.bytesPerSecond;
        std::string all;
        for (const auto& p : encoded.packets) all += p.bytes;
        // Chunks of about a fifth of a second, not on block bounds for MP3.
        for (size_t at = 0; at < all.size(); at += encoded.bytesPerSecond / 5)
            a.chunks.push_back(all.substr(at, encoded.bytesPerSecond / 5));
        a.length = static_cast<int64_t>(all.size() / encoded.blockAlign);
        avi.audio.push_back(a);
        auto file = open(avi);
        ASSERT_TRUE(file);
        ASSERT_EQ(file->flags, 3);
        EXPECT_EQ(file->bitsPerSample, 16);
        std::vector<int16_t> got;
        for (int block = 0; block < 3; ++block) {
            auto b = file->readAudio(block);
            for (int i = 0; i < b->samples; ++i)
                for (int c = 0; c < 2; ++c) got.push_back(sampleAt(*b, c, i));
        }
        const size_t n = std::min(got.size(), expected.size()) - 4096;
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<ptrdiff_t>(n), expected.begin()));
    }
}

TEST_F(AviFileReaderTest, OpenDmlSegmentsAreReadPastFourGibibytes)
{
    Avi avi;
    avi.video.push_back(rawVideo(6));
    avi.audio.push_back(pcmAudio(8000, 1, 2, 8000, 1, 8000));
    avi.index = Index::OpenDml;
    avi.segmentBytes = 8100;
    avi.holeBeforeSecondSegment = (5ull << 30) + 16;  // sparse: no disk is used for it
    auto file = open(avi);
    ASSERT_TRUE(file);
    ASSERT_GT(std::filesystem::file_size(dir.file("a.avi")), 5ull << 30);
    EXPECT_EQ(file->frameCount, 6);
    EXPECT_GT(file->videoIndex.back().position, int64_t{1} << 32);
    for (int k = 0; k < 6; ++k) expectRawFrame(*file->readVideo(k), k);
    auto second = file->readAudio(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(sampleAt(*second, 0, 0), 8000);
    EXPECT_EQ(sampleAt(*second, 0, 7999), 15999);
}

TEST_F(AviFileReaderTest, RawRowsComeTheWayUpTheirFormatStoresThem)
{
    // Top-down RGB (negative height) and YUY2 (always top-down) against
    // bottom-up RGB; 24-bit frames beyond a cache-sized piece (widened from
    // the mapped file), whole and cut short inside a row.
    struct Case {
        const char* what;
        int w, h;
        bool topDown;
        uint16_t bits;
        uint32_t compression;
        int32_t format;
        bool bottomUp;
        size_t cut = 0;  // bytes of the chunk, 0 for all
    };
    for (const Case& c :
         {Case{"bottom-up RGB24", W, H, false, 24, 0, 88, true}, Case{"top-down RGB24", W, H, true, 24, 0, 88, false},
          Case{"top-down RGB32", W, H, true, 32, 0, 87, false},
          Case{"YUY2", W, H, false, 16, TORIVA_FOURCC('Y', 'U', 'Y', '2'), 107, false},
          Case{"large bottom-up RGB24", 301, 300, false, 24, 0, 88, true},
          Case{"large top-down RGB24", 301, 300, true, 24, 0, 88, false},
          Case{"large RGB24 cut short", 301, 300, false, 24, 0, 88, true, 904 * 290 + 100}}) {
        SCOPED_TRACE(c.what);
        Avi avi;
        VideoStream v;
        v.format = CodecFixtures::bitmapHeader(c.w, c.topDown ? -c.h : c.h, c.bits, c.compression);
        const int stride = (c.w * c.bits / 8 + 3) & ~3;
        std::string rows(static_cast<size_t>(stride) * c.h, '\0');
        for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<char>(i * 7 + i / 251 + 1);
        v.frames.push_back({c.cut ? rows.substr(0, c.cut) : rows, true});
        avi.video.push_back(v);
        auto file = open(avi);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->height, c.h);
        EXPECT_EQ(file->pixelFormat, c.format);
        auto image = file->readVideo(0);
        const int bytesPerPixel = c.bits / 8;
        for (int y = 0; y < c.h; ++y) {
            const int fileRow = c.bottomUp ? c.h - 1 - y : y;
            for (int x = 0; x < c.w; ++x)
                for (int b = 0; b < bytesPerPixel; ++b) {
                    const size_t at = static_cast<size_t>(fileRow) * stride + x * bytesPerPixel + b;
                    ASSERT_EQ(image->row(y)[x * (c.bits == 16 ? 2 : 4) + b],
                              c.cut && at >= c.cut ? 0 : static_cast<uint8_t>(rows[at]))
                        << x << "," << y;
                }
        }
    }
}

TEST_F(AviFileReaderTest, FramesDecodedAheadAreThePicturesOfReadingThemOneByOne)
{
    // Motion-JPEG with an empty and a damaged frame, read in frame order
    // (which decodes ahead), across both, then elsewhere: every picture
    // equals that of a file that reads only the frame (after the one before
    // it, for the frames that show the picture before them).
    constexpr int w = 64, h = 48;
    const auto stream = CodecFixtures::encodeVideo(CodecFixtures::Video::Mjpeg, w, h, 26, 12);
    Avi avi;
    VideoStream v;
    v.handler = stream.fourcc;
    v.format = CodecFixtures::bitmapHeader(w, h, 24, stream.fourcc, stream.extradata);
    for (const auto& p : stream.packets) v.frames.push_back({p.bytes, true});
    const int empty = 8, damaged = 15;
    v.frames[empty].bytes.clear();
    v.frames[damaged].bytes = std::string(64, '\0');
    avi.video.push_back(v);
    writeAvi(dir.file("a.avi"), avi);
    auto file = openPath("a.avi");
    ASSERT_TRUE(file);
    std::vector<int> reads;
    for (int k = 0; k < 26; ++k) reads.push_back(k);
    for (int k : {20, 21, 22, 3, 4, 5, 6, 7, 8, 9}) reads.push_back(k);
    bool aheadSeen = false;
    for (size_t i = 0; i < reads.size(); ++i) {
        const int k = reads[i];
        const auto image = file->readVideo(k);
        aheadSeen = aheadSeen || file->readsAhead();
        auto alone = openPath("a.avi");
        if (k == empty || k == damaged) alone->readVideo(k - 1);
        const auto expected = alone->readVideo(k);
        ASSERT_TRUE(image && expected);
        ASSERT_EQ(image->data.size(), expected->data.size());
        EXPECT_EQ(std::memcmp(image->data.data(), expected->data.data(), image->data.size()), 0)
            << "read " << i << ", frame " << k;
    }
    EXPECT_TRUE(aheadSeen);
}
