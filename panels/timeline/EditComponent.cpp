#include "panels/timeline/EditComponent.h"

#include <algorithm>
#include <mutex>

#include "core/Failure.h"
#include "core/GlobalTables.h"
#include "core/SettingService.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "panels/timeline/TimelineBrushes.h"
#include "panels/timeline/TimelineMapping.h"
#include "platform/ui/KeyState.h"
#include "render/RenderTaskType.h"

namespace Component {

namespace {

constexpr const char* place = "Component::EditComponent::EditComponent";

Window::PanelDefaults timelineDefaults()
{
    return Window::panelDefaults(Global::Panel::Timeline);
}

System::IniFile* mainSettings()
{
    return System::getInstance<Setting::SettingService>() ? &Setting::SettingService::mainSettingsFile() : nullptr;
}

Edit::EditService* requireEditService()
{
    Edit::EditService* service = System::getInstance<Edit::EditService>();
    if (!service) service = Edit::EditService::instance();
    if (!service) throw System::makeMessageException(place, "edit service not created.");
    return service;
}

}  // namespace

TimelineSettings::TimelineSettings()
{
    const System::IniFile empty;
    const System::IniFile* file = mainSettings();
    section.load(file ? *file : empty);
}

TimelineSettings::~TimelineSettings()
{
    if (System::IniFile* file = mainSettings()) section.save(*file);
}

Detail::TimelineMetrics::TimelineMetrics()
{
    auto* settings = System::getInstance<Setting::SettingService>();
    if (!settings) throw System::makeMessageException(place, "settings service not created.");
    timeGaugeHeight = settings->layout.getValue("TimeGaugeHeight").toInt();
    layerHeaderWidth = settings->layout.getValue("LayerHeaderWidth").toInt();
    layerHeight = settings->layout.getValue("LayerHeight").toInt();
    scrollBarSize = Global::scrollBarSize > 0 ? Global::scrollBarSize : 20;
}

struct EditComponent::PanelSection : Media::RenderTarget::DrawSection {
    explicit PanelSection(EditComponent& panel)
        : DrawSection(panel, panel.clientRect.x, panel.clientRect.y, panel.clientRect.x + panel.clientRect.width,
                      panel.clientRect.y + panel.clientRect.height)
    {
    }
};

EditComponent::EditComponent()
    : WindowClientRenderTarget(timelineDefaults().title, timelineDefaults().sectionName, timelineDefaults().layout,
                               timelineDefaults().separateMode),
      editService(requireEditService()),
      host(this, 200),
      mainArea(host, 0, 0, -scrollBarSize, -scrollBarSize),
      rulerRow(mainArea, 0, 0, 0, timeGaugeHeight),
      layerRows(mainArea, 0, timeGaugeHeight, 0, 0),
      scrollStrip(host, 0, -scrollBarSize, -scrollBarSize, 0),
      verticalBar(host, -scrollBarSize, 0, scrollBarSize),
      corner(rulerRow, 0, 0, layerHeaderWidth, 0),
      sceneButton(*this, corner),
      ruler(*this, rulerRow, layerHeaderWidth),
      header(*this, layerRows, layerHeaderWidth),
      objectArea(*this, layerRows, layerHeaderWidth),
      zoomGauge(scrollStrip, 0, 0, layerHeaderWidth, 0),
      horizontalBar(scrollStrip, layerHeaderWidth, -scrollBarSize, 0, scrollBarSize)
{
    contextMenuFlag = true;
    corner.fillBrush = TimelineBrush::Background;
    sceneButton.contextMenuFlag = true;
    sceneButton.label = scene().name;
    ruler.rightButton = ruler.wheelFlag = ruler.contextMenuFlag = true;
    header.rightButton = header.wheelFlag = header.contextMenuFlag = true;
    zoomGauge.wheelFlag = true;
    ruler.objectArea = &objectArea;

    const float textHeight = objectArea.nameFont.uiFormat().getLineHeight();
    objectArea.rowHeight = header.rowHeight = layerHeight;
    objectArea.nameTop = 6 + static_cast<int32_t>((layerHeight - 6 - textHeight) / 2);
    header.textTop = static_cast<int32_t>((layerHeight - header.fonts.uiFormat().getLineHeight()) * 0.5);

    horizontalBar.lineStep = 100;
    verticalBar.lineStep = 1;
    horizontalBar.onScroll = [this](Control::ScrollBarControl&, int32_t p) {
        const Edit::Scene& s = scene();
        setView(s.displayLayer, std::clamp(p, 0, std::max(0, frameRange - visibleFrames)), s.cursorFrame);
    };
    verticalBar.onScroll = [this](Control::ScrollBarControl&, int32_t p) {
        const Edit::Scene& s = scene();
        setView(std::clamp(p, 0, std::max(0, layerRange - visibleLayers)), s.displayFrame, s.cursorFrame);
    };
    zoomGauge.zoom = scene().zoom;
    zoomGauge.litBars = Edit::FrameZoom::indexOf(zoomGauge.zoom.get());
    zoomGauge.onChange = [this](Control::ZoomGaugeControl&, const Edit::FrameZoom& zoom) {
        setFrameZoom(zoom, scene().cursorFrame);
    };

    if (Event::EventService* events = get()) {
        add(events->cursorFrameChanged, [this](int32_t& frame) { onCursorFrame(frame); });
        add(events->objectChanged, [this](Event::ObjectRef&) { refreshAfterChange(-1); });
        add(events->currentSceneChanged, [this](int32_t&) { onSceneChanged(); });
        add(events->videoRendered, [this](Render::RenderTaskType& type, int32_t& frame) {
            if (type == Render::RenderTaskType::Playback) onPlaybackFrame(frame);
        });
        add(events->playingChanged, [this](bool& playing) { onPlayingChanged(playing); });
    }
    placeScrollBars();
}

EditComponent::~EditComponent() = default;

bool EditComponent::timelineArea(Edit::TimelineArea& area) const
{
    const Window::MouseRect& r = objectArea.controlRect;
    area = {r.x, r.y, r.width, r.height, mouseX, mouseY, layerHeight};
    return true;
}

Edit::Scene& EditComponent::scene() const
{
    return *editService->getCurrentScene();
}

int32_t EditComponent::zoomValue() const
{
    return std::max(1, scene().zoom.get());
}

int32_t EditComponent::xOf(int64_t frame) const
{
    return frameToPixel(frame, scene().displayFrame, zoomValue());
}

int32_t EditComponent::frameAt(int64_t x) const
{
    return pixelToFrame(x, scene().displayFrame, zoomValue());
}

void EditComponent::paint()
{
    if (clientRect.width <= 0 || clientRect.height <= 0) return;
    PanelSection section(*this);
    corner.paint();
    sceneButton.paint();
    ruler.paint();
    header.paint();
    objectArea.paint();
    zoomGauge.paint();
    horizontalBar.paint();
    verticalBar.paint();
    lastCursorDrawn = scene().cursorFrame;
}

void EditComponent::resize()
{
    const Edit::Scene& s = scene();
    setLayerScroll(s.displayLayer, true);
    setFrameScroll(s.displayFrame, true);
    applyZoom(s.zoom);
    host.updateLayout();
}

void EditComponent::recreateClient()
{
    System::Singleton<EditComponent>::recreateInstance();
}

bool EditComponent::setLayerScroll(int32_t layer, bool resetRange)
{
    Edit::Scene& s = scene();
    int32_t visible = (clientRect.height - timeGaugeHeight - scrollBarSize) / layerHeight + 1;
    visibleLayers = std::max(0, visible);
    const int32_t candidate = std::max(visibleLayers, s.lastUsedLayer + visibleLayers / 2);
    if (layerRange < candidate || resetRange) layerRange = candidate;
    const int32_t top = std::clamp(layer, 0, std::max(0, layerRange - visibleLayers));
    s.displayLayer = top;
    if (verticalBar.viewStart == top && verticalBar.maximum == layerRange) return false;
    verticalBar.minimum = std::min(layerRange, 0);
    verticalBar.maximum = std::max(layerRange, 0);
    verticalBar.setViewRange(verticalBar.viewStart, verticalBar.viewEnd);
    verticalBar.setViewRange(top, top + visibleLayers);
    return true;
}

bool EditComponent::setFrameScroll(int32_t frame, bool resetRange)
{
    Edit::Scene& s = scene();
    const int64_t visible = int64_t{clientRect.width - layerHeaderWidth - scrollBarSize} * 10000 / zoomValue() + 1;
    visibleFrames = static_cast<int32_t>(std::clamp<int64_t>(visible, 0, INT32_MAX));
    const int32_t candidate =
        static_cast<int32_t>(std::max<int64_t>(visibleFrames, int64_t{s.lastFrame} + visibleFrames / 2));
    if (frameRange <= candidate || resetRange) frameRange = candidate;
    const int32_t left = std::clamp(frame, 0, std::max(0, frameRange - visibleFrames));
    const bool changed = s.displayFrame != left || s.displayFrameCount != visibleFrames;
    s.displayFrame = left;
    s.displayFrameCount = visibleFrames;
    if (changed)
        if (Event::EventService* events = get()) events->visibleRangeChanged.notify(left, visibleFrames);
    if (horizontalBar.viewStart == left && horizontalBar.maximum == frameRange) return false;
    horizontalBar.minimum = std::min(frameRange, 0);
    horizontalBar.maximum = std::max(frameRange, 0);
    horizontalBar.setViewRange(horizontalBar.viewStart, horizontalBar.viewEnd);
    horizontalBar.setViewRange(left, left + visibleFrames);
    horizontalBar.lineStep = 100;
    return true;
}

bool EditComponent::applyZoom(const Edit::FrameZoom& zoom)
{
    Edit::Scene& s = scene();
    s.zoom = zoom;
    zoomGauge.zoom = s.zoom;
    zoomGauge.litBars = Edit::FrameZoom::indexOf(s.zoom.get());
    return setFrameScroll(s.displayFrame, false);
}

void EditComponent::setFrameZoom(const Edit::FrameZoom& zoom, int32_t anchor)
{
    const Edit::Scene& s = scene();
    const int64_t px = (int64_t{anchor} - s.displayFrame) * zoomValue() + 5000;
    const int64_t x = px / 10000;
    applyZoom(zoom);
    setFrameScroll(static_cast<int32_t>(anchor - x * 10000 / zoomValue()), false);
    PanelSection section(*this);
    zoomGauge.paint();
    horizontalBar.paint();
    ruler.paint();
    objectArea.paint();
}

void EditComponent::setView(int32_t layer, int32_t frame, int32_t cursor)
{
    const bool lc = setLayerScroll(layer, false);
    const bool fc = setFrameScroll(frame, false);
    Edit::Scene& s = scene();
    const int32_t k = std::clamp(cursor, 0, std::max(0, s.lastFrame));
    bool cc = false;
    if (k != s.cursorFrame) {
        s.cursorFrame = k;
        updateRangeSelection(k);
        cc = true;
    }
    if (lc || fc || cc) repaintParts(false, lc, fc, cc, -1);
}

void EditComponent::refreshAfterChange(int32_t layer)
{
    Edit::Scene& s = scene();
    const bool lc = setLayerScroll(s.displayLayer, true);
    const bool fc = setFrameScroll(s.displayFrame, true);
    bool cc = false;
    if (s.cursorFrame > s.lastFrame || s.cursorFrame < 0) {
        s.cursorFrame = s.cursorFrame < 0 ? 0 : s.lastFrame;
        updateRangeSelection(s.cursorFrame);
        cc = true;
    }
    repaintParts(true, lc, fc, cc, layer);
}

void EditComponent::repaintParts(bool full, bool layersChanged, bool framesChanged, bool cursorChanged, int32_t layer)
{
    {
        PanelSection section(*this);
        if (layersChanged) {
            verticalBar.paint();
            header.paint();
            full = true;
            layer = -1;
        }
        if (framesChanged || cursorChanged) {
            horizontalBar.paint();
            ruler.paint();
            objectArea.paint();
        } else if (full) {
            if (layer == -1)
                objectArea.paint();
            else
                objectArea.paintLayerRow(layer);
        }
    }
    lastCursorDrawn = scene().cursorFrame;
}

void EditComponent::moveCursorToPixel(int32_t x)
{
    Edit::Scene& s = scene();
    const int32_t z = zoomValue();
    const int32_t f = pixelToFrame(x, s.displayFrame, z);
    if (f == s.cursorFrame) return;
    const int32_t w = objectArea.controlRect.width;
    int32_t left = s.displayFrame;
    if (x < 0)
        left = static_cast<int32_t>(std::max<int64_t>(0, s.displayFrame - int64_t{-x} * 10000 / z));
    else if (x >= w)
        left = static_cast<int32_t>(
            std::min<int64_t>(frameRange - visibleFrames, s.displayFrame + (int64_t{x} - w + 1) * 10000 / z));
    setView(s.displayLayer, left, f);
    editService->setCursorFrame(s.cursorFrame);
}

void EditComponent::updateRangeSelection(int32_t frame)
{
    Edit::Scene& s = scene();
    if (editService->getSettings().moveFrameSelectRangeMode && Platform::Ui::isKeyDown(Platform::Ui::KeyShift)) {
        const int32_t lo = std::min(s.frameRangeAnchor, frame), hi = std::max(s.frameRangeAnchor, frame);
        if (lo == s.frameRangeStart && hi == s.frameRangeEnd) return;
        s.frameRangeStart = lo;
        s.frameRangeEnd = hi;
        if (Event::EventService* events = get()) events->selectedRangeChanged.notify(lo, hi);
    } else {
        s.frameRangeAnchor = frame;
    }
}

void EditComponent::ensureLayerSlots()
{
    Edit::Scene& s = scene();
    if (layerRange < s.layerCount()) return;
    // Playback renders hold the lock shared: this waits for a running render.
    std::lock_guard<Sync::ReadWriteLock> lock(editService->getLock());
    s.ensureLayer(layerRange);
}

void EditComponent::placeScrollBars()
{
    const int32_t sb = scrollBarSize;
    if (settings.displayScrollBarUp) {
        mainArea.setPlacement(0, sb, -sb, 0);
        scrollStrip.setPlacement(0, 0, -sb, sb);
    } else {
        mainArea.setPlacement(0, 0, -sb, -sb);
        scrollStrip.setPlacement(0, -sb, -sb, 0);
    }
    host.updateLayout();
}

void EditComponent::toggleScrollBarUp()
{
    settings.displayScrollBarUp = settings.displayScrollBarUp ? 0 : 1;
    placeScrollBars();
    resize();
    paint();
}

void EditComponent::onCursorFrame(int32_t frame)
{
    if (frame == lastCursorDrawn) return;
    updateRangeSelection(frame);
    const Edit::Scene& s = scene();
    if (frame < s.displayFrame || frame > s.displayFrame + visibleFrames)
        setFrameScroll(frame - visibleFrames / 2, false);
    {
        PanelSection section(*this);
        horizontalBar.paint();
        ruler.paint();
        objectArea.paint();
    }
    lastCursorDrawn = scene().cursorFrame;
}

void EditComponent::onSceneChanged()
{
    Edit::Scene& s = scene();
    applyZoom(s.zoom);
    setLayerScroll(s.displayLayer, true);
    setFrameScroll(s.displayFrame, true);
    sceneButton.label = s.name;
    s.frameRangeAnchor = s.cursorFrame;
    PanelSection section(*this);
    zoomGauge.paint();
    horizontalBar.paint();
    verticalBar.paint();
    ruler.paint();
    header.paint();
    objectArea.paint();
    sceneButton.paint();
}

void EditComponent::onPlaybackFrame(int32_t frame)
{
    const Edit::Scene& s = scene();
    PanelSection section(*this);
    bool painted = false;
    if (frame < s.displayFrame || frame > s.displayFrame + visibleFrames) {
        setFrameScroll(frame, false);
        horizontalBar.paint();
        ruler.paint();
        objectArea.paint();
        painted = true;
    } else if (objectArea.holdsOverlay()) {
        objectArea.removeOverlay();
    } else {
        objectArea.paint();
        painted = true;
    }
    if (painted) lastCursorDrawn = scene().cursorFrame;
    objectArea.drawPlayPosition(frame);
}

void EditComponent::onPlayingChanged(bool playing)
{
    if (playing) return;
    PanelSection section(*this);
    objectArea.removeOverlay();
    objectArea.paint();
}

}  // namespace Component
