#pragma once
// Controls that arrange and label the others and take no input: an
// invisible container whose rectangle is a fractional part of its placement,
// a filled rectangle with an optional painter, a static text, and the header
// band with a title of the list and plug-in panels.
#include <cstdint>
#include <functional>
#include <string>

#include "window/WindowControl.h"
#include "window/controls/ButtonControl.h"
#include "window/controls/ControlTheme.h"

namespace Control {

class LayoutControl : public Window::WindowControl {
public:
    template <class Parent>
    LayoutControl(Parent& parent, int32_t x, int32_t y, int32_t width, int32_t height)
        : WindowControl(parent, x, y, width, height)
    {
        leaveMouseService(*this);
    }
    void paint() override {}
    // The placement by the layout rule, then the ratios of it.
    void updateLayout() override;

    float leftRatio = 0, topRatio = 0, rightRatio = 1.0f, bottomRatio = 1.0f;

    // Takes a control out of the mouse service's hit tests for good.
    static void leaveMouseService(Window::WindowMouse& control);
};

class RectControl : public Window::WindowControlRenderTarget {
public:
    template <class Parent>
    RectControl(Parent& parent, int32_t x, int32_t y, int32_t width, int32_t height)
        : WindowControlRenderTarget(parent, x, y, width, height)
    {
        LayoutControl::leaveMouseService(*this);
    }
    void paint() override;

    int fillBrush = -1;
    std::function<void(RectControl&)> onPaint;
};

class TextControl : public Window::WindowControlRenderTarget, public ControlFont {
public:
    template <class Parent>
    TextControl(Parent& parent, int32_t x, int32_t y, int32_t width, int32_t height, std::wstring text_,
                int32_t alignment_)
        : WindowControlRenderTarget(parent, x, y, width, height), text(std::move(text_)), alignment(alignment_)
    {
        LayoutControl::leaveMouseService(*this);
    }
    void paint() override;
    Resource::TextFormat& format() { return textFormat ? *textFormat : uiFormat(); }

    std::wstring text;
    // 0 left, 1 centred, 2 left and trimmed to the width, both vertically
    // centred; other: the top-left corner.
    int32_t alignment;
    Resource::TextFormat* textFormat = nullptr;  // null: the interface font
    int textBrush = brushText;
    int backgroundBrush = -1;
    int borderBrush = -1;

private:
    LabelLayout layout_;
};

class TitleHeaderControl : public Window::WindowControlRenderTarget, public ControlFont {
public:
    // Full width, the style's title header height plus 2; nothing on a
    // floating panel, whose frame has a caption of its own.
    TitleHeaderControl(Window::WindowControlHost& host, std::wstring title);
    void paint() override;
    void updateLayout() override;

    std::wstring title;
    std::wstring secondText;

private:
    LabelLayout titleLayout_, secondLayout_;
};

// The style's "TitleHeaderHeight" (22 until the settings are read).
int32_t titleHeaderHeight();

}  // namespace Control
