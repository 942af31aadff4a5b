#include "window/controls/SliderInputControl.h"

#include <locale.h>
#include <wchar.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cwchar>

#include "core/SettingService.h"
#include "core/Singleton.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Window.h"

namespace Control {

using namespace Platform::Ui;

namespace {

const Media::RenderTarget::Icon::Line minusLines[] = {{0.15f, 0.5f, 0.7f, 0.5f, 0.15f}};
const Media::RenderTarget::Icon::Line plusLines[] = {{0.6f, 0.32f, 0.6f, 0.68f, 0.15f},
                                                     {0.28f, 0.5f, 0.92f, 0.5f, 0.15f}};

Media::RenderTarget::Icon minusIcon()
{
    Media::RenderTarget::Icon i;
    i.lines = minusLines;
    i.lineCount = 1;
    return i;
}

Media::RenderTarget::Icon plusIcon()
{
    Media::RenderTarget::Icon i;
    i.lines = plusLines;
    i.lineCount = 2;
    return i;
}

// The next lower of 100, 50, 25, 10, 5, 2, 1.
int32_t lowerNice(int32_t n)
{
    return n % 2 ? 2 * n / 5 : n / 2;
}

}  // namespace

SliderSettings& SliderSettings::current()
{
    static SliderSettings s;
    return s;
}

// --- SliderButton ----------------------------------------------------------------

SliderInputControl::SliderButton::SliderButton(SliderInputControl& owner_)
    : ButtonControl(owner_, 0, 0, 0, 0), owner(owner_)
{
}

bool SliderInputControl::SliderButton::readModifiers()
{
    const bool shift = isKeyDown(KeyShift);
    const bool f = shift;
    const bool d = SliderSettings::current().directMove ? !shift : isKeyDown(KeyAlt);
    const bool changed = f != fine || d != direct;
    fine = f;
    direct = d;
    return changed;
}

void SliderInputControl::SliderButton::leftDown(int x, int)
{
    owner.beginEdit();
    service->beginDrag(
        x, 0,
        owner.hidePointerWhileDragging ? &Window::WindowMouseService::hidden : &Window::WindowMouseService::colorPick);
    dragStartValue = owner.value;
    pressX = x;
    dragStartX = 0;
    readModifiers();
    if (direct) {
        const int64_t span = int64_t{owner.maximum} - owner.minimum;
        owner.changeByUser(owner.minimum + span * x / std::max(1, controlRect.width));
    }
    paint();
}

void SliderInputControl::SliderButton::mouseDrag(int dx, int)
{
    if (readModifiers()) {
        // The modifiers changed: the drag starts again from here.
        dragStartX = dx;
        dragStartValue = owner.value;
    }
    const int64_t d = int64_t{dx} - dragStartX;
    if (direct) {
        const int64_t span = int64_t{owner.maximum} - owner.minimum;
        owner.changeByUser(owner.minimum + span * (pressX + dx) / std::max(1, controlRect.width));
    } else if (fine) {
        owner.changeByUser(dragStartValue + d * owner.fineStep);
    } else {
        const int64_t v = std::llround(static_cast<double>(d) * owner.unitsPerPixel);
        owner.changeByUser(dragStartValue + v - v % owner.coarseStep);
    }
}

bool SliderInputControl::SliderButton::dragKeyDown(uint32_t vk)
{
    if (vk != VkLeft && vk != VkRight) return false;
    const int32_t step = vk == VkLeft ? -1 : 1;
    dragStartValue += step;
    owner.changeByUser(int64_t{owner.value} + step);
    return true;
}

void SliderInputControl::SliderButton::leftUp(int, int)
{
    if (!service->isDragStarted() && (!direct || service->isDoubleClick())) owner.openEditor();
}

void SliderInputControl::SliderButton::pressCancel()
{
    owner.endEdit();
    paint();
}

void SliderInputControl::SliderButton::cancelDrag()
{
    pressCancel();
}

void SliderInputControl::SliderButton::mouseMove(int, int)
{
    if (!SliderSettings::current().directMove) service->cursor.wanted = &Window::WindowMouseService::cursor129;
}

void SliderInputControl::SliderButton::paint()
{
    if (nothingVisible(*this)) return;
    PaintSection section(*this);
    const float w = static_cast<float>(controlRect.width), h = static_cast<float>(controlRect.height);
    if (!enabled) {
        fillBackground(themeBrush(brushGrouping));
        return;
    }
    SliderInputControl& o = owner;
    if (pressed || hovered) {
        fillBackground(themeBrush(pressed ? brushButtonBodySelect : brushButtonBodyHover));
        if (o.positionBar && o.minimum < o.maximum && controlRect.width >= 9) {
            const double x = std::round(static_cast<double>(int64_t{o.value} - o.minimum) * (w - 4) /
                                        static_cast<double>(int64_t{o.maximum} - o.minimum));
            fillRectangle(static_cast<float>(x), 0, static_cast<float>(x) + 4, h, themeBrush(brushSliderCursor));
        }
    } else {
        fillBackground(themeBrush(brushButtonBody));
        if (controlRect.width > 8) {
            const auto& border = themeBrush(brushBorder);
            if (o.leftEdgeMark) {
                fillRectangle(0, 0, 2, h, border);
                fillRectangle(3, 0, 4, h, border);
            }
            if (o.rightEdgeMark) {
                fillRectangle(w - 4, 0, w - 3, h, border);
                fillRectangle(w - 2, 0, w, h, border);
            }
        }
    }
    const std::wstring& text = o.value == 0 && o.zeroLabelOption ? o.zeroLabel : o.valueText;
    if (text.empty()) return;
    const auto& layout = label_.get(o.uiFormat(), text);
    if (!layout) return;
    drawTextLayout(*layout, std::floor((w - static_cast<float>(label_.width)) / 2),
                   std::floor((h - static_cast<float>(label_.height)) / 2), themeBrush(brushText));
}

// --- SliderEdit ----------------------------------------------------------------------

SliderInputControl::SliderEdit::SliderEdit(SliderInputControl& owner_) : EditControl(owner_, 0, 0), owner(owner_) {}

void SliderInputControl::SliderEdit::wheel(int, int, int delta)
{
    owner.parseTyped(delta <= 0 ? 1 : -1);
    owner.copyTextToBox();
    paint();
}

bool SliderInputControl::SliderEdit::keyDown(uint32_t vk)
{
    if (vk == VkReturn || vk == VkEscape) {
        owner.closeEditor();
        return true;
    }
    return EditControl::keyDown(vk);
}

void SliderInputControl::SliderEdit::killFocus(Window::WindowMouse* next)
{
    EditControl::killFocus(next);
    if (visible) owner.closeEditor();
}

void SliderInputControl::SliderEdit::setFocus(bool focus)
{
    if (focus)
        owner.openEditor();
    else
        killFocus(nullptr);
}

bool SliderInputControl::SliderEdit::isFocusable()
{
    return owner.visible && owner.enabled;
}

// --- SliderInputControl ------------------------------------------------------------

SliderInputControl::SliderInputControl(Window::WindowControlHost& host, int32_t x, int32_t y, int32_t height)
    : WindowControlRenderTarget(host, x, y, 0, height),
      minusButton(*this, 0, 0, 0, 0, minusIcon()),
      plusButton(*this, 0, 0, 0, 0, plusIcon()),
      sliderButton(*this),
      textBox(*this)
{
    construct();
}

SliderInputControl::SliderInputControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t height)
    : WindowControlRenderTarget(parent, x, y, 0, height),
      minusButton(*this, 0, 0, 0, 0, minusIcon()),
      plusButton(*this, 0, 0, 0, 0, plusIcon()),
      sliderButton(*this),
      textBox(*this)
{
    construct();
}

SliderInputControl::~SliderInputControl() = default;

void SliderInputControl::construct()
{
    valueTextWidth = uiFormat().getTextWidth(L"-999999.000");
    textBox.textFormat = &uiFormat();
    textBox.visible = false;
    textBox.wheelFlag = true;
    textBox.centerHorizontal = textBox.centerVertical = true;
    textBox.setFilter(L"[0-9+-.]");
    textBox.onChange = [this](EditControl&) { parseTyped(0); };
    minusButton.onClick = [this](ButtonControl&) { changeByUser(int64_t{value} - 1); };
    plusButton.onClick = [this](ButtonControl&) { changeByUser(int64_t{value} + 1); };
    for (RepeatClickButtonControl* b : {&minusButton, &plusButton}) {
        b->onPress = [this](RepeatClickButtonControl&) { beginEdit(); };
        b->onRelease = [this](RepeatClickButtonControl&) { endEdit(); };
    }
    resize();
}

int32_t SliderInputControl::roundScaled(double v)
{
    const double r = std::round(v);  // halves away from zero
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return 0;
    return static_cast<int32_t>(r);
}

void SliderInputControl::setRange(double v, double lo, double hi, double step)
{
    const double asGiven = v;
    if (mappingOn) {
        v = toStored(v, false);
        lo = toStored(lo, false);
        hi = toStored(hi, true);
        step = mappedStep;
    }
    defaultValue = roundScaled(v / step);
    minimum = roundScaled(lo / step);
    maximum = roundScaled(hi / step);
    scale = std::max(1, roundScaled(1 / step));
    decimals = static_cast<int32_t>(std::log10(static_cast<double>(scale)) + 1e-9);
    // As given: setValue maps it itself.
    setValue(asGiven);
    updateDragParameters();
}

void SliderInputControl::setValue(double x)
{
    if (mappingOn) x = toStored(x, upperFlag());
    const int32_t scaled = std::clamp(roundScaled(scale * x), minimum, std::max(minimum, maximum));
    if (scaled == value) return;
    value = scaled;
    updateValueText();
    copyTextToBox();
}

double SliderInputControl::getValue() const
{
    const double v = static_cast<double>(value) / scale;
    return mappingOn ? fromStored(v, upperFlag()) : v;
}

void SliderInputControl::updateValueText()
{
    if (value == 0 && zeroLabelOption) {
        valueText.clear();
        return;
    }
    // Written from the right into a buffer: a drag's steps allocate nothing.
    const int64_t v = value;
    uint64_t magnitude = v < 0 ? static_cast<uint64_t>(-v) : static_cast<uint64_t>(v);
    wchar_t buffer[48];
    wchar_t* p = buffer + 48;
    const int d = std::clamp(decimals, 0, 20);
    for (int i = 0; magnitude > 0 || i <= d; ++i) {
        if (i == d && d > 0) *--p = L'.';
        *--p = static_cast<wchar_t>(L'0' + magnitude % 10);
        magnitude /= 10;
    }
    if (v < 0) *--p = L'-';
    valueText.assign(p, static_cast<size_t>(buffer + 48 - p));
}

void SliderInputControl::copyTextToBox()
{
    // A hidden box gets the text when it opens: no layout on every drag step.
    if (!textBox.visible) return;
    textBox.setText(valueText);
    textBox.updateTextLayout();
    textBox.updateScroll();
}

void SliderInputControl::updateDragParameters()
{
    const SliderSettings& settings = SliderSettings::current();
    const double range = static_cast<double>(int64_t{maximum} - minimum);
    const double s = scale;
    double span = range, divisor = 1;
    if (settings.moveMode == 0) {
        span = s;
    } else if (settings.moveMode == 1) {
        const auto* service = System::getInstance<Setting::SettingService>();
        divisor = service ? std::max(1, service->screenWidth) : 1920;
    } else {
        divisor = std::max(1, visibleRect.width);
    }
    unitsPerPixel = static_cast<float>(std::max(0.05, settings.moveRatio / 100.0 * std::min(10 * s, span / divisor)));
    coarseStep = scale;
    while (unitsPerPixel < static_cast<float>(coarseStep) && coarseStep > 1) coarseStep = lowerNice(coarseStep);
    fineStep = scale;
    while (10.0f * static_cast<float>(fineStep) > unitsPerPixel && fineStep > 1) fineStep = lowerNice(fineStep);
}

void SliderInputControl::beginEdit()
{
    if (editing) return;
    editing = true;
    if (onBeginEdit) onBeginEdit(*this);
}

void SliderInputControl::endEdit()
{
    if (!editing) return;
    editing = false;
    if (onEndEdit) onEndEdit(*this);
}

void SliderInputControl::changeByUser(int64_t wanted)
{
    const int32_t v = static_cast<int32_t>(std::clamp<int64_t>(wanted, minimum, std::max<int64_t>(minimum, maximum)));
    if (v == value) return;
    value = v;
    updateValueText();
    copyTextToBox();
    textBox.paint();
    sliderButton.paint();
    if (onChange) onChange(*this);
}

void SliderInputControl::parseTyped(int32_t offset)
{
    beginEdit();
    const std::wstring& text = textBox.text;
    const wchar_t* begin = text.c_str();
    wchar_t* end = nullptr;
    errno = 0;
    // Not std::stod: a run of digits beyond a double's range is a large
    // value, never an exception out of the handler. The C locale's point,
    // whatever the process's locale.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const double x = wcstod_l(begin, &end, cLocale);
    int64_t wanted;
    if (end != begin && !std::isnan(x)) {
        wanted = int64_t{roundScaled(std::clamp(static_cast<double>(scale) * x, -2147483648.0, 2147483647.0))} + offset;
    } else if (text.empty()) {
        wanted = defaultValue;
    } else {
        return;
    }
    const int32_t v = static_cast<int32_t>(std::clamp<int64_t>(wanted, minimum, std::max<int64_t>(minimum, maximum)));
    if (v == value) return;
    value = v;
    updateValueText();
    if (onChange) onChange(*this);
}

void SliderInputControl::openEditor()
{
    endEdit();
    sliderButton.visible = false;
    textBox.visible = true;
    textBox.setText(valueText);
    textBox.updateTextLayout();
    textBox.cursor = textBox.textLength;
    textBox.anchor = 0;
    textBox.selectAll();
    textBox.updateScroll();
    textBox.EditControl::setFocus(true);
    // Numbers are typed without composition.
    immAssociateContext(window, false);
    service->ime.attached = false;
    service->ime.window = window;
    textBox.paint();
    sliderButton.paint();
}

void SliderInputControl::closeEditor()
{
    endEdit();
    sliderButton.visible = true;
    textBox.visible = false;
    if (service->getFocused() == &textBox) service->releaseFocus(nullptr);
    service->cursor.wanted = service->cursor.defaultCursor;
    textBox.paint();
    sliderButton.paint();
    paint();
}

void SliderInputControl::updateLayout()
{
    WindowControlRenderTarget::updateLayout();
    // A hidden slider takes no room: its parts, clipped to it, neither paint
    // over a neighbour in its place nor take the pointer there.
    if (!visible) setRect(controlRect.x, controlRect.y, controlRect.x, controlRect.y);
}

void SliderInputControl::resize()
{
    const int32_t h = controlRect.height, hh = h / 2;
    const bool steps = !hideStepButtons && (alwaysShowStepButtons || controlRect.width >= valueTextWidth + 2 * hh);
    minusButton.visible = plusButton.visible = steps;
    if (steps) {
        minusButton.setPlacement(0, 0, hh, 0);
        plusButton.setPlacement(-hh, 0, hh, 0);
        sliderButton.setPlacement(hh, 0, -hh, 0);
        textBox.setPlacement(hh, 0, -hh, 0);
    } else {
        minusButton.setPlacement(0, 0, -1, 0);
        plusButton.setPlacement(-1, 0, -1, 0);
        sliderButton.setPlacement(0, 0, 0, 0);
        textBox.setPlacement(0, 0, 0, 0);
    }
    for (Window::WindowControl* c :
         {static_cast<Window::WindowControl*>(&minusButton), static_cast<Window::WindowControl*>(&plusButton),
          static_cast<Window::WindowControl*>(&sliderButton), static_cast<Window::WindowControl*>(&textBox)}) {
        c->updateLayout();
        c->resize();
    }
    updateDragParameters();
}

void SliderInputControl::paint()
{
    if (nothingVisible(*this)) return;
    if (minusButton.visible) minusButton.paint();
    if (plusButton.visible) plusButton.paint();
    if (sliderButton.visible) sliderButton.paint();
    if (textBox.visible) textBox.paint();
}

}  // namespace Control
