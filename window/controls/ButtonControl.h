#pragma once
// Push buttons, toggles and button-like controls: drawn from a bitmap, a
// vector icon or a text label; a check mark, bitmap pair or text toggle; an
// icon button that repeats its click while held; a text button that steps
// with the wheel; a text button with an icon hot spot at its right end; a
// text with a clear mark; and the drag-to-change bitmap button. A click fires
// on the press, not on the release. Brushes are theme indices (ControlBrush),
// -1 for none.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Timer.h"
#include "platform/draw/DeviceContext.h"
#include "platform/text/TextLayout.h"
#include "window/WindowControl.h"
#include "window/controls/ControlTheme.h"

namespace Control {

using Bitmap = std::shared_ptr<Platform::Draw::Bitmap>;

// A label laid out in a format, made again only when the text changes.
class LabelLayout {
public:
    // The layout of the text (null for an empty text); w, h its ceiling size.
    const std::shared_ptr<Platform::Text::TextLayout>& get(Resource::TextFormat& format, const std::wstring& text);
    int32_t width = 0, height = 0;

private:
    std::wstring text_;
    Resource::TextFormat* format_ = nullptr;
    std::shared_ptr<Platform::Text::TextLayout> layout_;
};

class ButtonControl : public Window::WindowControlRenderTarget {
public:
    template <class Parent>
    ButtonControl(Parent& parent, int32_t x, int32_t y, int32_t width, int32_t height)
        : WindowControlRenderTarget(parent, x, y, width, height)
    {
    }

    void leftDown(int x, int y) override;
    void mouseEnter() override;
    void mouseLeave() override;
    void pressCancel() override;
    void hoverTip() override;

    std::function<void(ButtonControl&)> onClick;
    std::wstring toolTip;

protected:
    // What a press does once the service holds it as a click.
    virtual void clicked();
    const Platform::Draw::Brush& themeBrush(int index) { return *brushes->brush(index); }
    int stateColor() const { return stateBrush(enabled, pressed, hovered); }
    // The service's press becomes a click: no drag follows.
    void takeClick();
};

class BitmapButtonControl : public ButtonControl {
public:
    template <class Parent>
    BitmapButtonControl(Parent& parent, int32_t x, int32_t y, int32_t width, int32_t height, Bitmap bitmap_)
        : ButtonControl(parent, x, y, width, height), bitmap(std::move(bitmap_))
    {
    }
    void paint() override;

    Bitmap bitmap;
    bool selected = false;
    int backgroundBrush = brushBackground;
};

class IconButtonControl : public ButtonControl {
public:
    template <class Parent>
    IconButtonControl(Parent& parent, int32_t x, int32_t y, int32_t width, int32_t height,
                      const Media::RenderTarget::Icon& icon_)
        : ButtonControl(parent, x, y, width, height), icon(icon_)
    {
    }
    void paint() override;

    Media::RenderTarget::Icon icon;  // the shape's arrays stay the owner's
    bool selected = false;
    int backgroundBrush = -1;
    int iconBrush = -1;
};

class RepeatClickButtonControl : public IconButtonControl {
public:
    using IconButtonControl::IconButtonControl;
    ~RepeatClickButtonControl() override;

    void leftDown(int x, int y) override;
    void pressCancel() override;

    std::function<void(RepeatClickButtonControl&)> onPress;
    std::function<void(RepeatClickButtonControl&)> onRelease;
    // The period the repeat timer runs with now; 0 while idle.
    uint32_t repeatPeriod() const { return period_; }

private:
    void tick();
    System::Timer timer_;
    uint32_t period_ = 0;
};

class TextButtonControl : public ButtonControl {
public:
    template <class Parent>
    TextButtonControl(Parent& parent, int32_t x, int32_t y, int32_t width, int32_t height, int32_t labelStyle_)
        : ButtonControl(parent, x, y, width, height), labelStyle(labelStyle_)
    {
    }
    void paint() override;
    Resource::TextFormat& textFormat() { return format ? *format : font.uiFormat(); }

    ControlFont font;
    Resource::TextFormat* format = nullptr;  // null: the interface font
    std::wstring label;
    // 0 centred, 1 left with a drop-down mark, 2 centred and trimmed, other
    // at the corner.
    int32_t labelStyle;

protected:
    LabelLayout layout_;
};

class TextButtonWheelControl : public TextButtonControl {
public:
    using TextButtonControl::TextButtonControl;

    void mouseEnter() override;
    void mouseLeave() override;
    void wheel(int x, int y, int delta) override;
    bool acceptWheel() override;

    std::function<void(TextButtonWheelControl&, int delta)> onWheel;
    std::function<bool(TextButtonWheelControl&)> wheelAccept;
};

class CheckButtonControl : public ButtonControl {
public:
    template <class Parent>
    CheckButtonControl(Parent& parent, int32_t x, int32_t y, int32_t width, int32_t height)
        : ButtonControl(parent, x, y, width, height)
    {
    }
    void paint() override;
    // What is drawn over the background.
    virtual void drawMark();
    // Sets the state without calling on-change.
    void setChecked(bool on);

    bool checked = false;
    bool framed = true;
    int idleBrush = brushGrouping;
    // Runs in place of onClick when set.
    std::function<void(CheckButtonControl&)> onChange;
    std::function<int()> idleBrushChooser;

protected:
    void clicked() override;
};

class CheckBitmapButtonControl : public CheckButtonControl {
public:
    template <class Parent>
    CheckBitmapButtonControl(Parent& parent, int32_t x, int32_t y, int32_t width, int32_t height, Bitmap on, Bitmap off)
        : CheckButtonControl(parent, x, y, width, height), onBitmap(std::move(on)), offBitmap(std::move(off))
    {
        framed = false;
    }
    void drawMark() override;

    Bitmap onBitmap, offBitmap;
};

class CheckTextButtonControl : public CheckButtonControl {
public:
    template <class Parent>
    CheckTextButtonControl(Parent& parent, int32_t x, int32_t y, int32_t width, int32_t height,
                           std::wstring label_ = {})
        : CheckButtonControl(parent, x, y, width, height), label(std::move(label_))
    {
    }
    void drawMark() override;
    Resource::TextFormat& textFormat() { return format ? *format : font.uiFormat(); }

    ControlFont font;
    Resource::TextFormat* format = nullptr;
    std::wstring label;

private:
    LabelLayout layout_;
};

class TextIconButtonControl : public ButtonControl {
public:
    // Placed at the parent's left edge, full height.
    template <class Parent>
    TextIconButtonControl(Parent& parent, int32_t width, std::wstring label_)
        : ButtonControl(parent, 0, 0, width, 0), label(std::move(label_)), iconControl(*this)
    {
    }
    void resize() override;
    void paint() override;
    Resource::TextFormat& textFormat() { return format ? *format : font.uiFormat(); }

    // The icon's hot spot: above the button, a target of its own.
    class IconControl : public Window::WindowMouse {
    public:
        explicit IconControl(TextIconButtonControl& owner);
        void leftDown(int x, int y) override;
        void mouseEnter() override;
        void mouseLeave() override;
        void pressCancel() override;
        void hoverTip() override;

        Window::MouseRect area;
        TextIconButtonControl& owner;
    };

    ControlFont font;
    Resource::TextFormat* format = nullptr;
    std::wstring label;
    std::wstring iconToolTip;
    Bitmap iconBitmap;
    // Drawn in "Text" when there is no bitmap; its arrays stay the owner's.
    const Media::RenderTarget::Icon* vectorIcon = nullptr;
    bool hasIcon() const { return iconBitmap || vectorIcon; }
    std::function<void(TextIconButtonControl&)> onIconClick;
    IconControl iconControl;

private:
    LabelLayout layout_;
};

// A text with a cross at its right end while the pointer is over it and
// the owner allows clearing.
class TextClearButtonControl : public Window::WindowControlRenderTarget {
public:
    template <class Parent>
    TextClearButtonControl(Parent& parent, int32_t x, int32_t y, int32_t width, int32_t height)
        : WindowControlRenderTarget(parent, x, y, width, height)
    {
    }

    void mouseMove(int x, int y) override;
    void leftDown(int x, int y) override;
    void mouseEnter() override;
    void mouseLeave() override;
    void hoverTip() override;
    void paint() override;
    Resource::TextFormat& textFormat() { return format ? *format : font.uiFormat(); }

    // The cross in its unit box.
    static const Media::RenderTarget::Icon& crossIcon();

    ControlFont font;
    Resource::TextFormat* format = nullptr;
    std::wstring text;
    bool clearShown = false;
    bool overClear = false;
    std::function<void()> onHover;
    std::function<void(TextClearButtonControl&)> onClear;
    std::function<bool()> clearAllowed;
    std::function<int()> backgroundChooser;

private:
    LabelLayout layout_;
};

}  // namespace Control

namespace Component {

// A bitmap button that changes a value while dragged up and down, showing
// the value's text in the tooltip.
class SliderButtonControl : public Control::BitmapButtonControl {
public:
    using BitmapButtonControl::BitmapButtonControl;

    void leftDown(int x, int y) override;
    void mouseDrag(int dx, int dy) override;

    virtual int getValue() = 0;
    virtual std::wstring getText() = 0;
    // Two pixels up give a delta of +1.
    virtual void setValue(int startValue, int delta) = 0;

    int dragStartValue = 0;
};

}  // namespace Component
