#pragma once
// SVG figures: a file opened as an SVG document, whether all its colour
// fills share one colour (then it takes the colour the user picks), its own
// size, and its drawing into a new GPU image of any size.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/draw/SvgDocument.h"

namespace Media {

class ResourceBuffer;

class SvgDocument {
public:
    // Throws "SHCreateStreamOnFileEx" for a file that cannot be read and
    // "Direct3DService::Get().d2dContext->CreateSvgDocument" for one that is
    // not an SVG document.
    explicit SvgDocument(const std::wstring& path);

    // True while every specified colour fill matches the first one found,
    // which is kept in color.
    static bool checkMonochrome(Platform::Draw::SvgElement element, Platform::Draw::Color& color);
    // The colour fills of the element and its descendants take the colour's
    // red, green and blue with their own alpha; color keeps the last alpha.
    static void setColor(Platform::Draw::SvgElement element, Platform::Draw::Color& color);
    void setSize(uint32_t width, uint32_t height);

    // The extension is "svg", in any case.
    static bool canLoadFile(const std::wstring& path);
    // The file opens as an SVG document.
    static bool isValidFile(const std::wstring& path);
    // format 0: the service pixel format. Empty when anything fails.
    static std::unique_ptr<ResourceBuffer> createImage(const std::wstring& path, uint32_t width, uint32_t height,
                                                       const float color[4], int32_t format);

    std::shared_ptr<Platform::Draw::SvgDocument> document;
    bool monochrome = false;
    bool hasOwnSize = false;
};

}  // namespace Media
