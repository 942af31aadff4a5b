#pragma once
// The process-wide 2D drawing service: the drawing factory (geometries,
// stroke styles and the drawing lock) and the text factory (text formats,
// layouts, trimming signs) with the font manager. Created before the
// Direct3D service, which makes its drawing device and context from the
// factory.
#include <memory>

#include "media/FontManager.h"
#include "platform/draw/Factory.h"
#include "platform/text/TextLayout.h"

namespace Media {

class Direct2DService {
public:
    Direct2DService();
    ~Direct2DService();
    Direct2DService(const Direct2DService&) = delete;
    Direct2DService& operator=(const Direct2DService&) = delete;

    // The service; throws "singleton instance not created." when there is none.
    static Direct2DService& Get();
    static Direct2DService* find();

    std::shared_ptr<Platform::Draw::Factory> factory;
    std::shared_ptr<Platform::Text::TextFactory> writeFactory;
    FontManager fonts;
};

// The mix-in of objects that make geometries.
class Direct2DInstance {
public:
    Direct2DInstance() : Direct2D(Direct2DService::Get()) {}
    Direct2DService& Direct2D;
};

}  // namespace Media
