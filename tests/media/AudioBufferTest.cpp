#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "media/AudioBuffer.h"
#include "tests/support/TestSupport.h"

using Media::AudioBlockBuffer;
using Media::AudioBuffer;
using Media::RawAudioBuffer;
using Media::SourceAudioBuffer;

namespace {

void setSource(SourceAudioBuffer& s, int format, int bits, int channels, const void* bytes, uint32_t n)
{
    s.format = format;
    s.bitsPerSample = bits;
    s.channels = channels;
    s.samplingRate = 48000;
    s.data.allocMemory(n);
    if (n) std::memcpy(s.data.data(), bytes, n);
}

void fill(AudioBuffer& b, int samples, int channels, float start)
{
    b.allocate(samples, channels);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i) b.getChannel(c)[i] = start + c * 1000 + i;
}

RawAudioBuffer target(int format, int bits, int channels)
{
    RawAudioBuffer t;
    t.format = format;
    t.bitsPerSample = bits;
    t.channels = channels;
    t.blockAlign = channels * bits / 8;
    return t;
}

}  // namespace

TEST(AudioBlock, IntegerSourcesBecomeTwoChannelsOfScaledFloats)
{
    SourceAudioBuffer s;
    const int16_t stereo[] = {-32768, 32767, 16384, -1, 7};  // 10 bytes: the odd tail is dropped
    setSource(s, 1, 16, 2, stereo, sizeof stereo);
    AudioBlockBuffer a(s);
    ASSERT_EQ(a.samples, 2);
    ASSERT_EQ(a.channels, 2);
    EXPECT_EQ(a.getChannel(0)[0], -1.0f);
    EXPECT_EQ(a.getChannel(1)[0], 32767.0f / 32768.0f);
    EXPECT_EQ(a.getChannel(0)[1], 0.5f);
    EXPECT_EQ(a.getChannel(1)[1], -1.0f / 32768.0f);
    EXPECT_EQ(a.channel0.size(), 8u);
    EXPECT_EQ(a.channel0.capacity() % 32, 0u);

    const int16_t mono[] = {100, -200, 300};
    setSource(s, 1, 16, 1, mono, sizeof mono);
    AudioBlockBuffer m(s);
    ASSERT_EQ(m.samples, 3);
    ASSERT_EQ(m.channels, 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m.getChannel(0)[i], mono[i] / 32768.0f);
        EXPECT_EQ(m.getChannel(1)[i], mono[i] / 32768.0f);
    }

    // 24-bit little-endian: 0x800000, 0x7FFFFF, 0x000001, 0xFFFFFF.
    const uint8_t pcm24[] = {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x12};
    setSource(s, 1, 24, 2, pcm24, sizeof pcm24);
    AudioBlockBuffer b24(s);
    ASSERT_EQ(b24.samples, 2);
    EXPECT_EQ(b24.getChannel(0)[0], -1.0f);
    EXPECT_EQ(b24.getChannel(1)[0], 8388607.0f / 8388608.0f);
    EXPECT_EQ(b24.getChannel(0)[1], 1.0f / 8388608.0f);
    EXPECT_EQ(b24.getChannel(1)[1], -1.0f / 8388608.0f);

    setSource(s, 1, 24, 1, pcm24, sizeof pcm24);
    AudioBlockBuffer m24(s);
    ASSERT_EQ(m24.samples, 4);
    ASSERT_EQ(m24.channels, 2);
    EXPECT_EQ(m24.getChannel(1)[0], -1.0f);
    EXPECT_EQ(m24.getChannel(1)[3], -1.0f / 8388608.0f);
}

TEST(AudioBlock, FloatSourcesKeepTheirValuesAndMonoStaysMono)
{
    SourceAudioBuffer s;
    const float stereo[] = {0.25f, -0.5f, 2.0f, -3.0f, 9.0f};
    setSource(s, 3, 32, 2, stereo, sizeof stereo);
    AudioBlockBuffer a(s);
    ASSERT_EQ(a.samples, 2);
    ASSERT_EQ(a.channels, 2);
    EXPECT_EQ(a.getChannel(0)[1], 2.0f);
    EXPECT_EQ(a.getChannel(1)[1], -3.0f);  // nothing clamps inside the float domain

    setSource(s, 3, 32, 1, stereo, sizeof stereo);
    AudioBlockBuffer m(s);
    ASSERT_EQ(m.samples, 5);
    ASSERT_EQ(m.channels, 1);
    EXPECT_EQ(m.channel1.data(), nullptr);
    EXPECT_EQ(m.getChannel(1), m.getChannel(0));
    EXPECT_EQ(m.getChannel(1)[4], 9.0f);
}

TEST(AudioBlock, UnconvertibleSourcesGiveAnEmptyBlockAndAWarning)
{
    const struct {
        int format, bits, channels;
    } cases[] = {{1, 8, 1}, {1, 32, 2}, {3, 64, 2}, {1, 16, 6}, {2, 16, 2}, {3, 32, 0}};
    for (const auto& c : cases) {
        TestSupport::LogCapture log;
        SourceAudioBuffer s;
        const uint8_t bytes[64] = {};
        setSource(s, c.format, c.bits, c.channels, bytes, sizeof bytes);
        AudioBlockBuffer a(s);
        EXPECT_EQ(a.samples, 0);
        EXPECT_EQ(a.channels, 2);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].type, "WARN");
        EXPECT_EQ(log.lines[0].place, "Media::AudioBlockBuffer::AudioBlockBuffer");
        EXPECT_EQ(log.lines[0].text,
                  fmt::format("can not convert audio data. format={} bit={} channel={}", c.format, c.bits, c.channels));
    }
}

TEST(AudioBlock, SixteenBitOutputRoundsToEvenAndSaturates)
{
    const float in[] = {1.0f,
                        -1.0f,
                        0.5f,
                        3.0f / 65536,
                        5.0f / 65536,
                        7.0f / 65536,
                        -3.0f / 65536,
                        2.0f,
                        -5.0f,
                        1e6f,
                        -1e30f,
                        std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::quiet_NaN(),
                        32767.4f / 32768,
                        32767.5f / 32768,
                        0.0f,
                        -0.0f};
    const int16_t out[] = {32767, -32768, 16384, 2, 2,     4,     -2, 32767, -32768,
                           32767, -32768, 32767, 0, 32767, 32767, 0,  0};
    const int n = sizeof in / sizeof in[0];
    AudioBuffer a;
    a.allocate(n, 2);
    for (int i = 0; i < n; ++i) {
        a.getChannel(0)[i] = in[i];
        a.getChannel(1)[i] = 0.25f;
    }
    RawAudioBuffer t = target(1, 16, 2);
    a.convertTo(t);
    ASSERT_EQ(t.samples, n);
    ASSERT_EQ(t.data.size(), static_cast<uint32_t>(n * 4));
    EXPECT_EQ(t.data.capacity() % 64, 0u);
    const auto* p = t.data.as<int16_t>();
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(p[2 * i], out[i]) << i;
        EXPECT_EQ(p[2 * i + 1], 8192) << i;
    }
}

TEST(AudioBlock, FloatOutputsInterleaveOrSum)
{
    AudioBuffer a;
    fill(a, 11, 2, 0.0f);
    RawAudioBuffer st = target(3, 32, 2);
    a.convertTo(st);
    ASSERT_EQ(st.samples, 11);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(st.data.as<float>()[2 * i], float(i));
        EXPECT_EQ(st.data.as<float>()[2 * i + 1], 1000.0f + i);
    }
    RawAudioBuffer mono = target(3, 32, 1);
    a.convertTo(mono);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(mono.data.as<float>()[i], 1000.0f + 2 * i);

    AudioBuffer one;
    fill(one, 9, 1, 0.25f);
    one.convertTo(mono);
    ASSERT_EQ(mono.samples, 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(mono.data.as<float>()[i], 2 * (0.25f + i));
}

TEST(AudioBlock, UnsupportedTargetsThrowTheFormattedNote)
{
    TestSupport::LogCapture log;
    AudioBuffer a;
    fill(a, 4, 2, 0.0f);
    const struct {
        int format, bits, channels, blockAlign;
    } cases[] = {{1, 24, 2, 6}, {1, 16, 1, 2}, {3, 64, 2, 16}, {3, 32, 6, 24}, {1, 16, 2, 2}};
    for (const auto& c : cases) {
        RawAudioBuffer t = target(c.format, c.bits, c.channels);
        t.blockAlign = c.blockAlign;
        try {
            a.convertTo(t);
            FAIL();
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()),
                      fmt::format("audio format not supported.\n\n[Note]\nformat = {}, bit = {}, ch = {}\n\n[Place]\n"
                                  "Media::AudioBuffer::convertTo()",
                                  c.format, c.bits, c.channels));
        }
        EXPECT_EQ(t.samples, 0);
    }
}

TEST(AudioBlock, CopyFromClipsToTheDestinationAndMixesChannelCounts)
{
    AudioBuffer src, dst;
    fill(src, 100, 2, 0.0f);
    dst.allocate(10, 2);
    dst.clear();
    EXPECT_EQ(dst.copyFrom(8, src, 0, 100), 10);
    EXPECT_EQ(dst.getChannel(0)[8], 0.0f);
    EXPECT_EQ(dst.getChannel(0)[9], 1.0f);
    EXPECT_EQ(dst.getChannel(1)[9], 1001.0f);
    EXPECT_EQ(dst.copyFrom(3, src, 50, 50), 3);
    EXPECT_EQ(dst.copyFrom(0, src, 95, 200), 5);  // never past the source's samples

    AudioBuffer mono;
    mono.allocate(4, 1);
    EXPECT_EQ(mono.copyFrom(0, src, 10, 14), 4);
    EXPECT_EQ(mono.getChannel(0)[0], 1010.0f);  // the right channel lands last

    AudioBuffer monoSource;
    fill(monoSource, 4, 1, 7.0f);
    EXPECT_EQ(dst.copyFrom(0, monoSource, 0, 4), 4);
    EXPECT_EQ(dst.getChannel(0)[3], 10.0f);
    EXPECT_EQ(dst.getChannel(1)[3], 10.0f);
}

TEST(AudioBlock, ClearFromZeroesOnlyTheTail)
{
    for (int start : {0, 3, 8, 13}) {
        AudioBuffer a;
        fill(a, 21, 2, 1.0f);
        a.clearFrom(start);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 21; ++i)
                ASSERT_EQ(a.getChannel(c)[i], i < start ? 1.0f + c * 1000 + i : 0.0f) << start << " " << i;
    }
    AudioBuffer a;
    fill(a, 5, 2, 1.0f);
    a.clearFrom(5);
    a.clearFrom(10);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(a.getChannel(1)[i], 1001.0f + i);

    const auto copy = a.clone();
    ASSERT_EQ(copy->samples, 5);
    ASSERT_EQ(copy->channels, 2);
    EXPECT_NE(copy->getChannel(1), a.getChannel(1));
    EXPECT_EQ(copy->getChannel(1)[4], 1005.0f);
    a.clear();
    EXPECT_EQ(a.getChannel(0)[4], 0.0f);
    EXPECT_EQ(copy->getChannel(0)[4], 5.0f);
}

TEST(AudioBlock, AllocateReusesMemoryAndFreesTheSecondChannelForMono)
{
    AudioBuffer a;
    a.allocate(48000, 2);
    void* left = a.channel0.data();
    a.allocate(1000, 2);
    EXPECT_EQ(a.channel0.data(), left);
    EXPECT_EQ(a.channel0.size(), 4000u);
    a.allocate(1000, 1);
    EXPECT_EQ(a.channel1.data(), nullptr);
    TestSupport::LogCapture log;
    EXPECT_THROW(a.allocate(-1, 2), std::exception);
}
