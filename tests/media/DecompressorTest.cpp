#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "core/File.h"
#include "media/AudioDecompressor.h"
#include "media/VideoDecompressor.h"
#include "platform/codec/AudioCodec.h"
#include "platform/codec/VideoCodec.h"
#include "tests/support/TestSupport.h"
#include "tests/support/codec/CodecFixtures.h"

namespace {

using namespace Platform::Codec;

constexpr uint32_t onlyExCodec = fourCC('T', 'E', 'X', '1');
constexpr uint32_t noYuy2Codec = fourCC('T', 'R', 'G', 'B');
constexpr uint32_t faultCodec = fourCC('T', 'F', 'L', 'T');

std::atomic<int> faultyCalls{0};

// Writes a byte per call into the first pixel; refusals as its code says.
class FakeVideoCodec : public VideoCodec {
public:
    explicit FakeVideoCodec(uint32_t code) : code_(code) {}
    int32_t decompressQuery(const void*, size_t, const PictureFormat* out) override
    {
        if (!out) return icErrOk;
        if (code_ == noYuy2Codec && out->compression == compressionYuy2) return icErrBadFormat;
        return icErrOk;
    }
    int32_t decompressBegin(const void*, size_t, const PictureFormat&) override
    {
        return code_ == onlyExCodec ? icErrUnsupported : icErrOk;
    }
    int32_t decompress(const DecompressFrame& f) override { return write(f, 1); }
    int32_t decompressEnd() override { return icErrOk; }
    int32_t decompressExBegin(const void*, size_t, const PictureFormat&) override { return icErrOk; }
    int32_t decompressEx(const DecompressFrame& f) override { return write(f, 2); }
    int32_t decompressExEnd() override { return icErrOk; }

private:
    int32_t write(const DecompressFrame& f, uint8_t mark)
    {
        if (code_ == faultCodec) {
            ++faultyCalls;
            volatile int* p = nullptr;
            *p = 1;
        }
        if (f.inputSize == 0) return icErrOk;
        static_cast<uint8_t*>(f.output)[0] = mark;
        return icErrOk;
    }
    uint32_t code_;
};

// Tag 0x7001: two drivers (priorities 5 and 1) that record the order they
// were asked in; tag 0x7002: a driver that refuses; tag 0x7003 consumes 1000
// bytes of each conversion and writes them back; 0x7004 faults; 0x7005 fails.
std::vector<int> openOrder;

class FakeStream : public AudioStream {
public:
    explicit FakeStream(uint16_t tag) : tag_(tag) {}
    int32_t convert(StreamHeader& h, uint32_t) override
    {
        if (tag_ == 0x7004) {
            volatile int* p = nullptr;
            *p = 1;
        }
        if (tag_ == 0x7005) return 5;
        const uint32_t n = std::min<uint32_t>(1000, h.sourceLength);
        std::memcpy(h.destination, h.source, n);
        h.sourceLengthUsed = n;
        h.destinationLengthUsed = n;
        return 0;
    }

private:
    uint16_t tag_;
};

class FakeDriver : public AudioDriver {
public:
    FakeDriver(uint16_t tag, uint32_t priority, bool refuse) : tag_(tag), priority_(priority), refuse_(refuse) {}
    uint32_t support() const override { return driverSupportCodec; }
    std::vector<uint32_t> formatTags() const override { return {tag_}; }
    uint32_t priority() const override { return priority_; }
    std::unique_ptr<AudioStream> openStream(const void*, size_t, const SoundFormat&, int32_t& result) override
    {
        openOrder.push_back(static_cast<int>(priority_));
        result = refuse_ ? acmErrNotPossible : mmSysErrNoError;
        if (refuse_) return nullptr;
        return std::make_unique<FakeStream>(tag_);
    }

private:
    uint16_t tag_;
    uint32_t priority_;
    bool refuse_;
};

// Before any test opens a decoder: the driver table is built once per process.
const bool fakesRegistered = [] {
    registerVideoDriver([](uint32_t, uint32_t handler) -> std::unique_ptr<VideoCodec> {
        if (handler == onlyExCodec || handler == noYuy2Codec || handler == faultCodec)
            return std::make_unique<FakeVideoCodec>(handler);
        return nullptr;
    });
    registerAudioDriver(std::make_shared<FakeDriver>(0x7001, 5, true));
    registerAudioDriver(std::make_shared<FakeDriver>(0x7001, 1, true));
    registerAudioDriver(std::make_shared<FakeDriver>(0x7002, 1, true));
    registerAudioDriver(std::make_shared<FakeDriver>(0x7003, 1, false));
    registerAudioDriver(std::make_shared<FakeDriver>(0x7004, 1, false));
    registerAudioDriver(std::make_shared<FakeDriver>(0x7005, 1, false));
    return true;
}();

void setFormat(System::DataBuffer& buffer, const std::string& bytes)
{
    buffer.allocMemory(static_cast<uint32_t>(bytes.size()));
    std::memcpy(buffer.data(), bytes.data(), bytes.size());
}

std::string soundFormat(uint16_t tag, int channels, int rate, const std::string& extra = {})
{
    CodecFixtures::AudioStream s;
    s.formatTag = tag;
    s.blockAlign = static_cast<uint16_t>(channels * 2);
    s.bytesPerSecond = static_cast<uint32_t>(rate * channels * 2);
    s.bitsPerSample = 16;
    s.extradata = extra;
    return CodecFixtures::waveFormat(s, rate, channels);
}

int maxDifference(const uint8_t* a, const uint8_t* b, size_t n)
{
    int worst = 0;
    for (size_t i = 0; i < n; ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

}  // namespace

TEST(VideoDecompressor, BeginFallsBackToTheExtendedFormAndToRgbWhenYuy2IsRefused)
{
    ASSERT_TRUE(fakesRegistered);
    Media::VideoDecompressor ex;
    setFormat(ex.inputFormat, CodecFixtures::bitmapHeader(8, 4, 24, onlyExCodec));
    ASSERT_TRUE(ex.open(onlyExCodec));
    ASSERT_TRUE(ex.begin(compressionYuy2, 16));
    EXPECT_TRUE(ex.begunExtended());
    EXPECT_FALSE(ex.begun());
    const char data = 'x';
    ASSERT_TRUE(ex.decode(&data, 1, false));
    EXPECT_EQ(static_cast<uint8_t*>(ex.outputFrame.data())[0], 2);  // through the extended call

    Media::VideoDecompressor rgb;
    setFormat(rgb.inputFormat, CodecFixtures::bitmapHeader(8, 4, 24, noYuy2Codec));
    ASSERT_TRUE(rgb.open(0));  // found by the input's compression
    EXPECT_FALSE(rgb.begin(compressionYuy2, 16));
    ASSERT_TRUE(rgb.begin(compressionRgb, 32));
    EXPECT_EQ(rgb.outputHeader.biBitCount, 32);
    EXPECT_EQ(rgb.outputHeader.biSizeImage, 8u * 4 * 4);
    ASSERT_TRUE(rgb.decode(&data, 1, true));
    EXPECT_EQ(static_cast<uint8_t*>(rgb.outputFrame.data())[0], 1);
    // An empty frame keeps the previous picture.
    ASSERT_TRUE(rgb.decode(nullptr, 0, true));
    EXPECT_EQ(static_cast<uint8_t*>(rgb.outputFrame.data())[0], 1);
}

TEST(VideoDecompressor, AFaultInsideTheCodecIsReportedAndTheCodecNeverCalledAgain)
{
    TestSupport::LogCapture log;
    Media::VideoDecompressor d;
    setFormat(d.inputFormat, CodecFixtures::bitmapHeader(8, 4, 24, faultCodec));
    ASSERT_TRUE(d.open(faultCodec));
    ASSERT_TRUE(d.begin(compressionRgb, 32));
    const char data = 'x';
    try {
        d.decode(&data, 1, false);
        FAIL() << "no report";
    } catch (const std::exception& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("ICSendMessage"), std::string::npos) << text;
        EXPECT_NE(text.find("0xC0000005"), std::string::npos) << text;
        EXPECT_NE(text.find("Media::VideoDecompressor::decode"), std::string::npos) << text;
    }
    EXPECT_EQ(faultyCalls, 1);
    EXPECT_FALSE(d.decode(&data, 1, false));
    d.close();
    EXPECT_EQ(faultyCalls, 1);
    EXPECT_GE(log.count("ERROR"), 1u);
}

TEST(VideoDecompressor, DecodesLibavcodecStreamsFrameForFrame)
{
    constexpr int width = 64;
    constexpr int height = 48;
    struct Case {
        const char* what;
        CodecFixtures::Video codec;
        uint32_t fourcc;
        uint16_t bits;
    };
    for (const Case& c : {Case{"MJPEG to YUY2", CodecFixtures::Video::Mjpeg, compressionYuy2, 16},
                          Case{"MJPEG to RGB32", CodecFixtures::Video::Mjpeg, compressionRgb, 32},
                          Case{"MPEG-4 to RGB24", CodecFixtures::Video::Mpeg4, compressionRgb, 24}}) {
        SCOPED_TRACE(c.what);
        const auto stream = CodecFixtures::encodeVideo(c.codec, width, height, 14, 12);
        ASSERT_EQ(stream.packets.size(), 14u);  // no B-frames: one packet per frame
        Media::VideoDecompressor d;
        setFormat(d.inputFormat, CodecFixtures::bitmapHeader(width, height, 24, stream.fourcc, stream.extradata));
        ASSERT_TRUE(d.open(stream.fourcc));
        if (c.fourcc == compressionYuy2) {
            ASSERT_TRUE(d.begin(c.fourcc, c.bits));
        } else {
            ASSERT_TRUE(d.begin(c.fourcc, c.bits));
        }
        for (size_t k = 0; k < stream.packets.size(); ++k) {
            const auto& p = stream.packets[k];
            ASSERT_TRUE(d.decode(p.bytes.data(), static_cast<uint32_t>(p.bytes.size()), !p.key));
            const int frame = static_cast<int>(k);
            const std::string expected = c.fourcc == compressionYuy2 ? CodecFixtures::patternYuy2(frame, width, height)
                                         : c.bits == 32              ? CodecFixtures::patternDib32(frame, width, height)
                                                        : CodecFixtures::patternDib24(frame, width, height);
            ASSERT_EQ(d.outputFrame.size(), expected.size());
            // Frame k for input k, the right way up, within the loss of the codec.
            EXPECT_LE(maxDifference(static_cast<const uint8_t*>(d.outputFrame.data()),
                                    reinterpret_cast<const uint8_t*>(expected.data()), expected.size()),
                      14)
                << "frame " << k;
        }
    }
}

TEST(VideoDecompressor, PicturesEqualLibavcodecsOwnDecodingOfThePackets)
{
    constexpr int width = 48;
    constexpr int height = 32;
    for (auto codec : {CodecFixtures::Video::Mjpeg, CodecFixtures::Video::Mpeg4}) {
        SCOPED_TRACE(static_cast<int>(codec));
        const auto stream = CodecFixtures::encodeVideo(codec, width, height, 6, 3);
        const auto expected = CodecFixtures::decodeVideoDirectly(stream, codec, width, height);
        ASSERT_EQ(expected.size(), stream.packets.size());
        Media::VideoDecompressor d;
        setFormat(d.inputFormat, CodecFixtures::bitmapHeader(width, height, 24, stream.fourcc, stream.extradata));
        ASSERT_TRUE(d.open(stream.fourcc));
        ASSERT_TRUE(d.begin(compressionRgb, 32));
        for (size_t k = 0; k < stream.packets.size(); ++k) {
            const auto& p = stream.packets[k];
            ASSERT_TRUE(d.decode(p.bytes.data(), static_cast<uint32_t>(p.bytes.size()), !p.key));
            // The bitmap is bottom-up; libavcodec's picture top-down.
            const auto* got = static_cast<const uint8_t*>(d.outputFrame.data());
            int worst = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width * 4; ++x)
                    worst = std::max(worst, std::abs(int(got[(height - 1 - y) * width * 4 + x]) -
                                                     int(uint8_t(expected[k][y * width * 4 + x]))));
            EXPECT_EQ(worst, 0) << "frame " << k;
        }
    }
}

TEST(AudioDecompressor, DriversAreTriedInPriorityOrderAndRefusalsFailTheOpen)
{
    ASSERT_TRUE(fakesRegistered);
    const auto& table = Media::AudioDecompressor::driverTable();
    EXPECT_EQ(table.count(WAVE_FORMAT_PCM), 0u);
    EXPECT_EQ(table.count(WAVE_FORMAT_IEEE_FLOAT), 0u);
    ASSERT_EQ(table.count(0x7001), 1u);
    EXPECT_EQ(table.at(0x7001).size(), 2u);

    Media::AudioDecompressor d;
    openOrder.clear();
    setFormat(d.inputFormat, soundFormat(0x7001, 2, 44100));
    EXPECT_FALSE(d.open());
    EXPECT_EQ(openOrder, (std::vector<int>{1, 5}));
    setFormat(d.inputFormat, soundFormat(0x7002, 2, 44100));
    EXPECT_FALSE(d.open());
    setFormat(d.inputFormat, soundFormat(0x7777, 2, 44100));  // no driver lists it
    EXPECT_FALSE(d.open());
    System::DataBuffer empty;
    Media::AudioDecompressor none;
    EXPECT_FALSE(none.open());
}

TEST(AudioDecompressor, QueueKeepsWhatTheCodecDidNotConsume)
{
    Media::AudioDecompressor d;
    setFormat(d.inputFormat, soundFormat(0x7003, 2, 44100));
    ASSERT_TRUE(d.open());
    EXPECT_EQ(d.sourceCapacity(), 352800u);
    EXPECT_EQ(d.outputFormat.wBitsPerSample, 16);
    EXPECT_EQ(d.outputFormat.nAvgBytesPerSec, 176400u);
    std::vector<uint8_t> bytes(1500);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    d.insertSourceData(bytes.data(), 1500);
    d.decode();
    EXPECT_EQ(d.queuedBytes(), 500u);
    EXPECT_EQ(d.leftover(), 1000u);
    std::vector<uint8_t> out(600);
    EXPECT_EQ(d.takeOutput(out.data(), 600), 600u);
    EXPECT_EQ(std::memcmp(out.data(), bytes.data(), 600), 0);
    EXPECT_EQ(d.takeOutput(out.data(), 600), 400u);
    EXPECT_EQ(std::memcmp(out.data(), bytes.data() + 600, 400), 0);
    d.decode();  // the 500 left at the front come next
    ASSERT_EQ(d.takeOutput(out.data(), 600), 500u);
    EXPECT_EQ(std::memcmp(out.data(), bytes.data() + 1000, 500), 0);

    std::vector<uint8_t> big(352801);
    EXPECT_THROW(d.insertSourceData(big.data(), static_cast<uint32_t>(big.size())), std::runtime_error);
    EXPECT_EQ(d.queuedBytes(), 0u);
}

TEST(AudioDecompressor, CodecFaultsAndFailuresBecomeTheirReports)
{
    struct Case {
        uint16_t tag;
        const char* text;
    };
    for (const Case& c : {Case{0x7004, "acmStreamConvert() structured exception"}, Case{0x7005, "MMRESULT = 5"}}) {
        SCOPED_TRACE(c.tag);
        Media::AudioDecompressor d;
        setFormat(d.inputFormat, soundFormat(c.tag, 1, 8000));
        ASSERT_TRUE(d.open());
        d.insertSourceData("abcd", 4);
        try {
            d.decode();
            FAIL() << "no report";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("Media::AudioDecompressor::decode"), std::string::npos);
        }
    }
}

TEST(AudioDecompressor, DecodesAdpcmAndMp3AsLibavcodecDoes)
{
    constexpr int rate = 44100;
    for (auto codec : {CodecFixtures::Audio::ImaAdpcm, CodecFixtures::Audio::MsAdpcm, CodecFixtures::Audio::Mp3}) {
        for (int channels : {1, 2}) {
            SCOPED_TRACE(static_cast<int>(codec) * 10 + channels);
            const auto samples = CodecFixtures::tone(rate, channels, rate / 2);
            const auto stream = CodecFixtures::encodeAudio(codec, rate, channels, samples);
            const auto expected = CodecFixtures::decodeAudioDirectly(stream, rate, channels);
            ASSERT_FALSE(expected.empty());
            Media::AudioDecompressor d;
            setFormat(d.inputFormat, CodecFixtures::waveFormat(stream, rate, channels));
            ASSERT_TRUE(d.open());
            // Fed in uneven pieces, as file chunks come: blocks split across feeds.
            std::string all;
            for (const auto& p : stream.packets) all += p.bytes;
            std::vector<int16_t> got;
            size_t at = 0;
            while (at < all.size()) {
                const uint32_t n = static_cast<uint32_t>(std::min<size_t>(3001, all.size() - at));
                d.insertSourceData(all.data() + at, n);
                at += n;
                d.decode();
                std::vector<int16_t> out(d.leftover() / 2);
                d.takeOutput(out.data(), d.leftover());
                got.insert(got.end(), out.begin(), out.end());
            }
            ASSERT_GE(got.size(), expected.size() - static_cast<size_t>(stream.frameSamples) * channels);
            got.resize(std::min(got.size(), expected.size()));
            EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin()));
        }
    }
}

TEST(AudioDecompressor, ExtensibleFormatsDecodeByTheirSubFormat)
{
    // 24-bit PCM in the extensible record: tag 0xFFFE, the sub-format GUID of PCM.
    std::string extra;
    auto le16 = [&](uint16_t v) { extra.append({char(v & 0xFF), char(v >> 8)}); };
    le16(24);
    extra.append({3, 0, 0, 0});  // front left and right
    const unsigned char pcmGuid[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    extra.append(reinterpret_cast<const char*>(pcmGuid), 16);
    CodecFixtures::AudioStream s;
    s.formatTag = 0xFFFE;
    s.blockAlign = 6;
    s.bytesPerSecond = 6 * 48000;
    s.bitsPerSample = 24;
    s.extradata = extra;
    Media::AudioDecompressor d;
    setFormat(d.inputFormat, CodecFixtures::waveFormat(s, 48000, 2));
    ASSERT_TRUE(d.open());
    const uint8_t samples[12] = {0x00, 0x34, 0x12, 0x00, 0xCC, 0xED, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80};
    d.insertSourceData(samples, sizeof samples);
    d.decode();
    int16_t out[4] = {};
    ASSERT_EQ(d.takeOutput(out, sizeof out), sizeof out);
    EXPECT_EQ(out[0], 0x1234);
    EXPECT_EQ(out[1], static_cast<int16_t>(0xEDCC));
    EXPECT_EQ(out[2], 0x7FFF);
    EXPECT_EQ(out[3], static_cast<int16_t>(0x8000));

    // A GUID that is not of the tag family, and a record too short for one.
    Media::AudioDecompressor bad;
    std::string wrong = extra;
    wrong[20] = 0x42;
    s.extradata = wrong;
    setFormat(bad.inputFormat, CodecFixtures::waveFormat(s, 48000, 2));
    EXPECT_FALSE(bad.open());
    s.extradata = extra.substr(0, 10);
    setFormat(bad.inputFormat, CodecFixtures::waveFormat(s, 48000, 2));
    EXPECT_FALSE(bad.open());
}
