#pragma once
// The imaging services a test makes before the GPU service, which makes its
// 2D context only when the 2D service exists (pictures decoded, figures of
// mask images drawn).
#include "core/Singleton.h"
#include "media/Direct2DService.h"
#include "media/ImageService.h"

namespace RenderTest {

struct Imaging {
    Imaging() { System::acquireInstance<Media::ImageService>(); }
    ~Imaging() { System::releaseInstance<Media::ImageService>(); }
    Media::Direct2DService direct2D;
};

}  // namespace RenderTest
