// Any bytes through the imaging layer's content sniffing, header probes and
// decoders.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/imaging/Imaging.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace Imaging = Platform::Imaging;
    Imaging::FrameInfo info;
    Imaging::probeMemory(data, size, info);
    Imaging::Decoder decoder;
    if (Imaging::failed(decoder.openMemory(data, size))) return 0;
    const auto& frame = decoder.info();
    // Large pictures are legal but only slow the search down.
    if (static_cast<uint64_t>(frame.width) * frame.height > 2048u * 2048u) return 0;
    const size_t pitch = static_cast<size_t>(frame.width) * 4 + 16;
    // Kept between runs: fresh frame-sized blocks would fill the sanitizer's quarantine.
    static std::vector<uint8_t> rows;
    rows.resize(pitch * frame.height);
    decoder.decode(rows.data(), pitch);
    decoder.decode(rows.data(), pitch, Imaging::Layout::PremultipliedBgra);
    return 0;
}
