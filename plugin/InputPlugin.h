#pragma once
// The reader side of media input: a reader (built in or a plug-in) opens a
// file into an InputFile, from which frames and one-second audio blocks are
// read. Both are shared through std::shared_ptr; the input service owns the
// readers, and an opened file lives as long as anyone holds it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/AudioBuffer.h"
#include "media/ImageBuffer.h"

namespace System {
class IniFile;
}

namespace Plugin {

class InputPlugin;

class InputFile {
public:
    enum Flags : int32_t {
        HasVideo = 1,
        HasAudio = 2,
        MultiTrack = 4,      // the track counts are valid
        OwnTimeToFrame = 8,  // the file maps time to frame itself
    };

    InputPlugin* owner = nullptr;  // set by the service after a successful open
    int32_t flags = 0;
    int32_t frameCount = 0;
    int32_t pixelFormat = 0;  // DXGI number: 87, 88, 107, 13, 11, 10 (28 from the imaging layer)
    int32_t width = 0;
    int32_t height = 0;
    uint32_t rate = 0;  // frames per second = rate / scale
    uint32_t scale = 0;
    int32_t videoTrackCount = 0;
    int64_t audioSampleCount = 0;  // sample frames of the whole stream
    int32_t sampleFormat = 0;      // 1 integer PCM, 3 IEEE float
    int32_t bitsPerSample = 0;
    int32_t channels = 0;
    int32_t samplingRate = 0;
    int32_t audioTrackCount = 0;

    InputFile() = default;
    virtual ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // The base throws "not implement.".
    virtual std::shared_ptr<Media::ImageBuffer> readVideo(int32_t frame);
    // Exactly one second: block n holds sample frames n × rate to (n + 1) × rate.
    virtual std::shared_ptr<Media::AudioBlockBuffer> readAudio(int32_t block);
    // lround(time × rate / scale), clamped to the frames that exist.
    virtual int32_t timeToFrame(double time);

    bool hasVideo() const { return (flags & HasVideo) != 0; }
    bool hasAudio() const { return (flags & HasAudio) != 0; }
};

class InputPlugin {
public:
    enum Flags : int32_t {
        ReadsVideo = 1,
        ReadsAudio = 2,
        HasSetting = 4,
        ReadsImage = 8,
    };

    std::wstring name;
    // Pairs of description and pattern list, each followed by a NUL (the
    // final double NUL is not part of the string).
    std::wstring fileFilter;
    std::wstring information;
    int32_t flags = 0;
    std::string sectionName;  // "Input." and the UTF-8 name

    // Bound to the section: the place in the candidate order, and the user's
    // comma-separated extensions that replace the filter's own.
    int32_t priority = 0;
    std::wstring ext;

    InputPlugin(std::wstring name, std::wstring fileFilter, std::wstring information, int32_t flags);
    // Writes "priority" and "ext" back into the settings file.
    virtual ~InputPlugin();
    InputPlugin(const InputPlugin&) = delete;
    InputPlugin& operator=(const InputPlugin&) = delete;

    // Path without a track prefix; empty when this reader cannot read the file.
    virtual std::shared_ptr<InputFile> open(const std::wstring& path, int32_t track) = 0;
    // The base throws "not implement.".
    virtual void showSetting(void* ownerWindow);

    // The override split at every ',' as written, else the filter's own
    // extensions (lower case, without "*.").
    std::vector<std::wstring> getExtensions() const;
    // Empty, or the filter's own extensions joined with ',', clears the override.
    void setExtensions(const std::wstring& text);
    // Names the section, gives "priority" its default and applies the file.
    void initializeSetting(int32_t defaultPriority, System::IniFile& settingsFile);

private:
    struct Settings;
    std::unique_ptr<Settings> settings_;
};

}  // namespace Plugin
