#include "media/resource/SvgDocument.h"

#include <vector>

#include "core/Failure.h"
#include "core/FileName.h"
#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "media/resource/RenderTargetDirect3D.h"
#include "platform/os/Error.h"
#include "platform/os/Files.h"

namespace Media {

namespace {

using namespace Platform::Draw;

// Larger files are not figures; reading them would only fill memory.
constexpr int64_t largestFile = 64ll << 20;

std::vector<uint8_t> readWholeFile(const std::wstring& path)
{
    const char* place = "Media::SvgDocument::SvgDocument";
    Platform::Os::FileHandle file;
    if (!file.open(System::FileName::toNative(System::FileName::expanded(path)), Platform::Os::OpenMode::Read))
        throw System::makeHResultException("SHCreateStreamOnFileEx", place,
                                           Platform::Os::hresultFromWin32(Platform::Os::lastError()));
    const int64_t size = file.size();
    if (size < 0 || size > largestFile)
        throw System::makeHResultException(
            "SHCreateStreamOnFileEx", place,
            Platform::Os::hresultFromWin32(size < 0 ? Platform::Os::ErrorReadFault
                                                    : Platform::Os::ErrorNotEnoughMemory));
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    size_t done = 0;
    if (!file.read(bytes.data(), bytes.size(), done) || done != bytes.size())
        throw System::makeHResultException("SHCreateStreamOnFileEx", place,
                                           Platform::Os::hresultFromWin32(Platform::Os::ErrorReadFault));
    return bytes;
}

}  // namespace

SvgDocument::SvgDocument(const std::wstring& path)
{
    const char* place = "Media::SvgDocument::SvgDocument";
    const std::vector<uint8_t> bytes = readWholeFile(path);
    Direct3DService& direct3D = Direct3DService::Get();
    HRESULT hr = direct3D.d2dContext
                     ? direct3D.d2dContext->createSvgDocument(bytes.data(), bytes.size(), {1, 1}, document)
                     : D2DERR_NOT_INITIALIZED;
    if (failed(hr))
        throw System::makeHResultException("Direct3DService::Get().d2dContext->CreateSvgDocument", place, hr);
    SvgElement root = document->root();
    Color found{0, 0, 0, 0};
    monochrome = checkMonochrome(root, found);
    // Shapes without a fill of their own come out white, not black.
    if (found.a == 0) {
        hr = root.setColor("fill", {1, 1, 1, 1});
        if (failed(hr)) throw System::makeHResultException("element->SetAttributeValue", place, hr);
    }
    hasOwnSize = root.isAttributeSpecified("width") || root.isAttributeSpecified("height");
}

bool SvgDocument::checkMonochrome(SvgElement element, Color& color)
{
    if (element.isAttributeSpecified("fill")) {
        SvgPaint paint;
        const HRESULT hr = element.getPaint("fill", paint);
        if (failed(hr))
            throw System::makeHResultException("element->GetAttributeValue", "Media::SvgDocument::checkMonochrome", hr);
        if (paint.type == SvgPaint::Type::color &&
            (paint.color.r != color.r || paint.color.g != color.g || paint.color.b != color.b)) {
            if (color.a > 0) return false;
            color = paint.color;
        }
    }
    for (SvgElement child = element.firstChild(); child; child = child.nextSibling())
        if (!checkMonochrome(child, color)) return false;
    return true;
}

void SvgDocument::setColor(SvgElement element, Color& color)
{
    const char* place = "Media::SvgDocument::setColor";
    if (element.isAttributeSpecified("fill")) {
        SvgPaint paint;
        HRESULT hr = element.getPaint("fill", paint);
        if (failed(hr)) throw System::makeHResultException("element->GetAttributeValue", place, hr);
        if (paint.type == SvgPaint::Type::color) {
            color.a = paint.color.a;
            hr = element.setColor("fill", color);
            if (failed(hr)) throw System::makeHResultException("paint->SetColor", place, hr);
        }
    }
    for (SvgElement child = element.firstChild(); child; child = child.nextSibling()) setColor(child, color);
}

void SvgDocument::setSize(uint32_t width, uint32_t height)
{
    SvgElement root = document->root();
    HRESULT hr = root.setFloat("width", static_cast<float>(width));
    if (!failed(hr)) hr = root.setFloat("height", static_cast<float>(height));
    if (failed(hr)) throw System::makeHResultException("element->SetAttributeValue", "Media::SvgDocument::setSize", hr);
}

bool SvgDocument::canLoadFile(const std::wstring& path)
{
    return System::FileName::getExtension(path) == L"svg";
}

bool SvgDocument::isValidFile(const std::wstring& path)
{
    try {
        SvgDocument document(path);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::unique_ptr<ResourceBuffer> SvgDocument::createImage(const std::wstring& path, uint32_t width, uint32_t height,
                                                         const float color[4], int32_t format)
{
    if (width == 0 || height == 0) return nullptr;
    try {
        Direct3DService& direct3D = Direct3DService::Get();
        Platform::Gpu::GpuLock lock;
        // Made empty and given its texture once, uncleared: the drawing covers
        // the whole viewport, which is the image, so every pixel is uploaded,
        // transparent where nothing is.
        auto image = ResourceBuffer::create(0, 0, format ? format : direct3D.pixelFormat);
        image->width = std::min(width, ResourceBuffer::maxSide);
        image->height = std::min(height, ResourceBuffer::maxSide);
        image->createTexture2D(nullptr, false);
        RenderTargetDirect3D target(*image);
        RenderTargetDirect3D::Scope scope(target);
        // Without a surface to draw on nothing is uploaded: cleared instead.
        if (!target.d2dContext->cairo()) {
            static const float transparent[4] = {0, 0, 0, 0};
            image->clear(transparent);
        }
        SvgDocument svg(path);
        if (svg.monochrome) {
            Color copy{color[0], color[1], color[2], color[3]};
            setColor(svg.document->root(), copy);
        }
        if (svg.hasOwnSize) svg.setSize(image->width, image->height);
        svg.document->setViewportSize({image->width, image->height});
        target.d2dContext->drawSvgDocument(*svg.document);
        return image;
    } catch (const std::exception&) {
        // Logged by the exception builder; the figure draws nothing.
        return nullptr;
    }
}

}  // namespace Media
