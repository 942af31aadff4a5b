#pragma once
// The built-in reader of RIFF AVI files, with the OpenDML large-file
// extension. Opening parses the headers and the index once; frames are read
// by seeking to indexed chunks and decoding them, audio one second at a time
// from indexed chunks. Every size and count of the file is bounded by the
// bytes that hold it, so a damaged or hostile file fails its open or its read
// with an error, never with a crash, a hang or a huge allocation.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/File.h"
#include "media/AudioDecompressor.h"
#include "media/VideoDecompressor.h"
#include "plugin/AudioStreamFormat.h"
#include "plugin/InputPlugin.h"

namespace Plugin {

class VideoReadAhead;

class AviFileReader : public InputPlugin {
public:
    static constexpr const char* className = "class Plugin::AviFileReader";

    AviFileReader();
    std::shared_ptr<InputFile> open(const std::wstring& path, int32_t track) override;
};

class AviFileInput : public InputFile {
public:
    struct VideoEntry {
        int64_t position = 0;
        uint32_t size = 0;
        bool delta = false;  // not a key frame
    };
    struct AudioEntry {
        int64_t streamPosition = 0;  // bytes of the stream before this chunk
        int64_t position = 0;
        uint32_t size = 0;
    };

    AviFileInput();
    ~AviFileInput() override;

    // False for a file this reader cannot read (the failure is logged).
    bool open(const std::wstring& path);
    std::shared_ptr<Media::ImageBuffer> readVideo(int32_t frame) override;
    std::shared_ptr<Media::AudioBlockBuffer> readAudio(int32_t block) override;
    // Whether later frames are being decoded ahead (after reads in frame order).
    bool readsAhead() const { return readAhead_ != nullptr; }

    System::File videoHandle;
    System::File audioHandle;
    std::vector<VideoEntry> videoIndex;
    std::vector<AudioEntry> audioIndex;
    Media::VideoDecompressor videoDecoder;
    Media::AudioDecompressor audioDecoder;
    AudioMixdown mixdown;
    uint32_t codec = 0;
    bool decodesVideo = false;  // frames go through the decompressor
    int32_t lastDecodedFrame = -256;
    // Decoding pictures that come out in display order, later than their
    // inputs: the next index entry to feed, and the frame the next picture
    // shows once the pictures of inputs before the anchor have passed.
    struct ReorderState {
        bool valid = false;
        int32_t nextInput = 0;
        int32_t anchor = 0;
        bool anchored = false;
        int32_t nextPicture = 0;
        // Pictures coded after a key frame but shown before it (an open GOP).
        enum class Leading { Unknown, None, Some } leading = Leading::Unknown;
    } reorder;
    uint32_t audioBlockAlign = 0;
    uint32_t indexAudioBlocks = 0;
    uint32_t audioHeaderRate = 0;
    uint32_t audioHeaderScale = 0;
    uint32_t audioHeaderLength = 0;
    uint32_t currentAudioChunk = 0;
    int32_t lastAudioBlock = -256;

    class FileParse;

private:
    bool openVideoDecoder();
    // The picture the read-ahead holds for the frame, if any.
    std::shared_ptr<Media::ImageBuffer> takeReadAhead(int32_t target);
    // After a decoded read: a run of reads in frame order starts decoding ahead.
    void noteSequentialRead(int32_t target);
    void readVideoFrames(int32_t target);
    // Leaves the picture of the target held in the decoder, to be drawn.
    void readReorderedFrames(int32_t target);
    void readVideoEntry(int32_t index);
    void readUncompressedFrame(int32_t target, Media::ImageBuffer& image);

    std::wstring path_;
    int32_t lastRead_ = -256;
    int32_t sequentialReads_ = 0;
    // The read-ahead gave the last picture: the decoder's own is older.
    bool readAheadServed_ = false;
    bool readAheadRefused_ = false;
    std::unique_ptr<VideoReadAhead> readAhead_;
};

}  // namespace Plugin
