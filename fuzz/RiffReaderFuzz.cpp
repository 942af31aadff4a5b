// Any bytes as an AVI or WAVE file through its reader: the RIFF walk, the
// headers, indexes or data chunk, then a few frames and seconds of what the
// file promises (with the seeds: B-frame movies, surround sound mixed to
// stereo). Built once per reader (FUZZ_WAVE picks the WAVE one).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "fuzz/FuzzSupport.h"
#include "plugin/ScratchBuffers.h"
#ifdef FUZZ_WAVE
#include "plugin/WaveFileReader.h"
using Reader = Plugin::WaveFileReader;
constexpr const char* fileName = "/input.wav";
#else
#include "plugin/AviFileReader.h"
using Reader = Plugin::AviFileReader;
constexpr const char* fileName = "/input.avi";
#endif

namespace {

std::string path()
{
    static const std::string file = [] { return FuzzSupport::temporaryFolder().string() + fileName; }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Plugin::ScratchBuffers& scratch = System::acquireInstance<Plugin::ScratchBuffers>();
    (void)scratch;
    static Reader reader;
    FILE* f = std::fopen(path().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    try {
        auto file = reader.open(System::String::utf8ToWide(path()), 0);
        if (!file) return 0;
        // Front to back, then seeks back and to the middle: the reordering of
        // B-frame pictures feeds ahead, drains at the end and restarts.
        if (file->hasVideo())
            for (int frame : {0, 1, 2, file->frameCount - 1, 0, file->frameCount / 2, 1}) {
                try {
                    file->readVideo(frame);
                } catch (const std::exception&) {
                }
            }
        if (file->hasAudio()) {
            const int64_t last = file->samplingRate > 0 ? file->audioSampleCount / file->samplingRate : 0;
            for (int64_t block : {int64_t{0}, int64_t{1}, last, int64_t{3}}) {
                try {
                    file->readAudio(static_cast<int32_t>(block > INT32_MAX ? INT32_MAX : block));
                } catch (const std::exception&) {
                }
            }
        }
    } catch (const std::exception&) {
        // A clear error is a fine answer to a hostile file.
    }
    return 0;
}
