#include "output/AviWriter.h"

#include <unistd.h>

#include <atomic>
#include <cstring>

#include "core/Failure.h"
#include "core/FileName.h"
#include "platform/os/Files.h"

namespace Plugin {

uint64_t AviWriter::segmentLimit = AviWriter::defaultSegmentLimit;

namespace {

void put16(uint8_t* p, uint16_t v)
{
    std::memcpy(p, &v, 2);
}
void put32(uint8_t* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}
void put64(uint8_t* p, uint64_t v)
{
    std::memcpy(p, &v, 8);
}
void putFourcc(uint8_t* p, const char* fourcc)
{
    std::memcpy(p, fourcc, 4);
}

const uint8_t zeros[2048]{};

}  // namespace

AviWriter::AviWriter(const std::wstring& path, const Format& format) : target_(path), format_(format)
{
    static std::atomic<unsigned> counter{0};
    blockAlign_ = format.bitsPerSample / 8u * format.channels;
    target_ = System::FileName::expanded(path);
    // A finished file replaces its target only when whole; a device such as
    // /dev/null cannot be replaced (a rename would put a plain file in its
    // place) and is written directly, and a folder, pipe or socket, which
    // cannot take the header written back at the end, is refused before any
    // frame is rendered.
    const auto kind = Platform::Os::pathKind(Platform::Os::resolveLinks(System::FileName::toNative(target_)));
    if (kind == Platform::Os::PathKind::Directory || kind == Platform::Os::PathKind::Other) {
        throw System::makeFormattedNoteException("Plugin::AviWriter::AviWriter", "failed to open file.", L"%s",
                                                 target_.c_str());
    }
    inPlace_ = kind == Platform::Os::PathKind::Device;
    temporary_ =
        inPlace_ ? target_ : target_ + L".tmp" + std::to_wstring(::getpid()) + L"_" + std::to_wstring(counter++);
    file_.open(temporary_, 1);
    entries_.reserve(format.reserveEntries);

    riffStart_ = beginList("RIFF", "AVI ");
    const uint64_t hdrl = beginList("LIST", "hdrl");

    const BITMAPINFOHEADER& bi = format.video;
    uint8_t* m = mainHeader_;
    put32(m + 0, static_cast<uint32_t>(static_cast<double>(format.scale) * 1000000.0 / format.rate));
    put32(m + 12, 0x810);
    put32(m + 24, 2);
    put32(m + 32, static_cast<uint32_t>(bi.biWidth));
    put32(m + 36, static_cast<uint32_t>(bi.biHeight));
    writeChunk("avih", mainHeader_, sizeof mainHeader_);
    mainHeaderPosition_ = position_ - sizeof mainHeader_;

    uint64_t strl = beginList("LIST", "strl");
    uint8_t* v = videoHeader_;
    putFourcc(v, "vids");
    put32(v + 4, bi.biCompression);
    put32(v + 20, static_cast<uint32_t>(format.scale));
    put32(v + 24, static_cast<uint32_t>(format.rate));
    put32(v + 56, static_cast<uint32_t>(bi.biWidth));
    put32(v + 60, static_cast<uint32_t>(bi.biHeight));
    writeChunk("strh", videoHeader_, sizeof videoHeader_);
    videoHeaderPosition_ = position_ - sizeof videoHeader_;
    writeChunk("strf", &bi, sizeof bi);
    writeZeroChunk("JUNK", sizeof videoIndex_.image, &videoIndex_.position);
    endAt(strl);

    strl = beginList("LIST", "strl");
    uint8_t* a = audioHeader_;
    putFourcc(a, "auds");
    put32(a + 4, format.waveFormatTag);
    put32(a + 20, blockAlign_);
    put32(a + 24, blockAlign_ * static_cast<uint32_t>(format.audioRate));
    put32(a + 44, blockAlign_);
    writeChunk("strh", audioHeader_, sizeof audioHeader_);
    audioHeaderPosition_ = position_ - sizeof audioHeader_;
    WAVEFORMATEX wf{};
    wf.wFormatTag = format.waveFormatTag;
    wf.nChannels = format.channels;
    wf.nSamplesPerSec = static_cast<uint32_t>(format.audioRate);
    wf.nAvgBytesPerSec = blockAlign_ * static_cast<uint32_t>(format.audioRate);
    wf.nBlockAlign = static_cast<uint16_t>(blockAlign_);
    wf.wBitsPerSample = format.bitsPerSample;
    wf.cbSize = 0;
    static_assert(sizeof wf == 18);
    writeChunk("strf", &wf, sizeof wf);
    writeZeroChunk("JUNK", sizeof audioIndex_.image, &audioIndex_.position);
    endAt(strl);

    writeZeroChunk("JUNK", sizeof odml_, &odmlPosition_);
    endAt(hdrl);
    writePadding();
    moviStart_ = beginList("LIST", "movi");

    for (SuperIndex* s : {&videoIndex_, &audioIndex_}) {
        put16(s->image, 4);
        putFourcc(s->image + 8, s == &videoIndex_ ? "00db" : "01wb");
    }
    putFourcc(odml_, "odml");
    putFourcc(odml_ + 4, "dmlh");
    put32(odml_ + 8, 248);
}

AviWriter::~AviWriter()
{
    if (committed_) return;
    file_.close();
    if (!inPlace_) Platform::Os::deleteFile(System::FileName::toNative(temporary_));
}

void AviWriter::write(const void* data, uint32_t size)
{
    file_.write(data, size);
    position_ += size;
}

void AviWriter::writeFourcc(const char* fourcc)
{
    write(fourcc, 4);
}

void AviWriter::write32(uint32_t value)
{
    write(&value, 4);
}

uint64_t AviWriter::beginList(const char* list, const char* type)
{
    uint8_t head[12];
    putFourcc(head, list);
    put32(head + 4, 0);
    putFourcc(head + 8, type);
    write(head, sizeof head);
    return position_ - 4;
}

uint64_t AviWriter::beginChunk(const char* fourcc)
{
    uint8_t head[8];
    putFourcc(head, fourcc);
    put32(head + 4, 0);
    write(head, sizeof head);
    return position_;
}

void AviWriter::endAt(uint64_t start)
{
    const uint32_t size = static_cast<uint32_t>(position_ - start);
    file_.seek(static_cast<int64_t>(start - 4));
    file_.write(&size, 4);
    file_.seek(static_cast<int64_t>(position_));
}

void AviWriter::writeChunk(const char* fourcc, const void* data, uint32_t size)
{
    uint8_t head[8];
    putFourcc(head, fourcc);
    put32(head + 4, size);
    write(head, sizeof head);
    if (size) write(data, size);
    if (size & 1) write(zeros, 1);
}

void AviWriter::writeZeroChunk(const char* fourcc, uint32_t size, uint64_t* dataPosition)
{
    uint8_t head[8];
    putFourcc(head, fourcc);
    put32(head + 4, size);
    write(head, sizeof head);
    if (dataPosition) *dataPosition = position_;
    while (size > 0) {
        const uint32_t n = size < sizeof zeros ? size : static_cast<uint32_t>(sizeof zeros);
        write(zeros, n);
        size -= n;
    }
}

void AviWriter::rewrite(uint64_t position, const void* data, uint32_t size)
{
    file_.seek(static_cast<int64_t>(position));
    file_.write(data, size);
    file_.seek(static_cast<int64_t>(position_));
}

void AviWriter::changeFourcc(uint64_t dataPosition, const char* fourcc)
{
    rewrite(dataPosition - 8, fourcc, 4);
}

void AviWriter::writePadding()
{
    // The first chunk of the following 'movi' list starts on a 2048-byte boundary.
    const uint32_t padding = 2048 - static_cast<uint32_t>((position_ + 20) % 2048);
    writeZeroChunk("JUNK", padding, nullptr);
}

void AviWriter::writeVideo(const void* data, uint32_t size)
{
    entries_.push_back({position_, size, 0});
    if (size > maxVideoChunk_) maxVideoChunk_ = size;
    ++videoFrames_;
    writeChunk("00db", data, size);
}

void AviWriter::writeAudio(const void* data, uint32_t size, uint32_t samples)
{
    entries_.push_back({position_, size, 1});
    if (size > maxAudioChunk_) maxAudioChunk_ = size;
    audioSamples_ += samples;
    writeChunk("01wb", data, size);
}

void AviWriter::writeStandardIndex(const char* fourcc, const char* chunkId, uint16_t stream, SuperIndex& super,
                                   uint32_t duration)
{
    uint32_t n = 0;
    for (const Entry& e : entries_) n += e.stream == stream;
    const uint32_t size = 24 + 8 * n;
    if (super.entries < static_cast<uint32_t>(maxSegments)) {
        uint8_t* entry = super.image + 24 + 16 * super.entries;
        put64(entry, position_);
        put32(entry + 8, size);
        put32(entry + 12, duration);
        ++super.entries;
        put32(super.image + 4, super.entries);
        rewrite(super.position, super.image, sizeof super.image);
    }
    indexBuffer_.resize(size);
    uint8_t* p = indexBuffer_.data();
    put16(p, 2);
    p[2] = 0;
    p[3] = 1;
    put32(p + 4, n);
    putFourcc(p + 8, chunkId);
    const uint64_t base = moviStart_ + 4;
    put64(p + 12, base);
    put32(p + 20, 0);
    uint8_t* out = p + 24;
    for (const Entry& e : entries_) {
        if (e.stream != stream) continue;
        put32(out, static_cast<uint32_t>(e.position + 8 - base));
        put32(out + 4, e.size & 0x7FFFFFFFu);
        out += 8;
    }
    writeChunk(fourcc, indexBuffer_.data(), size);
}

void AviWriter::finishSegment()
{
    const bool first = segmentCount_ == 0;
    if (extended_) {
        if (first) {
            changeFourcc(videoIndex_.position, "indx");
            changeFourcc(audioIndex_.position, "indx");
        }
        writeStandardIndex("ix00", "00db", 0, videoIndex_, static_cast<uint32_t>(videoFrames_ - framesBefore_));
        writeStandardIndex("ix01", "01wb", 1, audioIndex_, static_cast<uint32_t>(audioSamples_ - samplesBefore_));
    }
    endAt(moviStart_);
    if (first) {
        indexBuffer_.resize(entries_.size() * 16);
        uint8_t* p = indexBuffer_.data();
        for (const Entry& e : entries_) {
            putFourcc(p, e.stream == 0 ? "00db" : "01wb");
            put32(p + 4, 0x10);
            put32(p + 8, static_cast<uint32_t>(e.position - moviStart_));
            put32(p + 12, e.size);
            p += 16;
        }
        writeChunk("idx1", indexBuffer_.data(), static_cast<uint32_t>(indexBuffer_.size()));
    }
    endAt(riffStart_);
    if (first) {
        put32(mainHeader_ + 16, static_cast<uint32_t>(videoFrames_));
        rewrite(mainHeaderPosition_, mainHeader_, sizeof mainHeader_);
    }
    if (extended_) {
        if (first) changeFourcc(odmlPosition_, "LIST");
        put32(odml_ + 12, static_cast<uint32_t>(videoFrames_));
        rewrite(odmlPosition_, odml_, sizeof odml_);
    }
    put32(videoHeader_ + 32, static_cast<uint32_t>(videoFrames_));
    put32(videoHeader_ + 36, maxVideoChunk_);
    rewrite(videoHeaderPosition_, videoHeader_, sizeof videoHeader_);
    put32(audioHeader_ + 32, static_cast<uint32_t>(audioSamples_));
    put32(audioHeader_ + 36, maxAudioChunk_);
    rewrite(audioHeaderPosition_, audioHeader_, sizeof audioHeader_);
}

void AviWriter::endFrame()
{
    if (position_ - segmentStart_ < segmentLimit) return;
    extended_ = true;
    finishSegment();
    ++segmentCount_;
    segmentStart_ = position_;
    framesBefore_ = videoFrames_;
    samplesBefore_ = audioSamples_;
    entries_.clear();
    if (segmentCount_ >= maxSegments) {
        // The file holds every finished segment and is kept; the error still says why it stops.
        commit();
        throw System::makeMessageException("Plugin::AviFileSaveFile::changeRiffChunk",
                                           "exceeded super index entry max.");
    }
    riffStart_ = beginList("RIFF", "AVIX");
    writePadding();
    moviStart_ = beginList("LIST", "movi");
}

void AviWriter::finish()
{
    finishSegment();
    commit();
}

void AviWriter::commit()
{
    file_.close();
    if (inPlace_) {
        committed_ = true;
        return;
    }
    const std::string from = System::FileName::toNative(temporary_);
    // Through a link the file it names is replaced, and the link stays.
    const std::string to = Platform::Os::resolveLinks(System::FileName::toNative(target_));
    if (!Platform::Os::replaceFile(from, to))
        throw System::makeLastErrorException("MoveFileExW", "Plugin::AviWriter::commit");
    committed_ = true;
}

}  // namespace Plugin
