#include "media/ImageService.h"

#include <unistd.h>
#include <atomic>
#include <cstring>

#include "core/Failure.h"
#include "core/FileName.h"
#include "core/Singleton.h"
#include "media/PixelFormat.h"
#include "platform/imaging/Imaging.h"
#include "platform/os/Error.h"
#include "platform/os/Files.h"
#include "resources/Resources.h"

namespace Media {

namespace {

namespace Imaging = Platform::Imaging;

constexpr const char* loadPlace = "Media::ImageService::loadFromFile";
constexpr const char* canLoadPlace = "Media::ImageService::canLoadFile";
constexpr const char* savePlace = "Media::ImageService::saveToFile";
constexpr const char* resourcePlace = "Media::ImageService::loadFromResource";

std::string nativePath(const std::wstring& path)
{
    return System::FileName::toNative(System::FileName::expanded(path));
}

int32_t lastErrorResult()
{
    return Platform::Os::hresultFromWin32(Platform::Os::lastError());
}

// The temporary file a save writes: beside the target, removed unless it
// was renamed over the target.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& target)
    {
        static std::atomic<unsigned> counter{0};
        path_ = target + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    }
    ~TemporaryFile()
    {
        handle.close();
        if (!kept_) Platform::Os::deleteFile(path_);
    }
    bool create() { return handle.open(path_, Platform::Os::OpenMode::WriteExclusive); }
    bool replace(const std::string& target)
    {
        handle.close();
        kept_ = Platform::Os::replaceFile(path_, target);
        return kept_;
    }
    Platform::Os::FileHandle handle;

private:
    std::string path_;
    bool kept_ = false;
};

Imaging::Layout layoutOf(ImageService::PixelFormat format)
{
    switch (format) {
        case ImageService::PixelFormat::RGBA32:
            return Imaging::Layout::Rgba;
        case ImageService::PixelFormat::BGRA32:
            return Imaging::Layout::Bgra;
        case ImageService::PixelFormat::PBGRA32:
            return Imaging::Layout::PremultipliedBgra;
        case ImageService::PixelFormat::BGR32:
            return Imaging::Layout::Bgrx;
    }
    return Imaging::Layout::Rgba;
}

bool knownFormat(ImageService::PixelFormat format)
{
    return format == ImageService::PixelFormat::RGBA32 || format == ImageService::PixelFormat::BGRA32 ||
           format == ImageService::PixelFormat::PBGRA32 || format == ImageService::PixelFormat::BGR32;
}

}  // namespace

const ImageService& ImageService::get(const char* place)
{
    if (const ImageService* service = System::getInstance<ImageService>()) return *service;
    throw System::makeMessageException(place, "image service not created.");
}

std::shared_ptr<ImageBuffer> ImageService::loadFromFile(const std::wstring& path) const
{
    Imaging::Decoder decoder;
    if (const int32_t hr = decoder.openFile(nativePath(path)); Imaging::failed(hr))
        throw System::makeHResultException("factory->CreateDecoderFromFilename", loadPlace, hr);
    const Imaging::FrameInfo& info = decoder.info();
    if (!info.convertible) throw System::makeMessageException(loadPlace, "IWICFormatConverter can not convert.");
    auto image = ImageBuffer::create(Media::PixelFormat::R8G8B8A8_UNORM, info.width, info.height);
    if (const int32_t hr = decoder.decode(image->data.as<uint8_t>(), image->pitch); Imaging::failed(hr))
        throw System::makeHResultException("converter->CopyPixels", loadPlace, hr);
    return image;
}

bool ImageService::canLoadFile(const std::wstring& path, int32_t& format, uint32_t& width, uint32_t& height) const
{
    Imaging::FrameInfo info;
    if (const int32_t hr = Imaging::probeFile(nativePath(path), info); Imaging::failed(hr))
        throw System::makeHResultException("factory->CreateDecoderFromFilename", canLoadPlace, hr);
    format = Media::PixelFormat::R8G8B8A8_UNORM;
    width = info.width;
    height = info.height;
    return info.convertible;
}

void ImageService::saveToFile(const std::wstring& path, const void* pixels, uint32_t width, uint32_t height,
                              uint32_t pitch, PixelFormat source, ContainerFormat container, const wchar_t* optionName,
                              const float* optionValue) const
{
    const std::string target = nativePath(path);
    TemporaryFile file(target);
    if (!file.create()) {
        int32_t hr = lastErrorResult();
        // A missing folder is a missing path, not a missing file.
        if (Platform::Os::lastError() == Platform::Os::ErrorFileNotFound &&
            !Platform::Os::isDirectory(
                System::FileName::toNative(System::FileName::getFolder(System::FileName::expanded(path)))))
            hr = Platform::Os::hresultFromWin32(Platform::Os::ErrorPathNotFound);
        throw System::makeHResultException("stream->InitializeFromFilename", savePlace, hr);
    }
    if (container != ContainerFormat::Png && container != ContainerFormat::Jpeg)
        throw System::makeHResultException("factory->CreateEncoder", savePlace,
                                           Platform::Os::WincodecErrComponentNotFound);
    int quality = 90;  // the JPEG encoder's own default
    if (optionName && optionValue && std::wcscmp(optionName, L"ImageQuality") == 0 && *optionValue >= 0.0f &&
        *optionValue <= 1.0f)
        quality = static_cast<int>(*optionValue * 100.0f + 0.5f);
    if (!Imaging::sizeAllowed(width, height))
        throw System::makeHResultException("frame->SetSize", savePlace, Platform::Os::WincodecErrImageSizeOutOfRange);
    if (!pixels || pitch < static_cast<uint64_t>(width) * 4)
        throw System::makeHResultException("factory->CreateBitmapFromMemory", savePlace, Platform::Os::EInvalidArg);
    if (!knownFormat(source)) throw System::makeMessageException(savePlace, "IWICFormatConverter can not convert.");

    std::vector<uint8_t> bytes;
    const auto* rows = static_cast<const uint8_t*>(pixels);
    const int32_t encoded = container == ContainerFormat::Png
                                ? Imaging::encodePng(rows, pitch, width, height, layoutOf(source), bytes)
                                : Imaging::encodeJpeg(rows, pitch, width, height, layoutOf(source), quality, bytes);
    if (Imaging::failed(encoded)) throw System::makeHResultException("frame->WriteSource", savePlace, encoded);

    size_t done = 0;
    if (!file.handle.write(bytes.data(), bytes.size(), done) || done != bytes.size())
        throw System::makeHResultException("frame->Commit", savePlace,
                                           done != bytes.size() && Platform::Os::lastError() == 0
                                               ? Platform::Os::WincodecErrStreamWrite
                                               : lastErrorResult());
    if (!file.handle.flush() || !file.replace(target))
        throw System::makeHResultException("encoder->Commit", savePlace, lastErrorResult());
}

std::shared_ptr<ImageBuffer> ImageService::loadFromResource(const std::wstring& name) const
{
    const Resources::Resource* resource = Resources::find(name);
    if (!resource) {
        Platform::Os::setLastError(Platform::Os::ErrorResourceNameNotFound);
        throw System::makeLastErrorException("FindResource", resourcePlace);
    }
    if (resource->size == 0) {
        Platform::Os::setLastError(Platform::Os::ErrorResourceNameNotFound);
        throw System::makeLastErrorException("SizeofResource", resourcePlace);
    }
    Imaging::Decoder decoder;
    if (const int32_t hr = decoder.openMemory(resource->data, resource->size); Imaging::failed(hr))
        throw System::makeHResultException("factory->CreateDecoderFromStream", resourcePlace, hr);
    const Imaging::FrameInfo& info = decoder.info();
    if (!info.convertible)
        throw System::makeHResultException("converter->Initialize", resourcePlace,
                                           Platform::Os::WincodecErrUnsupportedPixelFormat);
    auto image = ImageBuffer::create(Media::PixelFormat::B8G8R8A8_UNORM, info.width, info.height);
    if (const int32_t hr = decoder.decode(image->data.as<uint8_t>(), image->pitch, Imaging::Layout::PremultipliedBgra);
        Imaging::failed(hr))
        throw System::makeHResultException("target->CreateBitmapFromWicBitmap", resourcePlace, hr);
    return image;
}

// Beside the service it calls, so that the image itself needs no codec.
void ImageBuffer::saveJpegFile(const std::wstring& path, int32_t quality) const
{
    const char* place = "Media::ImageBuffer::saveJpegFile";
    if (format != Media::PixelFormat::B8G8R8A8_UNORM && format != Media::PixelFormat::B8G8R8X8_UNORM)
        throw System::makeFormattedNoteException(place, "image format not supported.", L"dxgi format = %d", format);
    const float value = static_cast<float>(quality) / 100.0f;
    ImageService::get(place).saveToFile(path, data.data(), width, height, pitch, ImageService::PixelFormat::BGR32,
                                        ImageService::ContainerFormat::Jpeg, L"ImageQuality", &value);
}

}  // namespace Media
