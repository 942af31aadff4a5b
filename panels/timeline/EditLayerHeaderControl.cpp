#include "panels/timeline/EditLayerHeaderControl.h"

#include <algorithm>

#include "core/TranslateService.h"
#include "edit/LayerEntry.h"
#include "edit/Scene.h"
#include "panels/timeline/EditComponent.h"
#include "panels/timeline/TimelineBrushes.h"
#include "window/controls/ControlPaint.h"

namespace Component {

using namespace TimelineBrush;

namespace {

// Decimal digits appended in place, so that a warm text allocates nothing.
void appendNumber(std::wstring& text, int64_t value)
{
    wchar_t digits[24];
    int n = 0;
    const bool negative = value < 0;
    uint64_t v = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        digits[n++] = static_cast<wchar_t>(L'0' + v % 10);
        v /= 10;
    } while (v);
    if (negative) text += L'-';
    while (n > 0) text += digits[--n];
}

std::wstring defaultLayerName()
{
    std::wstring base = L"Layer";
    if (auto* translate = Translate::translateService()) base = translate->translateText(Translate::Table::Name, base);
    return base;
}

}  // namespace

EditLayerHeaderControl::EditLayerHeaderControl(EditComponent& owner_, Window::WindowControl& parent, int32_t width)
    : WindowControlRenderTarget(parent, 0, 0, width, 0),
      owner(&owner_),
      rowHeight(owner_.layerHeight),
      defaultName_(defaultLayerName())
{
    rightButton = true;
    wheelFlag = true;
    contextMenuFlag = true;
    if (Event::EventService* events = get()) add(events->layerChanged, [this] { paint(); });
}

std::wstring EditLayerHeaderControl::displayName(const std::wstring& name, int32_t layer)
{
    if (!name.empty()) return name;
    std::wstring text = defaultLayerName();
    appendNumber(text, int64_t{layer} + 1);
    return text;
}

void EditLayerHeaderControl::hoverChanged(int32_t layer)
{
    const Window::MouseRect& r = owner->clientRect;
    DrawSection section(*owner, r.x, r.y, r.x + r.width, r.y + r.height);
    owner->objectArea.paintLayerRow(layer);
    paintRow(layer);
}

void EditLayerHeaderControl::mouseMove(int, int y)
{
    const int32_t layer = y / rowHeight + owner->scene().displayLayer;
    if (layer == hoverLayer) return;
    if (hoverLayer >= 0) {
        const int32_t old = hoverLayer;
        hoverLayer = -1;
        hoverChanged(old);
    }
    hoverLayer = layer;
    hoverChanged(layer);
}

void EditLayerHeaderControl::mouseLeave()
{
    if (hoverLayer < 0) return;
    const int32_t old = hoverLayer;
    hoverLayer = -1;
    hoverChanged(old);
}

void EditLayerHeaderControl::wheel(int, int, int delta)
{
    const Edit::Scene& scene = owner->scene();
    const int32_t top = std::clamp(delta > 0 ? scene.displayLayer - 1 : scene.displayLayer + 1, 0,
                                   std::max(0, owner->layerRange - owner->visibleLayers));
    owner->setView(top, scene.displayFrame, scene.cursorFrame);
}

void EditLayerHeaderControl::paint()
{
    owner->ensureLayerSlots();
    if (Control::nothingVisible(*this)) return;
    Control::PaintSection section(*this);
    const int32_t top = owner->scene().displayLayer;
    for (int32_t i = 0; i < owner->visibleLayers; ++i) paintRow(top + i);
    names_.endRound();
}

void EditLayerHeaderControl::paintRow(int32_t layer)
{
    const Edit::Scene& scene = owner->scene();
    if (layer < scene.displayLayer || layer >= scene.displayLayer + owner->visibleLayers) return;
    if (Control::nothingVisible(*this)) return;
    const Window::MouseRect& v = visibleRect;
    const int32_t rowTop = controlRect.y + (layer - scene.displayLayer) * rowHeight;
    const int32_t top = std::clamp(rowTop, v.y, v.y + v.height);
    const int32_t bottom = std::clamp(rowTop + rowHeight, v.y, v.y + v.height);
    if (bottom <= top) return;
    DrawSection section(*this, v.x, top, v.x + v.width, bottom);
    origin = {controlRect.x, rowTop};
    const Edit::LayerEntry& entry = scene.getLayer(layer);
    const bool hidden = entry.layer && entry.layer->hide;
    const bool locked = entry.layer && entry.layer->lock;
    const float w = static_cast<float>(controlRect.width), h = static_cast<float>(rowHeight);
    const int background = layer == hoverLayer ? LayerHover : hidden ? LayerDisable : LayerHeader;
    fillRectangle(0, 0, w, h, *brushes->brush(background));
    if (entry.layer && !entry.layer->name.empty()) {
        nameText_ = entry.layer->name;
    } else {
        nameText_ = defaultName_;
        appendNumber(nameText_, layer + 1);
    }
    TextLayoutCache::draw(*this, names_.get(static_cast<uint64_t>(layer), nameText_, fonts.uiFormat()),
                          *brushes->brush(hidden ? TextDisable : Text), 4, static_cast<float>(textTop), w - 4,
                          h - static_cast<float>(textTop));
    if (locked) {
        const int32_t half = rowHeight / 2, quarter = half / 2;
        drawBitmap(*images->image(8), w - static_cast<float>(half) - 1, static_cast<float>(half - quarter), w - 1,
                   static_cast<float>(half + quarter));
    }
    drawRectangle(0, 0, w, h + 1, *brushes->brush(Border), 2);
}

}  // namespace Component
