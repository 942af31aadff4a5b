#include "panels/preview/PreviewEditComponent.h"

#include <algorithm>

#include "core/Failure.h"
#include "core/SettingService.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "media/AudioBuffer.h"
#include "media/Direct3DService.h"
#include "media/resource/PreviewFrameImage.h"
#include "render/RenderService.h"
#include "window/controls/ControlPaint.h"

namespace Component {

namespace {

int32_t layoutMetric(const char* key)
{
    // Without a settings service (tools) the shipped sizes.
    auto* settings = System::getInstance<Setting::SettingService>();
    if (!settings) return std::string(key) == "PlayerControlHeight" ? 30 : 24;
    return settings->layout.getValue(key).toInt();
}

class RenderServicePreview : public PreviewRenderer {
public:
    explicit RenderServicePreview(Render::RenderService& render) : render_(render) {}
    // The requests hold the exchange by a plain pointer (a callback that
    // small is made without allocating): none may run once it is gone.
    ~RenderServicePreview() override
    {
        render_.video.cancelRequests(Render::RenderTaskType::Preview);
        render_.audio.cancelRequests(Render::RenderTaskType::Preview);
        render_.video.waitForRequests();
        render_.audio.waitForRequests();
    }

    void requestFrame(int32_t frame, const std::shared_ptr<PreviewFrameExchange>& exchange,
                      const PreviewGrid& grid) override
    {
        held_ = exchange;
        exchange->setGrid(grid, render_.video.gridXY != 0);
        render_.video.requestRenderingFrame(
            Render::RenderTaskType::Preview, frame,
            [target = exchange.get()](int32_t f, Media::RenderBuffer& rendered, Anchor::AnchorList& anchors) {
                target->deliver(f, rendered, anchors);
            });
    }
    Media::PreviewFrameImage* playbackImage() override
    {
        // The player fires list 6 holding its frame lock: only the entry's own lock is taken.
        auto& queue = render_.player.frameQueue;
        return queue.empty() ? nullptr : queue.front().image.get();
    }
    std::unique_ptr<Media::PreviewFrameImage> makeFrameImage() override
    {
        return std::make_unique<Media::PreviewFrameImage>();
    }
    void requestAudio(int32_t frame, const std::shared_ptr<PreviewFrameExchange>& exchange) override
    {
        held_ = exchange;
        render_.audio.requestRenderingAudio(Render::RenderTaskType::Preview, frame,
                                            [target = exchange.get()](int32_t f, Media::AudioBuffer& block) {
                                                PreviewEditComponent::measureAudioLevels(*target, f, block);
                                            });
    }
    LevelMeterValues playbackLevels(int32_t frame) override { return render_.player.meter.takeLevels(frame); }

private:
    Render::RenderService& render_;
    std::shared_ptr<PreviewFrameExchange> held_;
};

std::unique_ptr<PreviewRenderer> makeRenderer()
{
    auto& hook = PreviewEditComponent::hooks().makeRenderer;
    if (hook) return hook();
    return makeRenderServicePreview(Render::RenderService::Get());
}

bool levelMeterShown()
{
    const Render::MoviePlayerService* player = PreviewEditComponent::player();
    return !player || player->visibleLevelMeter != 0;
}

bool levelMeterOnlyPlayback()
{
    const Render::MoviePlayerService* player = PreviewEditComponent::player();
    return player && player->levelMeterOnlyPlayback != 0;
}

}  // namespace

std::unique_ptr<PreviewRenderer> makeRenderServicePreview(Render::RenderService& render)
{
    return std::make_unique<RenderServicePreview>(render);
}

PreviewEditComponent::Hooks& PreviewEditComponent::hooks()
{
    static Hooks hooks;
    return hooks;
}

Render::MoviePlayerService* PreviewEditComponent::player()
{
    Render::RenderService* render = Render::RenderService::find();
    return render ? &render->player : nullptr;
}

PreviewEditComponent::PreviewEditComponent()
    : WindowClientRenderTarget(Window::panelDefaults(Global::Panel::Preview).title,
                               Window::panelDefaults(Global::Panel::Preview).sectionName,
                               Window::panelDefaults(Global::Panel::Preview).layout,
                               Window::panelDefaults(Global::Panel::Preview).separateMode),
      edit(*Edit::EditService::instance()),
      playerControlHeight(layoutMetric("PlayerControlHeight")),
      levelMeterWidth(layoutMetric("LevelMeterWidth")),
      host(this, 200),
      preview(host, &displayZoom, 0, 0, -levelMeterWidth, -playerControlHeight),
      levelMeter(host, -levelMeterWidth, 0, 0, -playerControlHeight),
      playerBar(host, edit, preview, 0, -playerControlHeight, 0, playerControlHeight)
{
    settings_.load(Setting::SettingService::mainSettingsFile());
    binding_ = std::make_unique<System::Config::SectionBinding>(settings_, Setting::SettingService::mainSettingsFile());
    renderer_ = makeRenderer();
    exchange_ = std::make_shared<PreviewFrameExchange>(renderer_->makeFrameImage());
    hidden = isHidden();
    wheelFlag = true;
    dropFlag = true;
    contextMenuFlag = true;
    levelMeter.playing = [this] {
        const auto& scene = edit.getCurrentScene();
        return scene && scene->playing.load();
    };

    events_.add(events_->cursorFrameChanged, [this](int32_t frame) { requestPreview(frame); });
    events_.add(events_->focusObjectChanged, [this](const std::shared_ptr<Edit::Object>&) { requestCursorFrame(); });
    events_.add(events_->settingSectionChanged, [this](int32_t) { requestCursorFrame(); });
    events_.add(events_->currentSceneChanged, [this](int32_t) { requestCursorFrame(); });
    events_.add(events_->videoRendered,
                [this](Render::RenderTaskType type, int32_t frame) { onVideoRendered(type, frame); });
    events_.add(events_->audioRendered,
                [this](Render::RenderTaskType type, int32_t frame) { onAudioRendered(type, frame); });
    events_.add(events_->playingChanged, [this](bool playing) {
        if (!playing) levelMeter.reset();
    });
    events_.add(events_->objectChanged, [this](const std::shared_ptr<Edit::Object>&) { requestCursorFrame(); });
    events_.add(events_->selectionChanged, [this] { preview.paint(); });
}

PreviewEditComponent::~PreviewEditComponent() = default;

void PreviewEditComponent::requestCursorFrame()
{
    const auto& scene = edit.getCurrentScene();
    if (scene) requestPreview(scene->cursorFrame);
}

const PreviewGrid& PreviewEditComponent::currentGrid()
{
    const auto& scene = edit.getCurrentScene();
    grid_.on = false;
    if (!scene) {
        grid_.width = grid_.height = 0;
        grid_.guidesX.clear();
        grid_.guidesY.clear();
        return grid_;
    }
    grid_.width = scene->gridWidth;
    grid_.height = scene->gridHeight;
    grid_.guidesX.assign(scene->gridX.begin(), scene->gridX.end());
    grid_.guidesY.assign(scene->gridY.begin(), scene->gridY.end());
    return grid_;
}

void PreviewEditComponent::requestPreview(int32_t frame)
{
    const auto& scene = edit.getCurrentScene();
    if (hidden || (scene && scene->playing)) return;
    renderer_->requestFrame(frame, exchange_, currentGrid());
    if (!levelMeterOnlyPlayback()) renderer_->requestAudio(frame, exchange_);
}

void PreviewEditComponent::onVideoRendered(Render::RenderTaskType type, int32_t frame)
{
    if (hidden) return;
    if (type == Render::RenderTaskType::Preview) {
        if (Media::PreviewFrameImage* image = exchange_->image()) preview.updateFrame(*image, *exchange_);
        return;
    }
    if (type == Render::RenderTaskType::Playback) {
        const auto& scene = edit.getCurrentScene();
        if (!scene || !scene->playing) return;
        if (Media::PreviewFrameImage* image = renderer_->playbackImage()) preview.showPlaybackFrame(*image);
        playerBar.update();
        const LevelMeterValues levels = renderer_->playbackLevels(frame);
        if (levelMeter.visible) levelMeter.setValues(levels);
    }
}

void PreviewEditComponent::measureAudioLevels(PreviewFrameExchange& exchange, int32_t frame,
                                              const Media::AudioBuffer& block)
{
    const int32_t n = std::max(block.samples, 0);
    const float* first = block.channels > 0 ? block.getChannel(0) : nullptr;
    const float* second = block.channels > 1 ? block.getChannel(1) : first;
    const Render::LevelMeter::Measure a = first ? Render::LevelMeter::measure(first, n) : Render::LevelMeter::Measure{};
    const Render::LevelMeter::Measure b =
        second ? Render::LevelMeter::measure(second, n) : Render::LevelMeter::Measure{};
    exchange.setChannelLevels(0, a.peak, a.rms);
    exchange.setChannelLevels(1, b.peak, b.rms);
    Event::postEventCommand(Event::EventCommandType::AudioRendered, frame);
}

void PreviewEditComponent::onAudioRendered(Render::RenderTaskType type, int32_t)
{
    if (hidden || type != Render::RenderTaskType::Preview || levelMeterOnlyPlayback()) return;
    if (!levelMeter.visible) return;
    exchange_->copyLevels(levelMeter.values);
    levelMeter.paint();
}

void PreviewEditComponent::wheel(int, int, int delta)
{
    const auto& scene = edit.getCurrentScene();
    if (!scene) return;
    edit.setCursorFrame(delta > 0 ? scene->cursorFrame - 1 : scene->cursorFrame + 1);
}

void PreviewEditComponent::paint()
{
    if (hidden) return;
    const Window::MouseRect& r = clientRect;
    if (r.width <= 0 || r.height <= 0) return;
    DrawSection section(*this, r.x, r.y, r.x + r.width, r.y + r.height);
    preview.paint();
    if (levelMeter.visible) levelMeter.paint();
    playerBar.paint();
}

void PreviewEditComponent::resize()
{
    const int32_t l = levelMeterWidth, p = playerControlHeight;
    if (const Render::MoviePlayerService* settings = player()) {
        levelMeter.thresholdRed = settings->levelMeterThresholdRed;
        levelMeter.thresholdYellow = settings->levelMeterThresholdYellow;
    }
    if (levelMeterShown()) {
        preview.setPlacement(0, 0, -l, -p);
        levelMeter.setPlacement(-l, 0, 0, -p);
        levelMeter.visible = true;
    } else {
        preview.setPlacement(0, 0, 0, -p);
        levelMeter.setPlacement(-1, -1, -1, -1);
        levelMeter.visible = false;
    }
    playerBar.setPlacement(0, -p, 0, p);
    host.updateLayout();
}

void PreviewEditComponent::setVisible(bool visible)
{
    hidden = !visible;
    WindowClient::setVisible(visible);
    requestCursorFrame();
}

void PreviewEditComponent::recreateClient()
{
    System::Singleton<PreviewEditComponent>::recreateInstance();
}

}  // namespace Component
