#include "panels/settings/EffectTextSettingComponent.h"

#include <algorithm>

#include "core/GlobalTables.h"
#include "media/ImageService.h"
#include "core/SettingService.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectItemText.h"
#include "panels/settings/SettingTarget.h"
#include "panels/settings/SettingText.h"
#include "window/Menu.h"
#include "window/WindowService.h"
#include "window/controls/ControlPaint.h"

namespace Component {

namespace {

const Window::PanelDefaults& panelDefaults()
{
    static const Window::PanelDefaults d = Window::panelDefaults(Global::Panel::TextSetting);
    return d;
}

int32_t barWidth()
{
    return Global::scrollBarSize > 0 ? Global::scrollBarSize : 20;
}

// The title's image (the letter T); the images come from the image service,
// which tools and some tests do without.
Control::Bitmap titleImage(Media::RenderTargetWindow* images, int index)
{
    return images && System::getInstance<Media::ImageService>() ? images->image(index) : nullptr;
}

}  // namespace

EffectTextSettingComponent::EffectTextSettingComponent()
    : WindowClientRenderTarget(panelDefaults().title, panelDefaults().sectionName, panelDefaults().layout,
                               panelDefaults().separateMode),
      titleHeight(Global::settingItemHeight),
      edit_(System::getInstance<Edit::EditService>()),
      controls(this, 200),
      title(controls, titleHeight, L"テキスト編集", titleImage(images, 18)),
      area(controls, 8, titleHeight + 8, -8, -8),
      editor(area, 0, -barWidth()),
      scrollBar(area, editor, -barWidth(), barWidth())
{
    if (System::getInstance<Setting::SettingService>()) settings_.load(Setting::SettingService::mainSettingsFile());
    title.addOptionMenuButton();
    contextMenuFlag = true;
    rightButton = true;
    wheelFlag = true;
    if (Event::EventService* e = events_.get()) {
        events_.add(e->focusObjectChanged, [this](Event::ObjectRef& o) {
            if (!isHidden())
                setTarget(o);
            else
                showForTextObject(o);
        });
        events_.add(e->currentSceneChanged, [this](int32_t&) {
            const auto& scene = edit_ ? edit_->getCurrentScene() : nullptr;
            const std::shared_ptr<Edit::Object> focus = scene ? scene->focusObject : nullptr;
            if (!isHidden())
                setTarget(focus);
            else
                showForTextObject(focus);
        });
    }
}

EffectTextSettingComponent::~EffectTextSettingComponent()
{
    editor.clearTarget();
    editor.wordList.clear();
    if (System::getInstance<Setting::SettingService>()) settings_.save(Setting::SettingService::mainSettingsFile());
}

void EffectTextSettingComponent::colourTitle(int brush)
{
    title.titleText.textBrush = brush;
    if (!isHidden()) title.paint();
}

void EffectTextSettingComponent::setTarget(const std::shared_ptr<Edit::Object>& object)
{
    const TextSettingTarget target = isHidden() ? TextSettingTarget{} : TextSettingTarget::find(object);
    if (!target) {
        if (editor.clearTarget()) colourTitle(Control::brushTextDisable);
        scrollBar.updateRange();
        return;
    }
    if (target.object != editor.targetObject() || target.effect != editor.targetEffect() ||
        target.item != editor.targetItem()) {
        editor.setTarget(target.object, target.effect, target.item);
        scrollBar.updateRange();
    }
    colourTitle(Control::brushText);
}

void EffectTextSettingComponent::showForTextObject(const std::shared_ptr<Edit::Object>& object)
{
    if (!isHidden() || !showWindowFocusTextObject || !object || !TextSettingTarget::find(object)) return;
    if (windowService) windowService->showWindowClient(*this);
}

void EffectTextSettingComponent::setVisible(bool visible)
{
    WindowClient::setVisible(visible);
    const auto& scene = edit_ ? edit_->getCurrentScene() : nullptr;
    setTarget(visible && scene ? scene->focusObject : nullptr);
}

void EffectTextSettingComponent::refreshFromScope(const Edit::UpdateSection& scope)
{
    if (!scope.refreshTextSetting || !editor.hasTarget()) return;
    const std::shared_ptr<Edit::Object>& object = editor.targetObject();
    const auto& effects = object->effects;
    if (object->layer != -1 && std::find(effects.begin(), effects.end(), editor.targetEffect()) != effects.end()) {
        // A text the box holds already keeps its caret and scroll.
        if (editor.text != editor.targetItem()->text) editor.reloadText(false);
    } else if (editor.clearTarget()) {
        colourTitle(Control::brushTextDisable);
    }
    scrollBar.updateRange();
}

void EffectTextSettingComponent::wheel(int x, int y, int delta)
{
    scrollBar.wheel(x - (scrollBar.visibleRect.x - clientRect.x), y - (scrollBar.visibleRect.y - clientRect.y), delta);
}

void EffectTextSettingComponent::paint()
{
    if (isHidden() || clientRect.width <= 0 || clientRect.height <= 0) return;
    DrawSection section(*this, clientRect.x, clientRect.y, clientRect.x + clientRect.width,
                        clientRect.y + clientRect.height);
    fillBackground(*brushes->brush(Control::brushBackground));
    Control::paintHost(controls);
    editor.paint();
    scrollBar.paint();
}

void EffectTextSettingComponent::resize()
{
    controls.updateLayout();
    editor.updateScroll();
    scrollBar.updateRange();
}

void EffectTextSettingComponent::recreateClient()
{
    System::Singleton<EffectTextSettingComponent>::recreateInstance();
}

void EffectTextSettingComponent::createOptionMenu(Window::BaseMenu& menu)
{
    {
        Window::BaseMenu options(menu, L"オプション");
        options
            .insertItem(menuText(L"テキストオブジェクトのフォーカス時にウィンドウを表示"),
                        [this] { showWindowFocusTextObject = showWindowFocusTextObject ? 0 : 1; })
            .check(showWindowFocusTextObject != 0);
    }
    WindowClient::createOptionMenu(menu);
}

}  // namespace Component
