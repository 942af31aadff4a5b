#include "panels/settings/EffectTimeSettingComponent.h"

#include <algorithm>
#include <exception>

#include "core/FileName.h"
#include "core/GlobalTables.h"
#include "media/ImageService.h"
#include "core/SettingService.h"
#include "dialogs/InputDialogs.h"
#include "dialogs/MessageDialog.h"
#include "dialogs/PopupMenuBuilder.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectService.h"
#include "effect/MovementBase.h"
#include "effect/MovementParams.h"
#include "panels/settings/SettingIcons.h"
#include "panels/settings/SettingTarget.h"
#include "panels/settings/SettingText.h"
#include "panels/settings/TimeControlHook.h"
#include "platform/os/Files.h"
#include "platform/os/SystemMetrics.h"
#include "window/Menu.h"
#include "window/ToolTips.h"
#include "window/WindowService.h"
#include "window/controls/ControlPaint.h"

namespace Component {

namespace {

const Window::PanelDefaults& panelDefaults()
{
    static const Window::PanelDefaults d = Window::panelDefaults(Global::Panel::TimeSetting);
    return d;
}

// What Windows refuses in a file name, so that presets stay portable.
bool isValidFileName(const std::wstring& name)
{
    if (name.empty() || name == L"." || name == L"..") return false;
    return std::none_of(name.begin(), name.end(), [](wchar_t c) {
        return c < 0x20 || std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos;
    });
}

// The title's image (the clock); the images come from the image service,
// which tools and some tests do without.
Control::Bitmap titleImage(Media::RenderTargetWindow* images, int index)
{
    return images && System::getInstance<Media::ImageService>() ? images->image(index) : nullptr;
}

}  // namespace

EffectTimeSettingComponent::EffectTimeSettingComponent()
    : WindowClientRenderTarget(panelDefaults().title, panelDefaults().sectionName, panelDefaults().layout,
                               panelDefaults().separateMode),
      titleHeight(Global::settingItemHeight),
      edit_(System::getInstance<Edit::EditService>()),
      controls(this, 200),
      title(controls, titleHeight, L"時間制御", titleImage(images, 20)),
      editor(controls, view, 0, titleHeight, 0, 0)
{
    if (System::getInstance<Setting::SettingService>()) settings_.load(Setting::SettingService::mainSettingsFile());
    contextMenuFlag = true;
    rightButton = true;
    title.onClick = [this](WindowTitleControl&) { showTargetMenu(); };
    title.addIconButton(Control::SettingIcons::timeCurve(), L"制御点のプリセットを読込", [this] { showPresetMenu(); });
    title.addOptionMenuButton();
    editor.optionMenu = [this](Window::BaseMenu& menu) { createOptionMenu(menu); };
    if (Event::EventService* e = events_.get()) {
        events_.add(e->focusObjectChanged, [this](Event::ObjectRef& o) { setTargetFromObject(o); });
        events_.add(e->cursorFrameChanged, [this](int32_t& frame) { editor.setTimePosition(frame); });
        events_.add(e->currentSceneChanged, [this](int32_t&) {
            setTargetFromObject(focusObject());
            const auto& scene = edit_ ? edit_->getCurrentScene() : nullptr;
            editor.setTimePosition(scene ? scene->cursorFrame : 0);
        });
    }
    TimeControlHooks& hooks = timeControlHooks();
    hooks.open = [this](const std::shared_ptr<Edit::Object>& object, Effect::EffectItemNumber& item) {
        showForItem(object, item);
    };
    hooks.openOnMovementChoice = [this] { return showWindowTargetMovement != 0; };
    updateTitle();
}

EffectTimeSettingComponent::~EffectTimeSettingComponent()
{
    TimeControlHooks& hooks = timeControlHooks();
    hooks.open = {};
    hooks.openOnMovementChoice = {};
    editor.clearTarget();
    if (System::getInstance<Setting::SettingService>()) settings_.save(Setting::SettingService::mainSettingsFile());
}

std::shared_ptr<Edit::Object> EffectTimeSettingComponent::focusObject() const
{
    const auto& scene = edit_ ? edit_->getCurrentScene() : nullptr;
    return scene ? scene->focusObject : nullptr;
}

void EffectTimeSettingComponent::paint()
{
    if (isHidden() || clientRect.width <= 0 || clientRect.height <= 0) return;
    DrawSection section(*this, clientRect.x, clientRect.y, clientRect.x + clientRect.width,
                        clientRect.y + clientRect.height);
    Control::paintHost(controls);
}

void EffectTimeSettingComponent::resize()
{
    controls.updateLayout();
}

void EffectTimeSettingComponent::recreateClient()
{
    System::Singleton<EffectTimeSettingComponent>::recreateInstance();
}

void EffectTimeSettingComponent::setTargetFromObject(const std::shared_ptr<Edit::Object>& object)
{
    auto clear = [this] {
        if (editor.clearTarget()) updateTitle();
    };
    if (isHidden() || !object || object->effects.empty()) return clear();
    // Behind a source its filters start with the second effect.
    size_t at = 0;
    if (object->effects[0] && object->effects[0]->kind == Effect::EffectBase::kindInput) at = 1;
    if (at >= object->effects.size() || !object->effects[at]) return clear();
    const std::shared_ptr<Effect::EffectBase>& effect = object->effects[at];
    for (Effect::EffectItem* i : effect->items) {
        if (!i || i->type != Effect::EffectItem::typeNumber) continue;
        auto* number = dynamic_cast<Effect::EffectItemNumber*>(i);
        if (!number || !number->movement || !number->movement->timeControl) continue;
        editor.setTarget(object, effect, number);
        updateTitle();
        return;
    }
    clear();
}

void EffectTimeSettingComponent::showForItem(const std::shared_ptr<Edit::Object>& object,
                                             Effect::EffectItemNumber& item)
{
    if (!object) return;
    const auto holds = [&item](const std::shared_ptr<Effect::EffectBase>& e) {
        return e && std::find(e->items.begin(), e->items.end(), &item) != e->items.end();
    };
    const auto found = std::find_if(object->effects.begin(), object->effects.end(), holds);
    if (found == object->effects.end()) return;
    editor.setTarget(object, *found, &item);
    updateTitle();
    if (windowService) windowService->showWindowClient(*this);
}

void EffectTimeSettingComponent::updateTitle()
{
    if (editor.hasTarget()) {
        const TimeSettingTarget target{editor.targetObject(), editor.targetEffect(), editor.targetItem()};
        std::wstring text = target.getLabel();
        if (const Effect::MovementBase* m = editor.targetItem()->movement) text += L" " + effectText(m->name);
        title.titleText.text = text;
        title.titleText.textBrush = Control::brushText;
    } else {
        title.resetTitle();
    }
    if (!isHidden()) title.paint();
}

void EffectTimeSettingComponent::hint(const wchar_t* text)
{
    static const int cursorHeight = Platform::Os::querySystemMetrics().cursorHeight;
    const Platform::Ui::ScreenPoint p = Platform::Ui::getCursorPos();
    Window::ToolTips::show({p.x, p.y + cursorHeight}, text, 3000);
}

void EffectTimeSettingComponent::showTargetMenu()
{
    const std::shared_ptr<Edit::Object> focus = focusObject();
    if (!focus) return hint(L"設定対象のオブジェクトをフォーカスすると表示されます");
    const std::vector<TimeSettingTarget> candidates = TimeSettingTarget::collect(focus);
    if (candidates.empty()) return hint(L"時間制御の設定対象の項目がありません");
    Window::PopupMenu menu;
    for (const TimeSettingTarget& c : candidates)
        menu.insertItem(c.getLabel(),
                        [this, c] {
                            editor.setTarget(c.object, c.effect, c.item);
                            updateTitle();
                        })
            .setRadioCheck()
            .check(c.item == editor.targetItem());
    menu.show();
}

void EffectTimeSettingComponent::showPresetMenu()
{
    if (!editor.hasTarget()) return hint(L"時間制御の設定対象を選択すると表示されます");
    Window::PopupMenu menu;
    if (Effect::EffectService* effects = Effect::EffectService::instance()) {
        Menu::SubMenuMap submenus;
        for (Effect::MovementParamsDefine* preset : effects->getMovementParamsManager().getMovementParamsList()) {
            if (preset->hide) continue;
            Window::BaseMenu& at = Menu::getSubMenuByLabelPath(Menu::getMenuDefineLabel(*preset), menu, submenus);
            const std::vector<double> values = preset->getValues();
            at.insertItem(preset->getDisplayName(), [this, values] { editor.updateControlPoints(values); });
        }
    }
    menu.insertSeparator();
    menu.insertItem(menuText(L"現在の設定でプリセットを作成"), [this] { createPreset(); });
    menu.show();
}

void EffectTimeSettingComponent::createPreset()
{
    Effect::EffectService* effects = Effect::EffectService::instance();
    if (!effects || !editor.hasTarget()) return;
    Effect::MovementParamsManager& presets = effects->getMovementParamsManager();
    const std::vector<std::wstring> labels = presets.getCategoryList();
    const std::vector<double> values = editor.getControlPointParams();
    std::wstring name, label;
    for (;;) {
        Dialog::InputNameLabelDialog dialog(L"プリセットを作成 - 時間制御");
        if (!dialog.show(L"プリセット名", name, label, labels)) return;
        const std::wstring path = L"%Default%\\" + name + L".params";
        if (isValidFileName(name) &&
            Platform::Os::fileExists(System::FileName::toNative(System::FileName::expanded(path))) &&
            !Dialog::showConfirm(L"同名のプリセットが存在しています\n上書きしますか？"))
            continue;
        try {
            if (!isValidFileName(name)) throw std::runtime_error("invalid file name");
            Effect::MovementParamsDefine::saveMovementParamsFile(path, values);
        } catch (const std::exception&) {
            Dialog::showError(std::wstring(L"プリセットの保存に失敗しました"));
        }
        break;
    }
    presets.reloadMovementParams();
    if (auto* preset = const_cast<Effect::MovementParamsDefine*>(presets.find(name))) preset->label = label;
}

void EffectTimeSettingComponent::refreshFromScope(const Edit::UpdateSection& scope)
{
    if (!scope.refreshTimeSetting || !editor.hasTarget()) return;
    const std::shared_ptr<Edit::Object>& object = editor.targetObject();
    const auto& effects = object->effects;
    Effect::EffectItemNumber* item = editor.targetItem();
    const bool ours = !scope.targetObject || scope.targetObject == object;
    if (ours && object->layer != -1 &&
        std::find(effects.begin(), effects.end(), editor.targetEffect()) != effects.end() && item->movement &&
        item->movement->timeControl) {
        editor.setControlPoints(item->curveParams);
        // A change of the curve alone leaves the title as it is.
        if (editor.editing()) return;
        editor.paint();
    } else {
        editor.clearTarget();
    }
    updateTitle();
}

void EffectTimeSettingComponent::createOptionMenu(Window::BaseMenu& menu)
{
    const struct {
        const wchar_t* text;
        int32_t* value;
    } views[] = {{L"中間点の位置を表示", &view.displaySectionPosition},
                 {L"中間点の時間を表示", &view.displaySectionTime}};
    for (const auto& v : views) {
        int32_t* value = v.value;
        menu.insertItem(menuText(v.text),
                        [this, value] {
                            *value = *value ? 0 : 1;
                            editor.paint();
                        })
            .check(*value != 0);
    }
    menu.insertSeparator();
    {
        Window::BaseMenu options(menu, L"オプション");
        options
            .insertItem(menuText(L"時間制御の設定対象へ変更した時にウィンドウを表示"),
                        [this] { showWindowTargetMovement = showWindowTargetMovement ? 0 : 1; })
            .check(showWindowTargetMovement != 0);
    }
    WindowClient::createOptionMenu(menu);
}

}  // namespace Component
