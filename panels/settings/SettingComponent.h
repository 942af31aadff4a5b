#pragma once
// The object setting panel: the focused object's effects as a scrolling
// column of blocks under a header with the object's section gauge. It
// follows the cursor frame (which section or key point the editors show),
// the focus object and the current scene, and rebuilds or refreshes its
// blocks when an edit scope closes. It owns the options of section
// "Setting" that the sliders, the gauge and the number editors read.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Config.h"
#include "core/EventService.h"
#include "core/Singleton.h"
#include "window/WindowClient.h"
#include "window/WindowControl.h"
#include "window/controls/LayoutControl.h"
#include "window/controls/ScrollBarControl.h"

namespace Edit {
class EditService;
class Object;
class UpdateSection;
}  // namespace Edit
namespace Effect {
class EffectBase;
}
namespace Dialog {
class SliderSettingDialog;
}

namespace Component {

class EffectSetting;
class SettingHeader;

class SettingComponent : public Window::WindowClientRenderTarget, public System::Singleton<SettingComponent> {
public:
    static constexpr const char* className = "Component::SettingComponent";

    // Throws the style file's error when "SettingHeaderHeight" is empty or
    // malformed.
    SettingComponent();
    ~SettingComponent() override;
    static SettingComponent* instance() { return System::getInstance<SettingComponent>(); }

    void mouseDrag(int dx, int dy) override;
    void rightDown(int x, int y) override;
    void wheel(int x, int y, int delta) override;
    void paint() override;
    void resize() override;
    void createOptionMenu(Window::BaseMenu& menu) override;
    void setVisible(bool visible) override;
    void recreateClient() override;

    // Section count, current section and point for a frame of the shown object.
    void setCurrentFrame(int32_t frame);
    // Every editor of every block shows the current section.
    void updateCurrentSection();
    void clearBlocks();
    void scrollTo(int32_t position);
    void setObject(const std::shared_ptr<Edit::Object>& newObject);
    void onObjectChanged(const std::shared_ptr<Edit::Object>& changed);
    void updateCursorFrame(int32_t frame);
    void onSceneChanged();
    void rebuildBlocks();
    void layoutBlocks();
    void setScrollPosition(int32_t position);
    void fillBelowBlocks();
    // What a closing edit scope's flags ask of this panel; the lock is free.
    void refreshFromScope(const Edit::UpdateSection& scope);
    // Every block and editor anew after an option changed.
    void refreshOptions();
    // The other panels that show sections redraw (list 9 with no object).
    void notifySectionViewChanged();
    // Options into the slider control's record.
    void applySliderSettings();
    // The drag base and sensitivity of the sliders; written on OK only.
    void showSliderSettingDialog();
    // Runs the dialog; on OK takes its values and refreshes (true).
    bool runSliderSettingDialog(Dialog::SliderSettingDialog& dialog);

    int32_t getScrollPosition() const { return scrollPosition_; }
    int32_t scrollStep() const;
    int32_t scrollMargin() const;
    int32_t cursorFrame() const;
    Edit::EditService* editService() const { return edit_; }

    int32_t currentSection = 0;
    int32_t currentPoint = 0;
    int32_t sectionCount = 0;

    // Section "Setting" of the main settings file.
    int32_t sectionViewMode = 2;
    int32_t slideMouseHidden = 0;
    int32_t sliderButtonHidden = 0;
    int32_t sliderCursorHidden = 0;
    int32_t sliderMoveMode = 1;
    int32_t sliderMoveRatio = 100;
    int32_t displayPositionByFrame = 0;
    int32_t sliderDirectMove = 0;

    std::vector<std::shared_ptr<Effect::EffectBase>> effectClipboard;
    // Set by an editor whose own control shows its change: the next
    // object-changed event repaints nothing unless the scope asked the
    // panel for more.
    bool changeShownByEditor = false;
    std::shared_ptr<Edit::Object> object;
    int32_t contentHeight = 0;
    int32_t headerHeight;
    int32_t dragScrollOrigin = 0;

private:
    System::Config::Section settings_{"Setting"};
    System::Config::Int sectionViewModeParam_{settings_, "SectionViewMode", &sectionViewMode, 2};
    System::Config::Int slideMouseHiddenParam_{settings_, "SlideMouseHidden", &slideMouseHidden, 0};
    System::Config::Int sliderButtonHiddenParam_{settings_, "SliderButtonHidden", &sliderButtonHidden, 0};
    System::Config::Int sliderCursorHiddenParam_{settings_, "SliderCursorHidden", &sliderCursorHidden, 0};
    System::Config::Int sliderMoveModeParam_{settings_, "SliderMoveMode", &sliderMoveMode, 1};
    System::Config::Int sliderMoveRatioParam_{settings_, "SliderMoveRatio", &sliderMoveRatio, 100};
    System::Config::Int displayPositionByFrameParam_{settings_, "DisplayPositionByFrame", &displayPositionByFrame, 0};
    System::Config::Int sliderDirectMoveParam_{settings_, "SliderDirectMove", &sliderDirectMove, 0};

    Edit::EditService* edit_;
    Event::EventInstance events_;
    int32_t scrollPosition_ = 0;

public:
    Window::WindowControlHost controls;
    Control::LayoutControl contentArea;
    std::unique_ptr<SettingHeader> header;
    Control::ScrollBarControl scrollBar;
    Window::WindowControlHost blockHost;
    std::vector<std::unique_ptr<EffectSetting>> blocks;
};

}  // namespace Component
