#include "plugin/WaveFileReader.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/Singleton.h"
#include "plugin/ScratchBuffers.h"
#include "tests/plugin/AviFixtures.h"
#include "tests/support/TestSupport.h"
#include "tests/support/codec/CodecFixtures.h"

using namespace AviFixtures;

namespace {

// Interleaved 16-bit samples counting up from 1.
std::string countingPcm(size_t samples)
{
    std::string s;
    for (size_t i = 0; i < samples; ++i) s += le16(static_cast<uint16_t>(i + 1));
    return s;
}

int16_t sampleAt(const Media::AudioBlockBuffer& block, int channel, int index)
{
    return static_cast<int16_t>(std::lround(block.getChannel(channel)[index] * 32768.0f));
}

class WaveFileReaderTest : public ::testing::Test {
protected:
    void SetUp() override { System::acquireInstance<Plugin::ScratchBuffers>(); }
    void TearDown() override { System::releaseInstance<Plugin::ScratchBuffers>(); }

    std::shared_ptr<Plugin::WaveFileReader::WavFileInput> open(const std::string& bytes, const char* name = "a.wav")
    {
        TestSupport::writeFile(dir.file(name), bytes);
        return std::static_pointer_cast<Plugin::WaveFileReader::WavFileInput>(
            reader.open(dir.wfile(System::String::utf8ToWide(name)), 0));
    }

    Plugin::WaveFileReader reader;
    TestSupport::TempDir dir;
};

}  // namespace

TEST_F(WaveFileReaderTest, RegistersAsTheWaveReader)
{
    EXPECT_EQ(reader.name, L"Wave File Reader");
    EXPECT_EQ(reader.flags, 2);
    EXPECT_EQ(reader.getExtensions(), std::vector<std::wstring>{L"wav"});
}

TEST_F(WaveFileReaderTest, PcmSecondsComeStraightFromTheData)
{
    // 44100 Hz stereo 16-bit, 441000 data bytes: 110250 samples.
    auto file = open(wave(pcmFormat(1, 2, 44100, 16), countingPcm(220500)));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->flags, 2);
    EXPECT_EQ(file->audioSampleCount, 110250);
    EXPECT_THROW(file->readVideo(0), std::runtime_error);
}

TEST_F(WaveFileReaderTest, BlocksHalfFilledAndPastTheEndAreSilent)
{
    auto file = open(wave(pcmFormat(1, 2, 44100, 16), countingPcm(220500)));
    ASSERT_TRUE(file);
    auto one = file->readAudio(1);  // from data offset 176400: sample value 88201
    ASSERT_TRUE(one);
    EXPECT_EQ(one->samples, 44100);
    EXPECT_EQ(sampleAt(*one, 0, 0), static_cast<int16_t>(88201));
    EXPECT_EQ(sampleAt(*one, 1, 0), static_cast<int16_t>(88202));
    auto two = file->readAudio(2);  // the remaining 88200 bytes, then silence
    EXPECT_EQ(sampleAt(*two, 0, 0), static_cast<int16_t>(176401));
    EXPECT_EQ(sampleAt(*two, 1, 22049), static_cast<int16_t>(220500));
    EXPECT_EQ(two->getChannel(0)[22050], 0.0f);
    EXPECT_EQ(two->getChannel(1)[44099], 0.0f);
    auto three = file->readAudio(3);
    for (int i = 0; i < 44100; i += 441) EXPECT_EQ(three->getChannel(0)[i], 0.0f);
    auto before = file->readAudio(-1);
    EXPECT_EQ(before->getChannel(0)[0], 0.0f);
}

TEST_F(WaveFileReaderTest, FormatsOpenOnlyWhenTheBlockCanHoldThem)
{
    struct Case {
        const char* what;
        std::string format;
        bool opens;
        int sampleFormat;
        int bits;
    };
    const Case cases[] = {
        {"16-bit PCM", pcmFormat(1, 2, 8000, 16), true, 1, 16},
        {"24-bit PCM", pcmFormat(1, 1, 8000, 24), true, 1, 24},
        {"32-bit float", pcmFormat(3, 2, 8000, 32), true, 3, 32},
        {"8-bit PCM", pcmFormat(1, 2, 8000, 8), false, 0, 0},
        {"32-bit integer PCM", pcmFormat(1, 2, 8000, 32), false, 0, 0},
        {"64-bit float", pcmFormat(3, 2, 8000, 64), false, 0, 0},
        {"block align 0", pcmFormat(1, 2, 8000, 16, 0), true, 1, 16},
        {"no channels", pcmFormat(1, 0, 8000, 16), false, 0, 0},
        {"rate 0", pcmFormat(1, 2, 0, 16), false, 0, 0},
        {"plain PCM record of 16 bytes", pcmFormat(1, 2, 8000, 16).substr(0, 16), true, 1, 16},
        {"record shorter than 16 bytes", pcmFormat(1, 2, 8000, 16).substr(0, 14), false, 0, 0},
        {"a tag no codec declares", pcmFormat(0x5A5A, 2, 8000, 16), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto file = open(wave(c.format, std::string(8000 * 4, '\x01')));
        ASSERT_EQ(file != nullptr, c.opens);
        if (!file) continue;
        EXPECT_EQ(file->sampleFormat, c.sampleFormat);
        EXPECT_EQ(file->bitsPerSample, c.bits);
        EXPECT_TRUE(file->readAudio(0));
    }
    // "fmt " larger than 65535 bytes.
    std::string big = pcmFormat(1, 2, 8000, 16);
    big.resize(70000, '\0');
    TestSupport::LogCapture log;
    EXPECT_FALSE(open(wave(big, std::string(64, '\0'))));
    EXPECT_TRUE(log.contains("INFO", "Plugin::WaveFileReader::WavFileInput::FileParse::open", "invalid wav fmt size."));
}

TEST_F(WaveFileReaderTest, MonoTwentyFourBitGivesTwoEqualChannels)
{
    std::string data;
    for (int i = 0; i < 8000; ++i) data += le32(static_cast<uint32_t>(i * 256 + 0x123456)).substr(0, 3);
    auto file = open(wave(pcmFormat(1, 1, 8000, 24), data));
    ASSERT_TRUE(file);
    auto b = file->readAudio(0);
    ASSERT_EQ(b->channels, 2);
    for (int i = 0; i < 8000; i += 777) {
        const int32_t v = ((i * 256 + 0x123456) << 8) >> 8;
        EXPECT_FLOAT_EQ(b->getChannel(0)[i], static_cast<float>(v) / 8388608.0f);
        EXPECT_EQ(b->getChannel(0)[i], b->getChannel(1)[i]);
    }
}

TEST_F(WaveFileReaderTest, AnInterruptedRecordingReadsWhatIsThere)
{
    // The size field still promises ten seconds; one and a half were written.
    auto file = open(wave(pcmFormat(1, 1, 8000, 16), countingPcm(12000), 10 * 16000));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->dataSize, 24000);
    EXPECT_EQ(file->audioSampleCount, 12000);
    auto last = file->readAudio(1);
    ASSERT_TRUE(last);
    EXPECT_EQ(sampleAt(*last, 0, 0), 8001);
    EXPECT_EQ(sampleAt(*last, 0, 3999), 12000);
    EXPECT_EQ(last->getChannel(0)[4000], 0.0f);
}

TEST_F(WaveFileReaderTest, ExtensiblePcmOpensThroughItsSubFormat)
{
    std::string format =
        le16(0xFFFE) + le16(2) + le32(8000) + le32(8000 * 4) + le16(4) + le16(16) + le16(22) + le16(16) + le32(3);
    const unsigned char pcmGuid[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    format.append(reinterpret_cast<const char*>(pcmGuid), 16);
    auto file = open(wave(format, countingPcm(16000)));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->bitsPerSample, 16);
    auto b = file->readAudio(0);
    EXPECT_EQ(sampleAt(*b, 0, 0), 1);
    EXPECT_EQ(sampleAt(*b, 1, 7999), 16000);

    // Three channels all above the listener: no stereo mix of them exists,
    // and the file is refused with the reason rather than read as silence.
    TestSupport::LogCapture log;
    std::string top =
        le16(0xFFFE) + le16(3) + le32(8000) + le32(8000 * 6) + le16(6) + le16(16) + le16(22) + le16(16) + le32(0x15000);
    top.append(reinterpret_cast<const char*>(pcmGuid), 16);
    EXPECT_FALSE(open(wave(top, countingPcm(24000)), "top.wav"));
    EXPECT_EQ(log.count("ERROR"), 1u);
}

TEST_F(WaveFileReaderTest, CompressedSecondsFeedTheirSourceOnceAndSeeksRestartOnABlock)
{
    constexpr int rate = 22050;
    for (auto codec : {CodecFixtures::Audio::ImaAdpcm, CodecFixtures::Audio::MsAdpcm, CodecFixtures::Audio::Mp3}) {
        SCOPED_TRACE(static_cast<int>(codec));
        const auto encoded = CodecFixtures::encodeAudio(codec, rate, 2, CodecFixtures::tone(rate, 2, rate * 7));
        const auto expected = CodecFixtures::decodeAudioDirectly(encoded, rate, 2);
        std::string data;
        for (const auto& p : encoded.packets) data += p.bytes;
        auto file = open(wave(CodecFixtures::waveFormat(encoded, rate, 2), data));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->bitsPerSample, 16);
        if (codec != CodecFixtures::Audio::Mp3) {
            EXPECT_NEAR(static_cast<double>(file->audioSampleCount), 7.0 * rate, 0.05 * rate);
        }
        std::vector<int16_t> got;
        for (int block = 0; block < 3; ++block) {
            auto b = file->readAudio(block);
            for (int i = 0; i < b->samples; ++i)
                for (int c = 0; c < 2; ++c) got.push_back(sampleAt(*b, c, i));
        }
        // Any second fed twice or skipped would show in the samples.
        ASSERT_LE(got.size(), expected.size());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin()));
        // Block 5 after block 2 starts a fresh queue at byte rate × 5, on a block.
        auto five = file->readAudio(5);
        const int64_t start = static_cast<int64_t>(file->byteRate) * 5 / file->blockAlign * file->blockAlign;
        EXPECT_GE(file->nextSourcePosition, start + file->byteRate);
        if (codec != CodecFixtures::Audio::Mp3) {
            // ADPCM blocks decode on their own: the second matches the stream from that block on.
            const size_t first = static_cast<size_t>(start / file->blockAlign) * encoded.frameSamples * 2;
            EXPECT_EQ(sampleAt(*five, 0, 0), expected[first]);
            EXPECT_EQ(sampleAt(*five, 1, 100), expected[first + 201]);
        }
    }
}
