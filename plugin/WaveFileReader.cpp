#include "plugin/WaveFileReader.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/Failure.h"
#include "core/Log.h"
#include "media/RiffFile.h"
#include "plugin/AudioStreamFormat.h"
#include "plugin/ScratchBuffers.h"

namespace Plugin {

using namespace std::string_literals;

namespace {

constexpr uint32_t fcc(const char (&s)[5])
{
    return TORIVA_FOURCC(s[0], s[1], s[2], s[3]);
}

constexpr uint32_t maximumChannels = 8;
constexpr uint32_t maximumRate = 768000;

}  // namespace

class WaveFileReader::WavFileInput::FileParse {
public:
    explicit FileParse(WavFileInput& target) : target_(target), riff_(file_) {}

    void open(const std::wstring& path)
    {
        const char* place = "Plugin::WaveFileReader::WavFileInput::FileParse::open";
        file_.open(path, 0);
        Media::RiffFile::Chunk top;
        if (!riff_.getRiffChunk(fcc("WAVE"), top)) throw System::makeMessageException(place, "WAVE chunk not found.");
        Media::RiffFile::Chunk fmt;
        if (!riff_.findChunk(fcc("fmt "), fmt, top)) throw System::makeMessageException(place, "fmt chunk not found.");
        if (fmt.size > 65535) {
            System::Log::info(place, "invalid wav fmt size.");
            return;
        }
        // Shorter than the plain PCM record: nothing to read the format from.
        if (fmt.size < 16) return;
        std::vector<uint8_t> format(static_cast<size_t>(std::max<uint64_t>(fmt.size, sizeof(WAVEFORMATEX))), 0);
        file_.seek(static_cast<int64_t>(fmt.start));
        file_.readBlock(format.data(), static_cast<uint32_t>(fmt.size));
        System::DataBuffer& input = target_.audioDecoder.inputFormat;
        input.allocMemory(static_cast<uint32_t>(format.size()));
        std::memcpy(input.data(), format.data(), format.size());
        top.reset();
        Media::RiffFile::Chunk data;
        if (!riff_.findChunk(fcc("data"), data, top))
            throw System::makeMessageException(place, "data chunk not found.");
        // The walker has cut the size to the file.
        target_.dataStart = static_cast<int64_t>(data.start);
        target_.dataSize = static_cast<int64_t>(data.size);
        WAVEFORMATEX wf;
        std::memcpy(&wf, format.data(), sizeof wf);
        if (wf.nChannels == 0 || wf.nChannels > maximumChannels || wf.nSamplesPerSec == 0 ||
            wf.nSamplesPerSec > maximumRate)
            return;
        target_.bitsPerSample = wf.wBitsPerSample;
        target_.samplingRate = static_cast<int32_t>(wf.nSamplesPerSec);
        target_.channels = wf.nChannels;
        const uint32_t frameBytes = wf.nChannels * wf.wBitsPerSample / 8u;
        target_.blockAlign = wf.nBlockAlign != 0 ? wf.nBlockAlign : frameBytes;
        target_.byteRate = wf.nAvgBytesPerSec != 0 ? wf.nAvgBytesPerSec : frameBytes * wf.nSamplesPerSec;
        if (target_.blockAlign == 0 || target_.byteRate == 0) return;
        if (static_cast<uint64_t>(target_.byteRate) == static_cast<uint64_t>(target_.blockAlign) * wf.nSamplesPerSec) {
            target_.audioSampleCount = target_.dataSize / target_.blockAlign;
        } else {
            target_.audioSampleCount =
                static_cast<int64_t>(static_cast<double>(target_.dataSize) / target_.byteRate * wf.nSamplesPerSec);
        }
        target_.flags |= HasAudio;
    }

private:
    WavFileInput& target_;
    System::File file_;
    Media::RiffFile riff_;
};

WaveFileReader::WaveFileReader() : InputPlugin(L"Wave File Reader", L"WavFile (*.wav)\0*.wav\0"s, L"", ReadsAudio) {}

std::shared_ptr<InputFile> WaveFileReader::open(const std::wstring& path, int32_t)
{
    auto file = std::make_shared<WavFileInput>();
    if (!file->open(path)) return nullptr;
    return file;
}

WaveFileReader::WavFileInput::WavFileInput() = default;

WaveFileReader::WavFileInput::~WavFileInput()
{
    audioDecoder.close();
}

bool WaveFileReader::WavFileInput::open(const std::wstring& path)
{
    try {
        FileParse parse(*this);
        parse.open(path);
    } catch (const std::exception&) {
        return false;
    }
    if (hasAudio()) setUpAudioStream(*this, audioDecoder, mixdown);
    if (!hasAudio()) return false;
    try {
        audioHandle.open(path, 0);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

std::shared_ptr<Media::AudioBlockBuffer> WaveFileReader::WavFileInput::readAudio(int32_t block)
{
    if (!audioHandle.isOpen()) return nullptr;
    AudioBlockRead read(*this, mixdown);
    // Before the stream there is only silence.
    if (block < 0) return read.finish(0);
    const uint32_t bytes = read.sourceBytes();
    uint8_t* const dst = read.source();
    int64_t position = static_cast<int64_t>(byteRate) * block;
    uint32_t filled = 0;
    try {
        if (audioDecoder.isOpen()) {
            if (block == static_cast<int64_t>(lastBlock) + 1) {
                position = nextSourcePosition;
                filled += audioDecoder.takeOutput(dst, bytes);
            } else {
                // A compressed stream restarts on a whole block.
                position -= position % blockAlign;
                audioDecoder.clearSource();
            }
            lastBlock = block;
            while (filled < bytes) {
                const int64_t length = std::min<int64_t>(position + byteRate, dataSize) - position;
                if (length <= 0) break;
                audioHandle.seek(dataStart + position);
                audioDecoder.insertSourceData(audioHandle, static_cast<uint32_t>(length));
                position += length;
                nextSourcePosition = position;
                audioDecoder.decode();
                filled += audioDecoder.takeOutput(dst + filled, bytes - filled);
            }
        } else {
            const int64_t length = std::min<int64_t>(position + bytes, dataSize) - position;
            if (length > 0) {
                audioHandle.readBlockAt(dataStart + position, dst, static_cast<uint32_t>(length));
                filled = static_cast<uint32_t>(length);
            }
        }
    } catch (...) {
        lastBlock = -256;
        throw;
    }
    // Past the end of the data: silence.
    return read.finish(filled);
}

}  // namespace Plugin
