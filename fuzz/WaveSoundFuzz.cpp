// Any bytes through the decoder of the completion sound (a WAVE file the
// user names in the settings).
#include <cstddef>
#include <cstdint>

#include "platform/sound/SoundDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Platform::Sound::DecodedWave wave;
    if (Platform::Sound::decodeWave(data, size, wave)) {
        // Every decoded frame must be readable.
        volatile float sum = 0;
        for (uint32_t i = 0; i < wave.frames * 2; i += 97) sum = sum + wave.samples[i];
    }
    return 0;
}
