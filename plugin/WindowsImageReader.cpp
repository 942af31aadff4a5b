#include "plugin/WindowsImageReader.h"

#include "media/ImageService.h"

namespace Plugin {

using namespace std::string_literals;

WindowsImageReader::WindowsImageReader()
    : InputPlugin(L"WIC image file reader",
                  L"PngFile (*.png)\0*.png\0JpegFile (*.jpg)\0*.jpg\0BmpFile (*.bmp)\0*.bmp\0GifFile (*.gif)\0*.gif\0"s,
                  L"", ReadsVideo | ReadsImage)
{
}

std::shared_ptr<InputFile> WindowsImageReader::open(const std::wstring& path, int32_t)
{
    int32_t format = 0;
    uint32_t width = 0, height = 0;
    if (!Media::ImageService::get("Plugin::WindowsImageReader::open").canLoadFile(path, format, width, height))
        return nullptr;
    auto file = std::make_shared<WindowsImageFile>(path);
    file->flags = InputFile::HasVideo;
    file->frameCount = 1;
    file->rate = 1;
    file->scale = 1;
    file->pixelFormat = format;
    file->width = static_cast<int32_t>(width);
    file->height = static_cast<int32_t>(height);
    return file;
}

WindowsImageReader::WindowsImageFile::~WindowsImageFile() = default;

std::shared_ptr<Media::ImageBuffer> WindowsImageReader::WindowsImageFile::readVideo(int32_t)
{
    return Media::ImageService::get("Plugin::WindowsImageReader::WindowsImageFile::readVideo").loadFromFile(path);
}

}  // namespace Plugin
