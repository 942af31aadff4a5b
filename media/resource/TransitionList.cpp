#include "media/resource/TransitionList.h"

#include <algorithm>

#include "core/Failure.h"
#include "core/File.h"
#include "core/FileName.h"
#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "media/resource/Brushes.h"
#include "media/resource/RenderTargetDirect3D.h"
#include "media/resource/ResourceService.h"

namespace Resource {

namespace {

TransitionHooks& installed()
{
    static TransitionHooks hooks;
    return hooks;
}

[[noreturn]] void missingEffect(const wchar_t* name)
{
    throw System::makeFormattedNoteException("Effect::EffectService::getDefaultEffect", "default effect not found",
                                             L"%s", name);
}

// The text between the last separator and the last dot after it.
std::wstring displayName(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos) name.resize(dot);
    return name;
}

}  // namespace

void TransitionList::setHooks(TransitionHooks hooks)
{
    installed() = std::move(hooks);
}

const TransitionHooks& TransitionList::hooks()
{
    return installed();
}

void TransitionList::load(PathDataList& shapes, const std::wstring& pattern)
{
    const struct {
        const wchar_t* name;
        int shape;
        float scale;
        int32_t kind;
    } builtin[] = {
        {L"ワイプ(円)", PathDataList::circle, 1.4142135f, figure},
        {L"ワイプ(四角)", PathDataList::diamond, 2.0f, figure},
        {L"ワイプ(時計)", PathDataList::square, 1.0f, clock},
        {L"ワイプ(横)", PathDataList::square, 1.0f, horizontal},
        {L"ワイプ(縦)", PathDataList::square, 1.0f, vertical},
        {L"ワイプ(星型)", PathDataList::star, 3.0f, figure},
        {L"ワイプ(ハート)", PathDataList::heart, 2.2f, figure},
    };
    for (const auto& b : builtin) entries.push_back({b.name, &shapes[b.shape], b.scale, L"", b.kind});
    const std::wstring expandedPattern = System::FileName::expanded(pattern);
    const std::wstring folder = System::FileName::getFolder(expandedPattern);
    const auto files = System::File::findFiles(expandedPattern, &folder);
    for (const auto* file : System::File::sortFileList(files))
        entries.push_back({displayName(file->path), nullptr, 1.0f, file->path, figure});
    for (size_t i = 0; i < entries.size(); ++i) names->addText(static_cast<int32_t>(i), entries[i].name);
    names->updateIndex();
}

std::unique_ptr<Media::ResourceBuffer> TransitionList::Transition::createMaskImage(uint32_t w, uint32_t h, float p,
                                                                                   int32_t b, bool keepAspect) const
{
    if (w == 0 || h == 0) return nullptr;
    Media::Direct3DService& direct3D = Media::Direct3DService::Get();
    ResourceService& resources = ResourceService::Get();
    const TransitionHooks& hook = installed();
    Platform::Gpu::GpuLock lock;

    if (!pathData) {
        if (!hook.loadPicture) return nullptr;
        auto picture = hook.loadPicture(path);
        if (!picture || !picture->texture) return nullptr;
        auto output = Media::ResourceBuffer::create(w, h, direct3D.pixelFormat);
        const float g = (static_cast<float>(b) + 16) / 384;
        const float c = 1 - (2 * g + 1) * p + g;
        float scaleX = 1, scaleY = 1;
        if (keepAspect) {
            const uint32_t across = h * picture->width, down = w * picture->height;
            const float r = static_cast<float>(across) / static_cast<float>(down);
            if (r >= 1)
                scaleX = 1 / r;
            else
                scaleY = r;
        }
        ShaderList& shaders = resources.shaders;
        shaders.constantValues[0] = c - g;
        shaders.constantValues[1] = c + g;
        shaders.constantValues[2] = scaleX;
        shaders.constantValues[3] = scaleY;
        shaders.updateConstantBuffer();
        direct3D.setSamplerState(resources.samplerStates.get(1));
        shaders.pixelShaders[23].draw(*output, *picture, shaders.constantBuffer, nullptr);
        return output;
    }

    // A cleared canvas.
    auto output = Media::ResourceBuffer::create(w, h, direct3D.pixelFormat);
    const float opaque[4] = {0, 0, 0, 1};
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    switch (kind) {
        case clock:
            output->clear(opaque);
            if (!hook.fanClip) missingEffect(L"扇クリッピング");
            hook.fanClip(*output, 90.0f, (1 - p) * -360.0f, 0, 0, b, false);
            return output;
        case horizontal:
            output->clear(opaque);
            if (!hook.lineClip) missingEffect(L"斜めクリッピング");
            hook.lineClip(*output, -90.0f, 0, (p - 0.5f) * fw, 0, b);
            return output;
        case vertical:
            output->clear(opaque);
            if (!hook.lineClip) missingEffect(L"斜めクリッピング");
            hook.lineClip(*output, 0, 0, 0, (p - 0.5f) * fh, b);
            return output;
        default:
            break;
    }
    {
        Media::RenderTargetDirect3D target(*output);
        Media::RenderTargetDirect3D::Scope scope(target);
        const float white[4] = {1, 1, 1, 1};
        const auto brush = ColorBrush::create(*target.d2dContext, white);
        float sw, sh;
        if (keepAspect) {
            sw = sh = p * std::max(fw, fh) * scale;
        } else {
            sw = fw * scale * p;
            sh = fh * scale * p;
        }
        // Nothing to fill at progress 0 (a figure of no size).
        if (sw > 0 && sh > 0) {
            const auto geometry = pathData->createPathGeometry((fw - sw) / 2, (fh - sh) / 2, sw, sh);
            target.d2dContext->fillGeometry(*geometry, *brush);
        }
    }
    if (b > 0) {
        if (!hook.blur) missingEffect(L"ぼかし");
        return hook.blur(std::move(output), b, 0.0f, 2);
    }
    return output;
}

}  // namespace Resource
