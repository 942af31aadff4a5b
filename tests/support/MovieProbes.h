#pragma once
// Input probes for tests that need media files without reading any: every
// file of the given extensions opens as video of one size, rate and length.
#include <string>
#include <vector>

#include "effect/RegistryHooks.h"

namespace TestSupport {

inline Effect::InputProbes movieProbes(std::vector<std::wstring> extensions, int width, int height, int frames)
{
    Effect::InputProbes probes;
    probes.videoExtensions = [extensions] { return extensions; };
    probes.openInput = [width, height, frames](const std::wstring&, Effect::InputFileInfo& info) {
        info.hasVideo = true;
        info.frameCount = frames;
        info.width = width;
        info.height = height;
        info.rate = 30;
        info.scale = 1;
        return true;
    };
    return probes;
}

}  // namespace TestSupport
