#include "media/resource/FigureList.h"

#include <algorithm>

#include "core/File.h"
#include "core/FileName.h"
#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "media/resource/Brushes.h"
#include "media/resource/RenderTargetDirect3D.h"
#include "media/resource/ResourceService.h"
#include "media/resource/SvgDocument.h"

namespace Resource {

void FigureList::load(PathDataList& shapes, const std::wstring& pattern)
{
    const struct {
        const wchar_t* name;
        int shape;
        int32_t kind;
    } builtin[] = {{L"背景", PathDataList::square, background},    {L"円", PathDataList::circle, circle},
                   {L"四角形", PathDataList::square, rectangle},   {L"三角形", PathDataList::triangle, pathShape},
                   {L"五角形", PathDataList::pentagon, pathShape}, {L"六角形", PathDataList::hexagon, pathShape},
                   {L"星型", PathDataList::star, pathShape},       {L"ハート", PathDataList::heart, pathShape}};
    for (const auto& b : builtin) entries.push_back({b.name, &shapes[b.shape], L"", b.kind});
    const std::wstring expandedPattern = System::FileName::expanded(pattern);
    const std::wstring folder = System::FileName::getFolder(expandedPattern);
    const auto files = System::File::findFiles(expandedPattern, &folder);
    for (const auto* file : System::File::sortFileList(files))
        entries.push_back({System::FileName::getBaseName(file->path), nullptr, file->path, pathShape});
    for (size_t i = 0; i < entries.size(); ++i) names->addText(static_cast<int32_t>(i), entries[i].name);
    names->updateIndex();
}

std::unique_ptr<Media::ResourceBuffer> FigureList::createImage(int32_t index, SceneSize scene, uint32_t width,
                                                               uint32_t height, const float color[4], float lineWidth,
                                                               bool roundCorners) const
{
    if (index < 0 || index >= count()) return nullptr;
    return entries[index].draw(scene, width, height, color, lineWidth, roundCorners, 0);
}

std::unique_ptr<Media::ResourceBuffer> FigureList::createMaskImage(int32_t index, SceneSize scene, uint32_t width,
                                                                   uint32_t height) const
{
    if (index < 0 || index >= count()) return nullptr;
    const float black[4] = {0, 0, 0, 1};
    return entries[index].draw(scene, width, height, black, 65536.0f, false, Media::Direct3DService::Get().maskFormat);
}

std::unique_ptr<Media::ResourceBuffer> FigureList::Figure::draw(SceneSize scene, uint32_t width, uint32_t height,
                                                                const float color[4], float lineWidth,
                                                                bool roundCorners, int32_t format) const
{
    if (kind == background) {
        width = static_cast<uint32_t>(std::max(scene.width, 0));
        height = static_cast<uint32_t>(std::max(scene.height, 0));
    }
    if (width == 0 || height == 0) return nullptr;
    if (!pathData) return Media::SvgDocument::createImage(path, width, height, color, format);

    Media::Direct3DService& direct3D = Media::Direct3DService::Get();
    Platform::Gpu::GpuLock lock;
    auto image = Media::ResourceBuffer::create(0, 0, format ? format : direct3D.pixelFormat);
    image->width = std::min(width, Media::ResourceBuffer::maxSide);
    image->height = std::min(height, Media::ResourceBuffer::maxSide);
    const bool filled =
        (kind == background || kind == rectangle) && (2 * lineWidth >= image->width || 2 * lineWidth >= image->height);
    // A drawn figure starts on a cleared canvas; a filled one is one clear.
    image->createTexture2D(nullptr, !filled);
    if (filled) {
        // A filled rectangle needs no drawing; the GPU holds premultiplied
        // colours, as drawn figures come out.
        const float premultiplied[4] = {color[0] * color[3], color[1] * color[3], color[2] * color[3], color[3]};
        image->clear(premultiplied);
        return image;
    }
    Media::RenderTargetDirect3D target(*image);
    Media::RenderTargetDirect3D::Scope scope(target);
    const auto brush = ColorBrush::create(*target.d2dContext, color);
    float w = static_cast<float>(image->width), h = static_cast<float>(image->height), o = 0;
    if (kind == circle) {
        w -= 1;
        h -= 1;
        o = 0.5f;
    }
    const float s = pathData->strokeRatio;
    const float m = std::min(s * w, s * h);
    if (s > 0 && (roundCorners || m > 2 * lineWidth)) {
        const float sw = std::min(lineWidth, m);
        const float t = sw / s;
        const auto geometry = pathData->createPathGeometry(t / 2 + o, t / 2 + o, w - t, h - t);
        const Platform::Draw::StrokeStyle* style = nullptr;
        if (roundCorners) style = ResourceService::Get().strokeStyles.get(2).get();
        target.d2dContext->drawGeometry(*geometry, *brush, sw, style);
    } else {
        const auto geometry = pathData->createPathGeometry(o, o, w, h);
        target.d2dContext->fillGeometry(*geometry, *brush);
    }
    return image;
}

}  // namespace Resource
