#pragma once
// The built-in reader of RIFF WAVE sound files: one second at a time straight
// from the "data" chunk, or through the sound decompressor when the format is
// compressed. A "data" size past the end of the file (an interrupted
// recording) is cut to the file at open, so the last second reads what is there.
#include <cstdint>
#include <memory>
#include <string>

#include "core/File.h"
#include "media/AudioDecompressor.h"
#include "plugin/AudioStreamFormat.h"
#include "plugin/InputPlugin.h"

namespace Plugin {

class WaveFileReader : public InputPlugin {
public:
    static constexpr const char* className = "class Plugin::WaveFileReader";

    WaveFileReader();
    std::shared_ptr<InputFile> open(const std::wstring& path, int32_t track) override;

    class WavFileInput : public InputFile {
    public:
        WavFileInput();
        ~WavFileInput() override;
        bool open(const std::wstring& path);
        std::shared_ptr<Media::AudioBlockBuffer> readAudio(int32_t block) override;

        System::File audioHandle;
        Media::AudioDecompressor audioDecoder;
        AudioMixdown mixdown;
        int64_t dataStart = 0;
        int64_t dataSize = 0;
        uint32_t blockAlign = 0;
        uint32_t byteRate = 0;
        int64_t nextSourcePosition = 0;
        int32_t lastBlock = -256;

        class FileParse;
    };
};

}  // namespace Plugin
