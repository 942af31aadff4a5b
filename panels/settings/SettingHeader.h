#pragma once
// The strip at the top of the object setting panel (the section gauge of the
// shown object and the add-filter button), the gauge itself, and the header
// row of an effect block (collapse arrow, title, buttons from the right).
#include <cstdint>
#include <memory>
#include <string>

#include "panels/settings/SettingIcons.h"
#include "window/WindowControl.h"
#include "window/controls/ButtonControl.h"
#include "window/controls/ControlPaint.h"
#include "window/controls/LayoutControl.h"

namespace Edit {
class Object;
}

namespace Component {
class SettingComponent;
class EffectSetting;
}  // namespace Component

namespace Control {

// The shown object's time bar: its key points, the cursor, the current or
// hovered section and the times. Positions map in 64 bits, so that frames
// near the longest object's end stay on the track.
class SettingHeaderGaugeControl : public Window::WindowControlRenderTarget, public ControlFont {
public:
    SettingHeaderGaugeControl(Window::WindowControlHost& host, Component::SettingComponent& setting);

    void mouseMove(int x, int y) override;
    void leftDown(int x, int y) override;
    void mouseDrag(int dx, int dy) override;
    void mouseLeave() override;
    void hoverTip() override;
    void paint() override;
    void resize() override;

    void setObject(const Edit::Object* shown);
    // Recomputes trackWidth and bandBottom.
    void updateGeometry();
    // -1 outside [start, start + length).
    int32_t frameToX(int32_t frame) const;
    // x in the gauge's own pixels.
    int32_t xToFrame(int32_t x) const;
    int32_t keyFrame(int32_t k) const;
    // The key point within 8 frames of the frame at x, the nearer first.
    int32_t hitTest(int32_t x) const;
    // The section to highlight, -1 for none.
    int32_t highlightedSection() const;
    // The times of the last paint.
    const wchar_t* durationText() const { return durationText_; }
    const wchar_t* cursorText() const { return cursorText_; }

    Component::SettingComponent& setting;
    const Edit::Object* object = nullptr;
    int32_t length = 0;
    int32_t start = 0;
    int32_t cursorFrame = 0;
    int32_t trackWidth = 0;
    int32_t bandBottom = 0;
    int32_t hoveredPoint = -1;
    int32_t hoveredSection = -1;
    int32_t tickHeight = 0;
    int32_t leftMargin = 0;
    int32_t topMargin = 0;

private:
    // Every character the times use, laid out once: a time changes with each
    // cursor frame and is drawn piece by piece without a layout of its own.
    struct TimeGlyphs {
        static constexpr const wchar_t* characters = L"0123456789-:./ ";
        std::shared_ptr<Platform::Text::TextLayout> layouts[15];
        float widths[15] = {};
        Resource::TextFormat* format = nullptr;
        void prepare(Resource::TextFormat& f);
        float width(const wchar_t* text) const;
        void draw(Media::RenderTarget& target, const wchar_t* text, float x, float y,
                  const Platform::Draw::Brush& brush) const;
    };

    void moveCursorTo(int32_t frame);
    void drawTimes(bool shown);
    void drawTriangle(float x, const Platform::Draw::Brush& brush);
    int32_t pointerOrigin_ = 0;  // the press point, for drags
    TimeGlyphs glyphs_;
    wchar_t durationText_[32] = {}, cursorText_[32] = {};
};

}  // namespace Control

namespace Component {

class SettingHeader : public Window::WindowControlRenderTarget {
public:
    // Placed at {0, 0, -scrollBarWidth, height} in the panel's host.
    SettingHeader(Window::WindowControlHost& host, SettingComponent& setting, int32_t scrollBarWidth, int32_t height);

    void contextMenu(int x, int y) override;
    void wheel(int x, int y, int delta) override;
    void paint() override;
    void resize() override;

    // The shown object into the gauge; the add button follows it.
    void updateHeader();
    // The filters and effect aliases for the shown object's media.
    void showAddMenu();

    SettingComponent& setting;
    Control::NestedHost controls;
    Control::SettingHeaderGaugeControl gauge;
    Control::LayoutControl buttonArea;
    Control::IconButtonControl addButton;
};

class EffectSettingHeader : public Window::WindowControlRenderTarget, public Control::ControlFont {
public:
    EffectSettingHeader(Window::WindowControl& parent, EffectSetting& block);

    void leftDown(int x, int y) override;
    void mouseEnter() override;
    void mouseLeave() override;
    void paint() override;
    void resize() override;

    // The next button from the right, with its tooltip.
    void addButton(Control::ButtonControl& button, const std::wstring& toolTip);
    void setCollapsed(bool collapsed);
    // The five buttons' background: selected, hovered or idle.
    int buttonBackground() const;
    // Set while the block paints it over the block's own background, which
    // is the header's when it is neither hovered nor selected.
    bool onBlockBackground = false;

    EffectSetting& block;
    Control::NestedHost controls;
    Control::LayoutControl row;
    Control::IconButtonControl collapseButton;
    Control::TextControl title;
    Control::LayoutControl buttonArea;
    Control::CheckButtonControl enableCheck;
    Control::IconCheckButtonControl lockToggle;
    Control::IconCheckButtonControl cameraToggle;
    Control::IconCheckButtonControl clippingToggle;
    Control::IconButtonControl switchButton;
    int32_t buttonCount = 0;
};

}  // namespace Component
