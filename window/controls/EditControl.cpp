#include "window/controls/EditControl.h"

#include <algorithm>
#include <cmath>

#include "core/Clipboard.h"
#include "core/Failure.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "platform/ui/Window.h"
#include "window/ShortcutService.h"

namespace Control {

using Platform::Text::HitTestMetrics;
using namespace Platform::Ui;

namespace {

bool isLowSurrogate(wchar_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

bool isHighSurrogate(wchar_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isWordDelimiter(wchar_t c)
{
    static constexpr wchar_t delimiters[] = L" ,(){}[]=+-/*<>#|\"\n\t";
    return std::wstring_view(delimiters).find(c) != std::wstring_view::npos;
}

bool held(uint32_t key)
{
    return getKeyState(key) < 0;
}

void normaliseBreaks(std::wstring& s)
{
    if (s.find(L'\r') == std::wstring::npos) return;
    static const std::wregex breaks(L"(\r\n|\r)");
    s = std::regex_replace(s, breaks, L"\n");
}

void check(Platform::Text::HRESULT hr, const char* call, const char* place)
{
    if (Platform::Gpu::failed(hr)) throw System::makeHResultException(call, place, hr);
}

uint32_t blinkTime()
{
    if (auto* settings = System::getInstance<Setting::SettingService>())
        return static_cast<uint32_t>(std::max(1, settings->caretBlinkTime));
    return 500;
}

}  // namespace

// --- EditFocusGroup -------------------------------------------------------------

EditFocusGroup::~EditFocusGroup()
{
    if (focusGroup) focusGroup->clear();
}

void EditFocusGroup::joinGroup(const std::shared_ptr<Members>& group)
{
    if (focusGroup) {
        auto& m = *focusGroup;
        m.erase(std::remove(m.begin(), m.end(), this), m.end());
    }
    focusGroup = group;
    if (focusGroup) focusGroup->push_back(this);
}

// --- construction -------------------------------------------------------------

EditControl::EditControl(Window::WindowControlHost& host_)
    : WindowControlRenderTarget(host_, 0, 0, 0, 0), ControlFont(2)
{
    construct();
}

EditControl::EditControl(Window::WindowControl& parent, int32_t x, int32_t width)
    : WindowControlRenderTarget(parent, x, 0, width, 0), ControlFont(2)
{
    construct();
}

EditControl::EditControl(Window::WindowControlHost& host_, int32_t x, int32_t width)
    : WindowControlRenderTarget(host_, x, 0, width, 0), ControlFont(2)
{
    construct();
}

void EditControl::construct()
{
    updateTextLayout();
    updateScroll();
}

EditControl::~EditControl()
{
    try {
        caretTimer.clear();
    } catch (const std::exception&) {
        // A destructor lets nothing escape.
    }
}

// --- metrics -------------------------------------------------------------

int EditControl::innerWidth() const
{
    return visibleRect.width >= 9 ? visibleRect.width - 8 : 0;
}

int EditControl::innerHeight() const
{
    return visibleRect.height >= 9 ? visibleRect.height - 8 : 0;
}

int EditControl::marginX()
{
    return std::min(visibleRect.width / 4, 2 * static_cast<int>(std::ceil(format().getLineHeight())));
}

int EditControl::marginY()
{
    return std::min(visibleRect.height / 4, static_cast<int>(std::ceil(format().getLineHeight())));
}

void EditControl::setText(const std::wstring& value)
{
    text = value;
    updateTextLayout();
    updateScroll();
}

void EditControl::updateTextLayout()
{
    normaliseBreaks(text);
    textLength = static_cast<int>(text.size());
    cursor = std::clamp(cursor, 0, textLength);
    if (hasSelection() && selectionEnd > textLength) {
        anchor = cursor;
        selectionStart = selectionEnd = 0;
    }
    textLayout = Resource::TextLayout::create(text.c_str(), text.size(), format().get());
    const Platform::Text::TextMetrics m = Resource::TextLayout::getMetrics(*textLayout);
    hitTestCapacity = static_cast<int>(m.maxBidiReorderingDepth * m.lineCount);
    textWidth = static_cast<int>(std::ceil(m.width));
    textHeight = static_cast<int>(std::ceil(m.height));
}

HitTestMetrics EditControl::caretBox(const char* place)
{
    float x = 0, y = 0;
    HitTestMetrics m;
    check(textLayout->hitTestTextPosition(static_cast<uint32_t>(cursor), false, x, y, m), "layout->HitTestTextPosition",
          place);
    return m;
}

void EditControl::updateScroll()
{
    const HitTestMetrics m = caretBox("Control::EditControl::updateScroll");
    const int mx = marginX(), my = marginY(), iw = innerWidth(), ih = innerHeight();
    int sx = scrollX, sy = scrollY;
    if (sx < static_cast<int>(m.left + m.width) + mx - iw) sx = static_cast<int>(m.left + m.width) + mx - iw;
    if (static_cast<int>(m.left) - mx < sx) sx = static_cast<int>(m.left) - mx;
    if (sy < static_cast<int>(m.top + m.height) + my - ih) sy = static_cast<int>(m.top + m.height) + my - ih;
    if (static_cast<int>(m.top) - my < sy) sy = static_cast<int>(m.top) - my;
    sx = std::max(sx, 0);
    sy = std::max(sy, 0);
    if (centerHorizontal && textWidth + mx / 2 < iw) sx = (textWidth - iw) / 2;
    if (centerVertical && textHeight + my / 2 < ih) sy = (textHeight - ih) / 2;
    scrollX = std::min(std::max(0, mx / 2 + textWidth - iw), sx);
    scrollY = std::min(std::max(0, my / 2 + textHeight - ih), sy);
    if (onScroll) onScroll(*this);
}

void EditControl::autoScroll(int x, int y)
{
    const int w = visibleRect.width, h = visibleRect.height;
    const int mx = marginX(), my = marginY(), iw = innerWidth(), ih = innerHeight();
    int sx = scrollX, sy = scrollY;
    if (x < -3)
        sx += x / 4;
    else if (x >= w + 4)
        sx += (x - w) / 4;
    if (y < -3)
        sy += y / 4;
    else if (y >= h + 4)
        sy += (y - h) / 4;
    sx = std::clamp(sx, 0, std::max(0, textWidth + mx / 2 - iw));
    sy = std::clamp(sy, 0, std::max(0, textHeight + my / 2 - ih));
    if (centerHorizontal && textWidth + mx / 2 < iw) sx = (textWidth - iw) / 2;
    if (centerVertical && textHeight + my / 2 < ih) sy = (textHeight - ih) / 2;
    if (sx == scrollX && sy == scrollY) return;
    scrollX = sx;
    scrollY = sy;
    if (onScroll) onScroll(*this);
}

int EditControl::getTextPosition(float x, float y)
{
    bool trailing = false, inside = false;
    HitTestMetrics m;
    check(textLayout->hitTestPoint(x, y, trailing, inside, m), "layout->HitTestPoint",
          "Control::EditControl::getTextPosition");
    const int p = static_cast<int>(m.textPosition);
    return trailing && p < textLength ? p + 1 : p;
}

// --- caret and positions -------------------------------------------------------------

void EditControl::setCursor(int p)
{
    p = std::clamp(p, 0, textLength);
    if (p < textLength && isLowSurrogate(text[static_cast<size_t>(p)])) ++p;
    cursor = p;
}

int EditControl::getLineStart(int p) const
{
    if (p <= 0 || text.empty()) return 0;
    for (int i = std::min(textLength - 1, p - 1); i >= 0; --i)
        if (text[static_cast<size_t>(i)] == L'\n') return i + 1;
    return 0;
}

int EditControl::getLineEnd(int p) const
{
    if (p >= textLength) return textLength;
    const size_t at = text.find(L'\n', static_cast<size_t>(std::max(p, 0)));
    return at == std::wstring::npos ? textLength : static_cast<int>(at);
}

void EditControl::selectWord(int p)
{
    int start = 0, end = textLength;
    if (p > 0 && !text.empty()) {
        for (int i = std::min(textLength - 1, p - 1); i >= 0; --i)
            if (isWordDelimiter(text[static_cast<size_t>(i)])) {
                start = i + 1;
                break;
            }
    }
    if (p < textLength) {
        end = textLength;
        for (int i = std::max(p, 0); i < textLength; ++i)
            if (isWordDelimiter(text[static_cast<size_t>(i)])) {
                end = i;
                break;
            }
    }
    if (start == selectionStart && end == selectionEnd) {
        start = getLineStart(p);
        end = getLineEnd(p);
    }
    selectionStart = std::min(start, end);
    selectionEnd = std::max(start, end);
}

void EditControl::editCursorUp(int n)
{
    const HitTestMetrics c = caretBox("Control::EditControl::editCursorUp");
    const float target = c.top - 0.5f * c.height - static_cast<float>(n - 1) * c.height;
    bool trailing = false, inside = false;
    HitTestMetrics m;
    check(textLayout->hitTestPoint(c.left, target, trailing, inside, m), "layout->HitTestPoint",
          "Control::EditControl::editCursorUp");
    if (m.top > target) return;
    int p = static_cast<int>(m.textPosition);
    if (trailing && p < textLength && text[static_cast<size_t>(p)] != L'\n') ++p;
    setCursor(p);
}

void EditControl::editCursorDown(int n)
{
    const HitTestMetrics c = caretBox("Control::EditControl::editCursorDown");
    const float target = c.top + 1.5f * c.height + static_cast<float>(n - 1) * c.height;
    bool trailing = false, inside = false;
    HitTestMetrics m;
    check(textLayout->hitTestPoint(c.left, target, trailing, inside, m), "layout->HitTestPoint",
          "Control::EditControl::editCursorDown");
    if (target > m.top + m.height) return;
    int p = static_cast<int>(m.textPosition);
    if (trailing && p < textLength && text[static_cast<size_t>(p)] != L'\n') ++p;
    setCursor(p);
}

// --- editing -------------------------------------------------------------

void EditControl::setFilter(const std::wstring& pattern)
{
    if (pattern.empty())
        inputFilter.reset();
    else
        inputFilter.emplace(pattern, std::regex::ECMAScript);
}

std::wstring EditControl::filtered(const std::wstring& s) const
{
    if (!inputFilter) return s;
    return std::regex_replace(s, *inputFilter, L"$&", std::regex_constants::format_no_copy);
}

void EditControl::insertText(const std::wstring& s)
{
    // Breaks become LF before the caret moves past them, so that it lands
    // after the inserted text rather than beyond it.
    std::wstring piece = filtered(s);
    normaliseBreaks(piece);
    if (piece.empty()) return;
    text.insert(static_cast<size_t>(cursor), piece);
    cursor += static_cast<int>(piece.size());
    updateTextLayout();
}

void EditControl::deleteRange(int a, int b)
{
    a = std::clamp(a, 0, textLength);
    b = std::clamp(b, a, textLength);
    const int n = b - a;
    if (n <= 0) return;
    if (a < cursor) cursor = std::max(a, cursor - n);
    text.erase(static_cast<size_t>(a), static_cast<size_t>(n));
    updateTextLayout();
}

void EditControl::deleteForward()
{
    if (cursor >= textLength) return;
    const size_t c = static_cast<size_t>(cursor);
    const int n = isHighSurrogate(text[c]) && c + 1 < text.size() && isLowSurrogate(text[c + 1]) ? 2 : 1;
    deleteRange(cursor, cursor + n);
}

void EditControl::deleteBackward()
{
    if (cursor <= 0) return;
    const size_t c = static_cast<size_t>(cursor);
    const int n = c >= 2 && isHighSurrogate(text[c - 2]) && isLowSurrogate(text[c - 1]) ? 2 : 1;
    deleteRange(cursor - n, cursor);
}

void EditControl::selectAll()
{
    selectionStart = 0;
    selectionEnd = textLength;
}

void EditControl::restartCaret()
{
    caretShown = true;
    caretTimer.set(blinkTime(), [this] {
        caretShown = !caretShown;
        drawCursor(caretShown);
    });
}

void EditControl::hidePointer()
{
    if (!service) return;
    service->cursor.wanted = &Window::WindowMouseService::hidden;
    service->cursor.updateWindowCursor();
}

void EditControl::finishEdit()
{
    anchor = cursor;
    selectionStart = selectionEnd = 0;
    restartCaret();
    updateScroll();
    updateImePosition();
    paint();
    hidePointer();
    if (onChange) onChange(*this);
}

void EditControl::followCursor(bool extend)
{
    if (extend) {
        anchor = std::clamp(anchor, 0, textLength);
        selectionStart = std::min(anchor, cursor);
        selectionEnd = std::max(anchor, cursor);
    } else {
        anchor = cursor;
        selectionStart = selectionEnd = 0;
    }
}

// --- keys and characters -------------------------------------------------------------

bool EditControl::keyDown(uint32_t vk)
{
    if (keyHook && keyHook(vk)) {
        Window::ShortcutService::discardCharMessages();
        return true;
    }
    const bool ctrl = held(VkControl), shift = held(VkShift);
    switch (vk) {
        case VkPrior:
        case VkNext: {
            const int line = std::max(1, static_cast<int>(format().getLineHeight()));
            const int n = std::max(1, innerHeight() / line);
            vk == VkPrior ? editCursorUp(n) : editCursorDown(n);
            break;
        }
        case VkEnd:
            cursor = ctrl ? textLength : getLineEnd(cursor);
            break;
        case VkHome:
            cursor = ctrl ? 0 : getLineStart(cursor);
            break;
        case VkLeft: {
            int p = std::clamp(cursor - 1, 0, textLength);
            if (p >= 1 && p < textLength && isLowSurrogate(text[static_cast<size_t>(p)])) --p;
            cursor = p;
            break;
        }
        case VkRight: {
            int p = std::clamp(cursor + 1, 0, textLength);
            if (p < textLength && isLowSurrogate(text[static_cast<size_t>(p)])) ++p;
            cursor = p;
            break;
        }
        case VkUp:
            editCursorUp(1);
            break;
        case VkDown:
            editCursorDown(1);
            break;
        case VkInsert:
            if (ctrl) return charInput(3);
            if (shift) return charInput(22);
            return false;
        case VkDelete:
            if (shift && !ctrl) return charInput(hasSelection() ? 24 : 8);
            return charInput(127);
        default:
            return false;
    }
    followCursor(shift);
    restartCaret();
    updateScroll();
    updateImePosition();
    paint();
    hidePointer();
    return true;
}

bool EditControl::charInput(wchar_t ch)
{
    if ((ch == 3 || ch == 24) && hasSelection())
        System::Clipboard::setText(
            text.substr(static_cast<size_t>(selectionStart), static_cast<size_t>(selectionEnd - selectionStart)));
    switch (ch) {
        case 1:
            selectAll();
            updateScroll();
            paint();
            hidePointer();
            return true;
        case 3:
            return true;
        case 8:
            if (hasSelection())
                deleteRange(selectionStart, selectionEnd);
            else
                deleteBackward();
            finishEdit();
            return true;
        case 9: {
            if (!focusGroup || focusGroup->size() < 2) return false;
            const auto& members = *focusGroup;
            const auto it = std::find(members.begin(), members.end(), static_cast<EditFocusGroup*>(this));
            if (it == members.end()) return false;
            const int count = static_cast<int>(members.size());
            const int i = static_cast<int>(it - members.begin());
            const int d = held(VkShift) ? -1 : 1;
            for (int k = 1; k < count; ++k) {
                EditFocusGroup* candidate = members[static_cast<size_t>(((i + k * d) % count + count) % count)];
                if (!candidate->isFocusable()) continue;
                setFocus(false);
                candidate->setFocus(true);
                return true;
            }
            return false;
        }
        case 22: {
            std::wstring pasted;
            if (System::Clipboard::getText(pasted)) {
                // Text the filter refuses entirely leaves the selection alone.
                if (!filtered(pasted).empty()) {
                    if (hasSelection()) deleteRange(selectionStart, selectionEnd);
                    insertText(pasted);
                }
            }
            finishEdit();
            return true;
        }
        case 24:
            if (hasSelection()) deleteRange(selectionStart, selectionEnd);
            finishEdit();
            return true;
        case 127:
            if (hasSelection())
                deleteRange(selectionStart, selectionEnd);
            else if (held(VkControl))
                deleteRange(cursor, getLineEnd(cursor));
            else
                deleteForward();
            finishEdit();
            return true;
        default:
            break;
    }
    if (ch < 32 && ch != 13) return true;
    const wchar_t c = ch == 13 ? L'\n' : ch;
    const std::wstring one(1, c);
    // A refused character changes nothing, the selection included.
    if (!inputFilter || std::regex_search(one, *inputFilter, std::regex_constants::match_any)) {
        if (hasSelection()) deleteRange(selectionStart, selectionEnd);
        text.insert(static_cast<size_t>(cursor), one);
        ++cursor;
        updateTextLayout();
    }
    finishEdit();
    return true;
}

void EditControl::textInput(const std::wstring& s)
{
    if (!filtered(s).empty()) {
        if (hasSelection()) deleteRange(selectionStart, selectionEnd);
        insertText(s);
    }
    finishEdit();
}

// --- focus -------------------------------------------------------------

void EditControl::takeFocus()
{
    if (attachedScrollBar) wheelFlag = true;
    if (rightButtonWhileFocused) rightButton = true;
    if (!focused && service) service->setFocus(*this);
}

void EditControl::setFocus(bool focus)
{
    if (!focus) {
        if (service && service->getFocused() == this)
            service->releaseFocus(nullptr);
        else if (focused)
            killFocus(nullptr);
        return;
    }
    restartCaret();
    takeFocus();
    paint();
}

bool EditControl::isFocusable()
{
    return visible && enabled;
}

void EditControl::killFocus(Window::WindowMouse*)
{
    focused = false;
    if (attachedScrollBar) wheelFlag = false;
    if (rightButtonWhileFocused) rightButton = false;
    anchor = cursor;
    selectionStart = selectionEnd = 0;
    caretTimer.clear();
    caretShown = false;
    paint();
}

// --- mouse -------------------------------------------------------------

void EditControl::mouseMove(int, int)
{
    if (focused && service) service->cursor.wanted = &Window::WindowMouseService::ibeam;
}

void EditControl::leftDown(int x, int y)
{
    restartCaret();
    takeFocus();
    if (service) service->beginDrag(0, 0, &Window::WindowMouseService::ibeam);
    setCursor(getTextPosition(static_cast<float>(x + scrollX - 4), static_cast<float>(y + scrollY - 4)));
    if (service && service->isDoubleClick())
        selectWord(cursor);
    else
        followCursor(held(VkShift));
    updateImePosition();
    paint();
}

void EditControl::mouseDrag(int x, int y)
{
    autoScroll(x, y);
    const int cx = std::clamp(x, 0, visibleRect.width), cy = std::clamp(y, 0, visibleRect.height);
    setCursor(getTextPosition(static_cast<float>(cx + scrollX - 4), static_cast<float>(cy + scrollY - 4)));
    anchor = std::clamp(anchor, 0, textLength);
    selectionStart = std::min(anchor, cursor);
    selectionEnd = std::max(anchor, cursor);
    paint();
}

void EditControl::rightDown(int, int)
{
    if (service && service->getPressed() == this) service->beginClick();
    Window::PopupMenu menu;
    createContextMenu(menu);
    menu.show();
}

void EditControl::createContextMenu(Window::BaseMenu& menu)
{
    const bool selected = hasSelection();
    if (selected) {
        menu.insertItem(L"切り取り", [this] { charInput(24); });
        menu.insertItem(L"コピー", [this] { charInput(3); });
    }
    menu.insertItem(L"貼り付け", [this] { charInput(22); });
    if (selected)
        menu.insertItem(L"削除", [this] { charInput(127); });
    else
        menu.insertItem(L"すべてを選択", [this] { charInput(1); });
}

void EditControl::wheel(int x, int y, int delta)
{
    if (!attachedScrollBar) return;
    Window::WindowMouse& bar = *attachedScrollBar;
    bar.wheel(x + rect->x - bar.rect->x, y + rect->y - bar.rect->y, delta);
}

void EditControl::hoverTip()
{
    if (onHover) onHover();
}

// --- input method -------------------------------------------------------------

bool EditControl::imeStart(Window::ImeState& ime)
{
    const HitTestMetrics c = caretBox("Control::EditControl::procFocusIme");
    if (!ime.attached) {
        immAssociateContext(window, true);
        ime.attached = true;
        ime.window = window;
    }
    immSetCompositionWindow(window, controlRect.x + static_cast<int>(c.left) - scrollX + 4,
                            controlRect.y + static_cast<int>(c.top) - scrollY + 5,
                            {controlRect.x, controlRect.y, controlRect.width, controlRect.height});
    // The input method keeps its own font here; the wanted one is recorded.
    const std::wstring family = format().getName();
    const int height = -static_cast<int>(std::ceil(format().get()->fontSize()));
    if (ime.fontFace != family || ime.fontHeight != height) {
        ime.fontHeight = height;
        ime.fontFace = family.substr(0, 31);
    }
    return true;
}

void EditControl::updateImePosition()
{
    if (!service || service->getFocused() != this || !service->ime.attached) return;
    const HitTestMetrics c = caretBox("Control::EditControl::updateImePosition");
    immSetCompositionWindow(window, controlRect.x + static_cast<int>(c.left) - scrollX + 4,
                            controlRect.y + static_cast<int>(c.top) - scrollY + 5,
                            {controlRect.x, controlRect.y, controlRect.width, controlRect.height});
}

// --- painting -------------------------------------------------------------

void EditControl::paint()
{
    if (nothingVisible(*this)) return;
    PaintSection section(*this);
    const float w = static_cast<float>(controlRect.width), h = static_cast<float>(controlRect.height);
    fillRectangle(0, 0, w, h, *brushes->brush(backgroundBrush));
    drawRectangle(0, 0, w, h, *brushes->brush(focused ? brushBorderFocus : brushBorder), 2);
    const Window::MouseRect& v = visibleRect;
    const int left = std::max(controlRect.x + 4, v.x), top = std::max(controlRect.y + 4, v.y);
    const int right = std::min(controlRect.x + controlRect.width - 4, v.x + v.width);
    const int bottom = std::min(controlRect.y + controlRect.height - 4, v.y + v.height);
    if (right <= left || bottom <= top) return;
    DrawSection inner(*this, left, top, right, bottom);
    origin = {controlRect.x - scrollX + 4, controlRect.y - scrollY + 4};
    drawSelectRange();
    drawTextLayout(*textLayout, 0, 0, *brushes->brush(brushText));
    drawCursor(caretShown);
}

void EditControl::drawSelectRange()
{
    if (!hasSelection() || hitTestCapacity == 0) return;
    if (boxes_.size() < static_cast<size_t>(hitTestCapacity)) boxes_.resize(static_cast<size_t>(hitTestCapacity));
    uint32_t count = 0;
    const auto range = [&] {
        return textLayout->hitTestTextRange(static_cast<uint32_t>(selectionStart),
                                            static_cast<uint32_t>(selectionEnd - selectionStart), 0, 0, boxes_.data(),
                                            static_cast<uint32_t>(boxes_.size()), count);
    };
    Platform::Text::HRESULT hr = range();
    if (hr == Platform::Text::E_NOT_SUFFICIENT_BUFFER) {
        boxes_.resize(count);
        hr = range();
    }
    check(hr, "layout->HitTestTextRange", "Control::EditControl::drawSelectRange");
    const auto& brush = *brushes->brush(brushTextSelect);
    for (uint32_t i = 0; i < count; ++i) {
        const HitTestMetrics& b = boxes_[i];
        fillRectangle(b.left, b.top, b.left + b.width, b.top + b.height, brush);
    }
}

void EditControl::drawCursor(bool shown)
{
    if (!focused || nothingVisible(*this) || !textLayout) return;
    const HitTestMetrics c = caretBox("Control::EditControl::drawCursor");
    const int ox = controlRect.x - scrollX + 4, oy = controlRect.y - scrollY + 4;
    const Window::MouseRect& v = visibleRect;
    const int innerLeft = std::max(controlRect.x + 4, v.x), innerTop = std::max(controlRect.y + 4, v.y);
    const int innerRight = std::min(controlRect.x + controlRect.width - 4, v.x + v.width);
    const int innerBottom = std::min(controlRect.y + controlRect.height - 4, v.y + v.height);
    const int left = std::max(ox + static_cast<int>(std::floor(c.left)), innerLeft);
    const int right = std::min(ox + static_cast<int>(std::floor(c.left)) + 1, innerRight);
    const int top = std::max(oy + static_cast<int>(std::floor(c.top)), innerTop);
    const int bottom = std::min(oy + static_cast<int>(std::ceil(c.top + c.height)), innerBottom);
    if (right <= left || bottom <= top) return;
    // Only the caret's own pixels are drawn, and so handed to the screen.
    DrawSection section(*this, left, top, right, bottom);
    origin = {ox, oy};
    if (shown) {
        fillBackground(*brushes->brush(brushText));
    } else {
        fillBackground(*brushes->brush(backgroundBrush));
        drawSelectRange();
        drawTextLayout(*textLayout, 0, 0, *brushes->brush(brushText));
    }
}

}  // namespace Control
