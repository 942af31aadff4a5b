#include "render/RenderService.h"

#include "core/Clipboard.h"
#include "core/EventService.h"
#include "core/Failure.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "edit/EditCommandHooks.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "media/XAudio2Service.h"
#include "platform/gpu/GpuLock.h"

namespace Render {

namespace {

Setting::SettingService& settingService()
{
    auto* settings = System::getInstance<Setting::SettingService>();
    if (!settings)
        throw System::makeMessageException("Render::RenderService::RenderService", "not found setting service.");
    return *settings;
}

Edit::EditService& editService()
{
    auto* edit = System::getInstance<Edit::EditService>();
    if (!edit) edit = Edit::EditService::instance();
    if (!edit) throw System::makeMessageException("Render::RenderService::RenderService", "not found edit service.");
    return *edit;
}

RenderService* current = nullptr;

}  // namespace

RenderService::RenderService()
    : RenderService(Media::Direct3DService::Get(), editService(), Setting::SettingService::mainSettingsFile(),
                    settingService().systemConfig, settingService().styleConfig, Media::XAudio2Service::find())
{
}

RenderService::RenderService(Media::Direct3DService& direct3d, Edit::EditService& edit, System::IniFile& mainSettings,
                             const System::IniFile& systemConfig, const System::IniFile& styleConfig,
                             Media::XAudio2Service* sound)
    : video(direct3d, edit, mainSettings, systemConfig, styleConfig),
      audio(edit),
      player(edit, video, audio, mainSettings, sound),
      edit_(&edit)
{
    // Every edit scope stops playback before it takes the project lock.
    edit.hooks.stopPlayer = [this] { player.stop(false); };
    // The view switches of the edit commands are the video worker's "Render.video" values.
    edit.panelHooks.setViewSwitch = [this](Edit::ViewSwitch which, bool on) {
        int32_t* value = nullptr;
        switch (which) {
            case Edit::ViewSwitch::gridXY:
                value = &video.gridXY;
                break;
            case Edit::ViewSwitch::cameraGrid:
                value = &video.cameraGrid;
                break;
            case Edit::ViewSwitch::cameraFreeView:
                value = &video.cameraFreeView;
                break;
            case Edit::ViewSwitch::visibleClippingObject:
                value = &video.visibleClippingObject;
                break;
        }
        if (value) *value = on ? 1 : 0;
    };
    current = this;
}

RenderService::~RenderService()
{
    if (edit_) {
        edit_->panelHooks.setViewSwitch = nullptr;
        edit_->hooks.stopPlayer = nullptr;
    }
    try {
        player.stop(false);
    } catch (const std::exception&) {
        // Logged where it was built; the workers must stop regardless.
    }
    stopWorkers();
    if (current == this) current = nullptr;
}

RenderService& RenderService::Get()
{
    if (!current) throw System::makeMessageException("Render::RenderService::Get", "render service not created.");
    return *current;
}

RenderService* RenderService::find()
{
    return current;
}

void RenderService::stopWorkers()
{
    audio.stop();
    video.stop();
}

void copyFrameImageToClipboard(RenderVideoWorker& worker, int32_t frame, int32_t format)
{
    worker.requestRenderingFrame(RenderTaskType::Other, frame,
                                 [format](int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) {
                                     if (!target.texture) return;
                                     std::shared_ptr<Media::ImageBuffer> image;
                                     {
                                         Platform::Gpu::GpuLock lock;
                                         image = target.toImageBuffer(format, true);
                                     }
                                     if (!image) return;
                                     auto source = std::make_unique<System::Clipboard::ImageSource>();
                                     source->width = image->width;
                                     source->height = image->height;
                                     source->format = image->format;
                                     source->writeRows = [image](const void* header, void* rows) {
                                         image->convertTo(*static_cast<const BITMAPINFOHEADER*>(header), rows);
                                     };
                                     // Posted, not sent: a render holds the project lock shared, and
                                     // the UI thread may be waiting for that lock or for this worker.
                                     // The UI thread owns the image from here.
                                     if (Event::postEventCommand(Event::EventCommandType::SetClipboardImage,
                                                                 reinterpret_cast<Platform::Ui::LParam>(source.get())))
                                         source.release();
                                 });
}

void copyFrameImageToClipboard(RenderService& service, int32_t format)
{
    const auto& scene = service.video.getEditService().getCurrentScene();
    if (scene) copyFrameImageToClipboard(service.video, scene->cursorFrame, format);
}

}  // namespace Render
