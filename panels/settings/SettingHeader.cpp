#include "panels/settings/SettingHeader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "core/GlobalTables.h"
#include "core/StringUtil.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "panels/settings/EffectSetting.h"
#include "panels/settings/SettingComponent.h"
#include "platform/os/SystemMetrics.h"
#include "window/Menu.h"
#include "window/ToolTips.h"

namespace Control {

namespace {

constexpr int brushObjectVideo = 34;
constexpr int brushObjectVideoSelect = 35;
constexpr int brushObjectSection = 48;
constexpr int brushFrameCursor = 53;
// How far from a key point, in frames, a pointer still hits it.
constexpr int64_t keyPointReach = 8;

// "%s%02d:%02d.%02d" of frames at rate / scale, truncated as the seconds
// are: whole minutes and seconds, hundredths of the absolute time.
void formatObjectTime(wchar_t (&out)[32], const wchar_t* pattern, int64_t frames, int32_t rate, int32_t scale)
{
    const bool negative = frames < 0;
    const int64_t f = negative ? -frames : frames;
    const int64_t hundredths = rate > 0 ? f * scale * 100 / rate : 0;
    const int64_t seconds = hundredths / 100;
    wchar_t time[24];
    std::swprintf(time, 24, L"%ls%02lld:%02lld.%02lld", negative ? L"-" : L"", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60), static_cast<long long>(hundredths % 100));
    std::swprintf(out, 32, pattern, time);
}

int cursorHeight()
{
    static const int h = Platform::Os::querySystemMetrics().cursorHeight;
    return h;
}

}  // namespace

SettingHeaderGaugeControl::SettingHeaderGaugeControl(Window::WindowControlHost& host,
                                                     Component::SettingComponent& setting_)
    : WindowControlRenderTarget(host, 0, 0, 0, 0), setting(setting_)
{
}

void SettingHeaderGaugeControl::setObject(const Edit::Object* shown)
{
    object = shown;
    if (shown) {
        start = shown->start;
        length = static_cast<int32_t>(std::min<int64_t>(int64_t{shown->end} - shown->start + 1, INT32_MAX));
    } else {
        start = length = 0;
    }
}

void SettingHeaderGaugeControl::resize()
{
    const double h = controlRect.height;
    tickHeight = static_cast<int32_t>(std::lround(h * 0.125)) + 2;
    leftMargin = static_cast<int32_t>(std::lround(h * 0.25));
    topMargin = static_cast<int32_t>(std::lround(h / 4.5));
}

void SettingHeaderGaugeControl::updateGeometry()
{
    trackWidth = std::max(controlRect.width - 2 * leftMargin, 0);
    const int32_t line = static_cast<int32_t>(std::ceil(uiFormat().getLineHeight()));
    bandBottom = std::max(controlRect.height - topMargin - line, 0);
}

int32_t SettingHeaderGaugeControl::frameToX(int32_t frame) const
{
    if (frame < start || int64_t{frame} >= int64_t{start} + length) return -1;
    if (trackWidth < 2 || length < 2) return 0;
    return static_cast<int32_t>((int64_t{frame} - start) * (trackWidth - 1) / (length - 1));
}

int32_t SettingHeaderGaugeControl::xToFrame(int32_t x) const
{
    if (trackWidth < 2 || length < 2) return start;
    const int64_t f = int64_t{start} + ((int64_t{length} - 1) * (x - leftMargin) + trackWidth / 2) / (trackWidth - 1);
    return static_cast<int32_t>(std::clamp<int64_t>(f, INT32_MIN, INT32_MAX));
}

int32_t SettingHeaderGaugeControl::keyFrame(int32_t k) const
{
    if (!object || k <= 0) return start;
    const int32_t n = object->midPointCount();
    if (k <= n) return start + object->midPoints[static_cast<size_t>(k - 1)];
    return static_cast<int32_t>(std::min<int64_t>(int64_t{start} + length, INT32_MAX));
}

int32_t SettingHeaderGaugeControl::hitTest(int32_t x) const
{
    if (!object) return -1;
    const int32_t f = xToFrame(x);
    const int32_t n = object->midPointCount();
    const int32_t s = std::clamp(object->getSectionIndex(f), 0, n);
    const int64_t left = std::llabs(int64_t{keyFrame(s)} - f), right = std::llabs(int64_t{keyFrame(s + 1)} - f);
    const int32_t k = right < left ? s + 1 : s;
    return std::min(left, right) <= keyPointReach ? k : -1;
}

int32_t SettingHeaderGaugeControl::highlightedSection() const
{
    if (hoveredSection >= 0) return hoveredSection;
    if (setting.sectionViewMode == 2 && setting.sectionCount >= 2 && setting.currentSection != -1)
        return setting.currentSection;
    return -1;
}

void SettingHeaderGaugeControl::mouseMove(int x, int)
{
    if (!object) return;
    updateGeometry();
    const int32_t point = hitTest(x);
    if (point != hoveredPoint) {
        hoveredPoint = point;
        paint();
        if (point != -1) restartHoverTracking();
    }
    int32_t section = -1;
    if (setting.sectionViewMode != 2)
        section = std::clamp(object->getSectionIndex(xToFrame(x)), 0, std::max(setting.sectionCount - 1, 0));
    if (section != hoveredSection) {
        hoveredSection = section;
        paint();
    }
    if (hoveredPoint != -1 && service) service->cursor.wanted = &Window::WindowMouseService::hand;
}

void SettingHeaderGaugeControl::moveCursorTo(int32_t frame)
{
    Edit::EditService* edit = setting.editService();
    if (!edit || !object) return;
    edit->setCursorFrame(std::clamp(frame, object->start, object->end));
}

void SettingHeaderGaugeControl::leftDown(int x, int y)
{
    if (!object) return;
    updateGeometry();
    pointerOrigin_ = x;
    const int32_t k = hitTest(x);
    if (service)
        service->beginDrag(x, y, k >= 0 ? &Window::WindowMouseService::hand : &Window::WindowMouseService::arrow);
    moveCursorTo(k >= 0 ? keyFrame(k) : xToFrame(x));
}

void SettingHeaderGaugeControl::mouseDrag(int dx, int)
{
    if (service) service->cursor.wanted = &Window::WindowMouseService::arrow;
    if (!object) return;
    updateGeometry();
    moveCursorTo(xToFrame(pointerOrigin_ + dx));
}

void SettingHeaderGaugeControl::mouseLeave()
{
    bool repaint = false;
    if (hoveredPoint != -1) {
        hoveredPoint = -1;
        repaint = true;
    }
    // The gauge menu keeps its section highlighted while it is open.
    if (hoveredSection != -1 && !Window::PopupMenu::active) {
        hoveredSection = -1;
        repaint = true;
    }
    if (repaint) paint();
}

void SettingHeaderGaugeControl::hoverTip()
{
    if (!object || object->layer == -1 || hoveredPoint == -1) return;
    Edit::EditService* edit = setting.editService();
    const auto& scene = edit ? edit->getCurrentScene() : nullptr;
    if (!scene) return;
    const int32_t frame = keyFrame(hoveredPoint);
    wchar_t sceneTime[16];
    System::String::formatTimeHundredths(
        sceneTime, scene->videoRate > 0 ? static_cast<double>(frame) * scene->videoScale / scene->videoRate : 0.0);
    wchar_t objectTime[32];
    formatObjectTime(objectTime, L"%ls", int64_t{frame} - start, scene->videoRate, scene->videoScale);
    wchar_t text[80];
    std::swprintf(text, 80, L"%ls ( %ls )", sceneTime, objectTime);
    Platform::Ui::ScreenPoint p = Platform::Ui::getCursorPos();
    p.y += cursorHeight();
    Window::ToolTips::show(p, text, -1);
}

void SettingHeaderGaugeControl::TimeGlyphs::prepare(Resource::TextFormat& f)
{
    if (format == &f) return;
    format = &f;
    for (int i = 0; characters[i]; ++i) {
        layouts[i] = Resource::TextLayout::create(characters + i, 1, f.get());
        Platform::Text::TextMetrics m;
        layouts[i]->getMetrics(m);
        widths[i] = m.widthIncludingTrailingWhitespace;
    }
}

float SettingHeaderGaugeControl::TimeGlyphs::width(const wchar_t* text) const
{
    float w = 0;
    for (const wchar_t* c = text; *c; ++c)
        if (const wchar_t* p = std::wcschr(characters, *c)) w += widths[p - characters];
    return std::ceil(w);
}

void SettingHeaderGaugeControl::TimeGlyphs::draw(Media::RenderTarget& target, const wchar_t* text, float x, float y,
                                                 const Platform::Draw::Brush& brush) const
{
    for (const wchar_t* c = text; *c; ++c) {
        const wchar_t* p = std::wcschr(characters, *c);
        if (!p) continue;
        const size_t i = static_cast<size_t>(p - characters);
        if (*c != L' ') target.drawTextLayout(*layouts[i], x, y, brush);
        x += widths[i];
    }
}

void SettingHeaderGaugeControl::drawTimes(bool shown)
{
    glyphs_.prepare(uiFormat());
    const float top = static_cast<float>(bandBottom - 1);
    const float right = static_cast<float>(trackWidth - 1);
    if (!shown) {
        static const wchar_t empty[] = L"--:--.-- / --:--.--";
        glyphs_.draw(*this, empty, right - glyphs_.width(empty), top, *brushes->brush(brushTextDisable));
        return;
    }
    Edit::EditService* edit = setting.editService();
    const Edit::Scene* scene = edit ? edit->getCurrentScene().get() : nullptr;
    const int32_t rate = scene ? scene->videoRate : 0, scale = scene ? scene->videoScale : 1;
    formatObjectTime(durationText_, L" %ls", length, rate, scale);
    formatObjectTime(cursorText_, L"%ls /", int64_t{cursorFrame} - start, rate, scale);
    const float x = right - glyphs_.width(durationText_);
    glyphs_.draw(*this, durationText_, x, top, *brushes->brush(brushText));
    const bool inside = object && cursorFrame >= object->start && cursorFrame <= object->end;
    glyphs_.draw(*this, cursorText_, x - glyphs_.width(cursorText_), top,
                 *brushes->brush(inside ? brushText : brushTextDisable));
}

void SettingHeaderGaugeControl::drawTriangle(float x, const Platform::Draw::Brush& brush)
{
    // The triangle (x - t + 2, 1), (x + t - 1, 1), (x + 0.5, t) row by row:
    // a path would be a new geometry on every cursor frame.
    const float t = static_cast<float>(tickHeight);
    const float left = x - t + 2, right = x + t - 1, apex = x + 0.5f;
    for (float y = 1; y < t; ++y) {
        const float f = (y + 0.5f - 1) / (t - 1);
        fillRectangle(left + (apex - left) * f, y, right + (apex - right) * f, y + 1, brush);
    }
}

void SettingHeaderGaugeControl::paint()
{
    if (nothingVisible(*this)) return;
    PaintSection section(*this);
    const float w = static_cast<float>(controlRect.width), h = static_cast<float>(controlRect.height);
    fillRectangle(0, 0, w, h, *brushes->brush(brushGrouping));
    updateGeometry();
    if (trackWidth == 0) return;
    origin.x += leftMargin;
    origin.y += topMargin;
    const float track = static_cast<float>(trackWidth), tick = static_cast<float>(tickHeight),
                band = static_cast<float>(bandBottom);
    fillRectangle(0, 0, track, tick, *brushes->brush(brushBackground));
    if (auto* gradient = dynamic_cast<Platform::Draw::LinearGradientBrush*>(brushes->brush(brushObjectVideo).get()))
        fillGradientRectangle(0, tick, track, band, *gradient);
    const auto& border = *brushes->brush(brushBorder);
    const auto& borderSelect = *brushes->brush(brushBorderSelect);
    const float last = track - 1;
    if (!object) {
        drawLine(0, 0, 0, band, border);
        drawLine(last, 0, last, band, border);
        drawTimes(false);
        return;
    }
    const int32_t n = object->midPointCount();
    const int32_t highlighted = highlightedSection();
    if (highlighted >= 0 && highlighted <= n) {
        const float left = static_cast<float>(std::max(frameToX(keyFrame(highlighted)), 0));
        const float right = highlighted >= n ? last : static_cast<float>(frameToX(keyFrame(highlighted + 1)));
        fillRectangle(left, tick, right, band, *brushes->brush(brushObjectVideoSelect));
    }
    drawLine(0, 0, 0, band, border);
    drawLine(last, 0, last, band, border);
    auto midMark = [&](float x, const Platform::Draw::Brush& brush) {
        drawLine(x, tick, x, band, brush);
        const float cx = x + 0.5f, cy = tick / 2 - 1 + 0.5f;
        fillRectangle(cx - 2, cy - 1, cx + 2, cy + 1, brush);
        fillRectangle(cx - 1, cy - 2, cx + 1, cy + 2, brush);
    };
    int32_t previous = -1;
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t x = frameToX(keyFrame(k));
        if (x == previous) continue;
        previous = x;
        if (x >= 0) midMark(static_cast<float>(x), border);
    }
    if (hoveredPoint == 0)
        drawLine(0, 0, 0, band, borderSelect);
    else if (hoveredPoint == n + 1)
        drawLine(last, 0, last, band, borderSelect);
    else if (hoveredPoint > 0)
        midMark(static_cast<float>(std::max(frameToX(keyFrame(hoveredPoint)), 0)), borderSelect);
    auto triangle = [&](int32_t k) {
        const float x = k >= setting.sectionCount ? last : static_cast<float>(std::max(frameToX(keyFrame(k)), 0));
        drawTriangle(x, *brushes->brush(k == hoveredPoint ? brushBorderSelect : brushObjectSection));
    };
    if (setting.currentSection >= 0) {
        triangle(setting.currentSection);
        if (setting.sectionViewMode == 2) triangle(setting.currentSection + 1);
    }
    drawTimes(true);
    if (cursorFrame >= start && int64_t{cursorFrame} < int64_t{start} + length) {
        const float x = static_cast<float>(frameToX(cursorFrame));
        drawLine(x, 0, x, band, *brushes->brush(brushFrameCursor));
    }
}

}  // namespace Control

namespace Component {

namespace {

int32_t quarter(int32_t h)
{
    return h / 4;
}

}  // namespace

SettingHeader::SettingHeader(Window::WindowControlHost& host, SettingComponent& setting_, int32_t scrollBarWidth,
                             int32_t height)
    : WindowControlRenderTarget(host, 0, 0, -scrollBarWidth, height),
      setting(setting_),
      controls(*this),
      gauge(controls, setting_),
      buttonArea(controls, -(height - quarter(height) * 3 / 2), quarter(height), 0, -quarter(height)),
      addButton(buttonArea, 0, 0, height - 2 * quarter(height), 0, Control::SettingIcons::add())
{
    gauge.setPlacement(0, 0, -(height - quarter(height) * 3 / 2), 0);
    contextMenuFlag = true;
    wheelFlag = true;
    addButton.toolTip = L"フィルタ効果を追加";
    addButton.enabled = false;
    addButton.iconBrush = Control::brushTextDisable;
    addButton.backgroundBrush = Control::brushGrouping;
    addButton.onClick = [this](Control::ButtonControl&) { showAddMenu(); };
}

void SettingHeader::resize()
{
    controls.updateLayout();
}

void SettingHeader::updateHeader()
{
    DrawSection section(*this, visibleRect.x, visibleRect.y, visibleRect.x + visibleRect.width,
                        visibleRect.y + visibleRect.height);
    gauge.setObject(setting.object.get());
    gauge.paint();
    const bool shown = setting.object != nullptr;
    if (addButton.enabled != shown) {
        addButton.enabled = shown;
        addButton.iconBrush = shown ? Control::brushText : Control::brushTextDisable;
        addButton.paint();
    }
}

void SettingHeader::wheel(int, int, int delta)
{
    const auto& object = setting.object;
    Edit::EditService* edit = setting.editService();
    if (!object || !edit) return;
    const int32_t frame = setting.cursorFrame();
    const int32_t target = std::clamp(delta > 0 ? frame - 1 : frame + 1, object->start, object->end);
    if (target != frame) edit->setCursorFrame(target);
}

void SettingHeader::contextMenu(int, int)
{
    Window::PopupMenu menu;
    Edit::EditService* edit = setting.editService();
    const std::shared_ptr<Edit::Object> object = setting.object;
    if (object && edit) {
        const int32_t frame = setting.cursorFrame();
        const int32_t current = setting.currentSection;
        const int32_t n = object->midPointCount();
        const int32_t target = setting.sectionViewMode == 2 ? current : gauge.hoveredSection;
        menu.insertItem(L"カーソル位置に中間点を追加",
                        [edit, object, frame] { Edit::EditCommand::createSection(*edit, object, frame); })
            .enable(object->canAddSectionAt(frame));
        menu.insertItem(L"中間点を削除",
                        [edit, object, current] { Edit::EditCommand::deleteSection(*edit, object, current); })
            .enable(current > 0 && current < n + 1);
        menu.insertSeparator();
        menu.insertItem(L"中間点を均等配置",
                        [edit, object] { Edit::EditCommand::changeSectionSpaceEvenly(*edit, object); })
            .enable(setting.sectionCount >= 2);
        menu.insertItem(L"選択区間の長さを変更",
                        [edit, object, target] { Edit::EditCommand::changeSectionLength(*edit, object, target); })
            .enable(target != -1);
        menu.insertSeparator();
    }
    setting.createOptionMenu(menu);
    Control::SettingHeaderGaugeControl* g = &gauge;
    menu.show([g] {
        if (g->hoveredSection == -1) return;
        g->hoveredSection = -1;
        g->paint();
    });
}

void SettingHeader::paint()
{
    if (Control::nothingVisible(*this)) return;
    Control::PaintSection section(*this);
    fillBackground(*brushes->brush(Control::brushGrouping));
    for (size_t i = 0; i < controls.controls.size(); ++i) {
        Window::WindowControl* c = controls.controls[i];
        if (c->visible) c->paint();
    }
}

// --- EffectSettingHeader ---------------------------------------------------------

namespace {

int32_t itemHeight()
{
    return Global::settingItemHeight;
}

}  // namespace

EffectSettingHeader::EffectSettingHeader(Window::WindowControl& parent, EffectSetting& block_)
    : WindowControlRenderTarget(parent, 0, 2, 0, 0),
      block(block_),
      controls(*this),
      row(controls, 0, 0, 0, itemHeight()),
      collapseButton(row, 0, 0, itemHeight(), 0, Control::SettingIcons::expanded()),
      title(row, itemHeight(), 0, 0, 0, L"", 0),
      buttonArea(row, 0, 4, 0, -2),
      enableCheck(buttonArea, 0, 0, 0, 0),
      lockToggle(buttonArea, Control::SettingIcons::lockOn(), Control::SettingIcons::lockOff()),
      cameraToggle(buttonArea, Control::SettingIcons::camera(), Control::SettingIcons::camera()),
      clippingToggle(buttonArea, Control::SettingIcons::clipping(), Control::SettingIcons::clipping()),
      switchButton(buttonArea, 0, 0, 0, 0, Control::SettingIcons::switchEffect())
{
    collapseButton.iconBrush = Control::brushText;
    switchButton.iconBrush = Control::brushText;
    for (Control::ButtonControl* b :
         {static_cast<Control::ButtonControl*>(&enableCheck), static_cast<Control::ButtonControl*>(&lockToggle),
          static_cast<Control::ButtonControl*>(&cameraToggle), static_cast<Control::ButtonControl*>(&clippingToggle),
          static_cast<Control::ButtonControl*>(&switchButton)})
        b->visible = false;
    for (Control::CheckButtonControl* c : {static_cast<Control::CheckButtonControl*>(&enableCheck),
                                           static_cast<Control::CheckButtonControl*>(&lockToggle),
                                           static_cast<Control::CheckButtonControl*>(&cameraToggle),
                                           static_cast<Control::CheckButtonControl*>(&clippingToggle)})
        c->idleBrushChooser = [this] { return buttonBackground(); };
}

int EffectSettingHeader::buttonBackground() const
{
    return block.selected ? Control::brushGroupingSelect
           : hovered      ? Control::brushGroupingHover
                          : Control::brushGrouping;
}

void EffectSettingHeader::addButton(Control::ButtonControl& button, const std::wstring& toolTip)
{
    const int32_t a = itemHeight();
    ++buttonCount;
    button.toolTip = toolTip;
    button.visible = true;
    button.setPlacement(-(a * buttonCount), 0, a - 6, 0);
    button.updateLayout();
    title.setPlacement(controlRect.height, 0, -(a * buttonCount), 0);
    title.updateLayout();
}

void EffectSettingHeader::setCollapsed(bool collapsed)
{
    collapseButton.icon = collapsed ? Control::SettingIcons::collapsed() : Control::SettingIcons::expanded();
}

void EffectSettingHeader::leftDown(int x, int y)
{
    if (!service || service->getPressed() != this) return;
    service->passPress(block);
    block.leftDown(x + visibleRect.x - block.visibleRect.x, y + visibleRect.y - block.visibleRect.y);
}

void EffectSettingHeader::mouseEnter()
{
    paint();
}

void EffectSettingHeader::mouseLeave()
{
    paint();
}

void EffectSettingHeader::resize()
{
    controls.updateLayout();
}

void EffectSettingHeader::paint()
{
    if (Control::nothingVisible(*this)) return;
    Control::PaintSection section(*this);
    const float w = static_cast<float>(controlRect.width), h = static_cast<float>(controlRect.height);
    if (EffectSetting::selectedEffect() == block.effect.get())
        fillRectangle(2, 2, w - 2, h - 2, *brushes->brush(Control::brushGroupingSelect));
    else if (hovered || block.selected || !onBlockBackground)
        fillRectangle(0, 0, w, h, *brushes->brush(hovered ? Control::brushGroupingHover : Control::brushGrouping));
    const int background = buttonBackground();
    collapseButton.backgroundBrush = background;
    switchButton.backgroundBrush = background;
    for (size_t i = 0; i < controls.controls.size(); ++i) {
        Window::WindowControl* c = controls.controls[i];
        if (c->visible) c->paint();
    }
}

}  // namespace Component
