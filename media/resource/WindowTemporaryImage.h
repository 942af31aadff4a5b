#pragma once
// A strip of a window's drawing saved before a thin moving mark (the
// timeline's cursor line) is painted over it, and put back to erase the mark
// instead of repainting the whole panel. UI thread only.
#include <cstdint>

#include "media/resource/ComResource.h"
#include "media/resource/RenderTarget.h"

namespace Media {

class WindowTemporaryImage {
public:
    WindowTemporaryImage();

    // Saves the rectangle (x, 0) to (x + width, height) of the window; a
    // strip of the same size reuses the bitmap. Throws
    // "render->target->CreateBitmap" or "image->CopyFromRenderTarget".
    void pushImage(RenderTarget& window, int32_t x, int32_t width, int32_t height);
    // Draws the saved strip back where it came from, inside one drawing level
    // of the window, closed on the failure path too. Before any push it throws
    // "resource generator not set.".
    void popImage();

    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    const RenderTarget::Origin* origin = nullptr;
    RenderTarget* renderTarget = nullptr;
    ComResource<Platform::Draw::Bitmap> bitmap;
};

}  // namespace Media
