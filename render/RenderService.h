#pragma once
// The render service: the video and the audio render worker and the preview
// player. Created after the edit service and released before it; classes
// that render reach it through RenderInstance.
#include <memory>

#include "render/MoviePlayerService.h"
#include "render/RenderWorker.h"

namespace Setting {
class SettingService;
}

namespace Render {

class RenderService {
public:
    // The GPU, sound, edit and settings services from their slots.
    RenderService();
    // The player plays silently without a sound service.
    RenderService(Media::Direct3DService& direct3d, Edit::EditService& edit, System::IniFile& mainSettings,
                  const System::IniFile& systemConfig, const System::IniFile& styleConfig,
                  Media::XAudio2Service* sound = nullptr);
    ~RenderService();
    RenderService(const RenderService&) = delete;
    RenderService& operator=(const RenderService&) = delete;

    // The service; throws when it does not exist.
    static RenderService& Get();
    static RenderService* find();

    // Stops both workers (the audio one first): queued requests are dropped
    // unrun. Done after the application-end event; a second call does nothing.
    void stopWorkers();

    RenderVideoWorker video;
    RenderAudioWorker audio;
    MoviePlayerService player;

private:
    Edit::EditService* edit_;
};

class RenderInstance {
public:
    RenderInstance() : Render(RenderService::Get()) {}
    RenderService& Render;
};

// The frame image to the clipboard: renders the current scene at the frame
// and posts the frame, read back in the format (88 opaque, 87 with alpha), to
// the UI thread as event command 8, which owns the image from then on.
// Returns at once.
void copyFrameImageToClipboard(RenderVideoWorker& worker, int32_t frame, int32_t format = 87);
// The same at the current scene's cursor frame (UI thread).
void copyFrameImageToClipboard(RenderService& service, int32_t format = 87);

}  // namespace Render
