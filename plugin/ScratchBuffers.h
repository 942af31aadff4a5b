#pragma once
// The four process-wide scratch buffers of media reading and writing, each
// with the mutex its user holds for as long as it uses the buffer. Every
// reader's readVideo holds the video read buffer and every readAudio the
// audio read buffer, so all video reads of the process are serialised, and
// so are all audio reads. They live here rather than in the cache service
// because the readers sit below the caches. Created just before the input
// service; reached through its singleton slot.
#include <mutex>
#include <vector>

#include "core/AlignedBuffer.h"
#include "media/AudioBuffer.h"
#include "media/WinTypes.h"
#include "platform/os/ScatterFile.h"

namespace Plugin {

class ScratchBuffers {
public:
    ScratchBuffers() = default;
    ScratchBuffers(const ScratchBuffers&) = delete;
    ScratchBuffers& operator=(const ScratchBuffers&) = delete;

    // The object in the slot; throws when it has not been created.
    static ScratchBuffers& get();

    std::mutex videoReadMutex;
    System::AlignedBuffer videoRead;
    BITMAPINFOHEADER videoReadHeader{};
    // Where each stored row goes when rows are read straight into an image.
    std::vector<Platform::Os::ReadSlice> videoReadRows;

    std::mutex audioReadMutex;
    Media::SourceAudioBuffer audioRead;
    // A second of more than two channels before its mix down to stereo.
    System::AlignedBuffer audioMixSource;

    // The AVI writer and the video callback of output plug-ins.
    std::mutex conversionMutex;
    System::AlignedBuffer conversion;
    BITMAPINFOHEADER conversionHeader{};

    // The audio callback of output plug-ins.
    std::mutex outputAudioMutex;
    Media::RawAudioBuffer outputAudio;
};

}  // namespace Plugin
