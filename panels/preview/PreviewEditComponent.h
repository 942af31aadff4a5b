#pragma once
// The preview panel: the current frame of the current scene with its
// handles, the player bar and the level meter, the wheel that steps the
// cursor, and the files dropped on it (a language file, plug-ins, a project,
// or media added to the timeline at the cursor).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Config.h"
#include "core/EventService.h"
#include "core/Singleton.h"
#include "panels/preview/LevelMeterControl.h"
#include "panels/preview/PlayerNavigateControl.h"
#include "panels/preview/PreviewControl.h"
#include "panels/preview/PreviewFrameExchange.h"
#include "render/RenderTaskType.h"
#include "window/WindowClient.h"
#include "window/WindowControl.h"
#include "window/controls/LayoutControl.h"

namespace Edit {
class EditService;
}
namespace Media {
class AudioBuffer;
class PreviewFrameImage;
}  // namespace Media
namespace Render {
class MoviePlayerService;
class RenderService;
}  // namespace Render

namespace Component {

// Where preview frames come from: the render service, or a test's own worker.
class PreviewRenderer {
public:
    virtual ~PreviewRenderer() = default;
    // Queues a preview render of the frame (a newer one replaces it); the
    // frame goes to the exchange on the render thread.
    virtual void requestFrame(int32_t frame, const std::shared_ptr<PreviewFrameExchange>& exchange,
                              const PreviewGrid& grid) = 0;
    // The playback frame being shown, read while the player holds its frame
    // lock (list 6 with the playback type); null when none is queued.
    virtual Media::PreviewFrameImage* playbackImage() = 0;
    // The CPU copy preview frames go into; null without a GPU.
    virtual std::unique_ptr<Media::PreviewFrameImage> makeFrameImage() = 0;
    // Queues the frame's audio for the level meter (a newer one replaces
    // it); its levels go to the exchange on the audio thread.
    virtual void requestAudio(int32_t frame, const std::shared_ptr<PreviewFrameExchange>& exchange) = 0;
    // The player's levels of the playback frame shown (older ones dropped).
    virtual LevelMeterValues playbackLevels(int32_t frame) = 0;
};

std::unique_ptr<PreviewRenderer> makeRenderServicePreview(Render::RenderService& render);

class PreviewEditComponent : public Window::WindowClientRenderTarget, public System::Singleton<PreviewEditComponent> {
public:
    static constexpr const char* className = "Component::PreviewEditComponent";

    // What other panels and dialogs give the preview once they exist.
    struct Hooks {
        // Makes the renderer; the render service's when empty.
        std::function<std::unique_ptr<PreviewRenderer>()> makeRenderer;
        // The error box the interface shows later; the edit service's box when empty.
        std::function<void(const std::wstring& text)> postError;
        // The timeline's "SeparateVideoAudio": a dropped movie gets its sound as an object of its own.
        std::function<bool()> separateVideoAudio;
    };
    static Hooks& hooks();

    PreviewEditComponent();
    ~PreviewEditComponent() override;

    void wheel(int x, int y, int delta) override;
    void contextMenu(int x, int y) override;
    bool dragOver(int x, int y, Window::DropData& data) override;
    bool drop(int x, int y, Window::DropData& data) override;
    void paint() override;
    void resize() override;
    void setVisible(bool visible) override;
    void recreateClient() override;

    // Asks for the frame unless playing or hidden.
    void requestPreview(int32_t frame);
    void onVideoRendered(Render::RenderTaskType type, int32_t frame);
    void onAudioRendered(Render::RenderTaskType type, int32_t frame);
    // Audio thread: the block's peak and RMS per channel into the exchange,
    // then the audio-ready command for the frame.
    static void measureAudioLevels(PreviewFrameExchange& exchange, int32_t frame, const Media::AudioBuffer& block);
    // The player whose settings the meter and the bar follow; null without one.
    static Render::MoviePlayerService* player();
    int32_t getFitZoom() const { return preview.getFitZoom(); }
    // The grid of the current scene, copied for a request into room kept
    // from the last; the renderer sets whether it is shown.
    const PreviewGrid& currentGrid();

    const std::shared_ptr<PreviewFrameExchange>& getExchange() const { return exchange_; }

    Edit::EditService& edit;
    int32_t displayZoom = 0;
    bool hidden = false;
    int32_t playerControlHeight;
    int32_t levelMeterWidth;
    Window::WindowControlHost host;
    PreviewControl preview;
    LevelMeterControl levelMeter;
    PlayerNavigateControl playerBar;

private:
    void requestCursorFrame();
    // The drop rule that applies, or 0 for none (1 language, 2 install, 3 project, 4 add).
    int dropRule(const Window::DropData& data) const;
    bool addDroppedFiles(const std::vector<std::wstring>& files);

    System::Config::Section settings_{"Window.preview"};
    System::Config::Int displayZoomParam_{settings_, "DisplayZoom", &displayZoom, 0};
    std::unique_ptr<System::Config::SectionBinding> binding_;
    std::unique_ptr<PreviewRenderer> renderer_;
    std::shared_ptr<PreviewFrameExchange> exchange_;
    PreviewGrid grid_;
    Event::EventInstance events_;
};

}  // namespace Component
