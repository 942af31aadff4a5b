// The decoders that split their input with a parser read past the bytes they
// are given; a source that ends where the process's memory ends must still
// decode without a read beyond it.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/codec/AudioCodec.h"
#include "tests/support/codec/CodecFixtures.h"

using namespace Platform::Codec;

TEST(AudioParserInput, ASourceEndingAtAnUnreadablePageIsReadOnlyUpToItsEnd)
{
    constexpr int rate = 44100;
    const auto stream =
        CodecFixtures::encodeAudio(CodecFixtures::Audio::Mp3, rate, 2, CodecFixtures::tone(rate, 2, rate / 10));
    ASSERT_GE(stream.packets.size(), 2u);
    const std::string format = CodecFixtures::waveFormat(stream, rate, 2);
    SoundFormat out;
    out.formatTag = 1;
    out.channels = 2;
    out.samplesPerSecond = rate;
    out.averageBytesPerSecond = rate * 4;
    out.blockAlign = 4;
    out.bitsPerSample = 16;
    std::unique_ptr<AudioStream> decoder;
    for (const auto& driver : enumerateAudioDrivers()) {
        const auto tags = driver->formatTags();
        int32_t result = 0;
        if (std::find(tags.begin(), tags.end(), uint32_t{stream.formatTag}) != tags.end())
            decoder = driver->openStream(format.data(), format.size(), out, result);
        if (decoder) break;
    }
    ASSERT_TRUE(decoder);

    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    auto* memory =
        static_cast<uint8_t*>(::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(memory, MAP_FAILED);
    ASSERT_EQ(::mprotect(memory + page, page, PROT_NONE), 0);
    // The first frame in two feeds: the parser keeps the first half and,
    // finding the frame's end at the end of the second, joins them.
    const std::string& first = stream.packets[0].bytes;
    ASSERT_LT(first.size(), page);
    std::vector<uint8_t> pcm(1 << 16);
    for (const auto& [from, to] : {std::pair<size_t, size_t>{0, first.size() / 2}, {first.size() / 2, first.size()}}) {
        uint8_t* source = memory + page - (to - from);
        std::memcpy(source, first.data() + from, to - from);
        StreamHeader header;
        header.source = source;
        header.sourceLength = static_cast<uint32_t>(to - from);
        header.destination = pcm.data();
        header.destinationLength = static_cast<uint32_t>(pcm.size());
        EXPECT_EQ(decoder->convert(header, 0), mmSysErrNoError);
        EXPECT_EQ(header.sourceLengthUsed, to - from);
    }
    ::munmap(memory, 2 * page);
}
