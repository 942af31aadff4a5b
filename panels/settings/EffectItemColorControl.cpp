#include "panels/settings/EffectItemColorControl.h"

#include <algorithm>
#include <cwctype>
#include <typeindex>

#include "core/TranslateService.h"
#include "dialogs/PopupMenuBuilder.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/ItemControlTable.h"
#include "effect/PaletteManager.h"
#include "media/Color.h"
#include "media/ImageService.h"
#include "panels/settings/EffectColorSettingComponent.h"
#include "panels/settings/EffectItemNumberControl.h"
#include "panels/settings/SettingComponent.h"
#include "panels/settings/SettingText.h"
#include "window/Menu.h"

namespace Component {

namespace {

constexpr int imagePick = 19;       // interface image 157, the dropper
constexpr int imageEditColor = 21;  // interface image 160, the colour discs

bool isHexDigits(const std::wstring& text)
{
    return text.size() == 6 && std::all_of(text.begin(), text.end(), [](wchar_t c) {
               return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
           });
}

}  // namespace

EffectItemColorControl::EffectItemColorControl(Window::WindowControlHost& host,
                                               std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& item_)
    : EffectItemControl(host, effect, item_, defaultRowHeight()),
      undoService(System::getInstance<Undo::UndoService>()),
      nameButton(valueArea, headerWidth, effectText(item_.name)),
      hex(valueArea, headerWidth + marginWidth, headerWidth),
      pickButton(valueArea, 2 * headerWidth + marginWidth + 2, 0, rowHeight - 2, 0, nullptr),
      swatch(valueArea, 2 * headerWidth + marginWidth + 2 + (rowHeight - 2), 0, rowHeight - 2, 0),
      channels(valueArea, 2 * headerWidth + marginWidth + 2 + 2 * (rowHeight - 2) + 4, 0, 0, 0, L"", 0)
{
    // The interface images come from the image service (absent in tools).
    if (images && System::getInstance<Media::ImageService>()) {
        nameButton.iconBitmap = images->image(imageEditColor);
        pickButton.bitmap = images->image(imagePick);
    }
    nameButton.iconToolTip = L"色を編集";
    nameButton.onClick = [this](Control::ButtonControl&) { showPresetMenu(); };
    nameButton.onIconClick = [this](Control::TextIconButtonControl&) { openColorPanel(); };
    hex.setPattern(L"^([0-9a-zA-Z]{6}|)$");
    hex.edit.inputFilter = std::wregex(L"[0-9a-zA-Z]");
    if (item->type == Effect::EffectItem::typeScriptColor) hex.placeholder = Translate::translateMessage(L"未指定");
    hex.edit.joinGroup(editorFocusGroup());
    hex.onBeginEdit = [this](Control::ButtonInputControl&) { beginTyping(); };
    hex.onChange = [this](Control::ButtonInputControl& input) { applyText(input.value); };
    hex.onEndEdit = [this](Control::ButtonInputControl&) { endTyping(); };
    pickButton.toolTip = L"画面上から色を取得";
    pickButton.onClick = [this](Control::ButtonControl&) { beginPick(); };
    swatch.onPaint = [this](Control::RectControl&) { paintSwatch(); };
    updateValue();
}

EffectItemColorControl::~EffectItemColorControl()
{
    hex.onBeginEdit = hex.onChange = hex.onEndEdit = nullptr;
    try {
        endTyping();
    } catch (...) {
    }
}

void EffectItemColorControl::updateValue()
{
    const bool unset = item->type == Effect::EffectItem::typeScriptColor && item->unset;
    hex.setText(unset ? std::wstring() : Media::RGB8{item->red, item->green, item->blue}.toWString(), !hex.isEditing(),
                false);
    if (picking)
        channels.text = Translate::translateMessage(L"マウスクリックで色を取得");
    else if (unset)
        channels.text.clear();
    else
        channels.text =
            std::to_wstring(item->red) + L"," + std::to_wstring(item->green) + L"," + std::to_wstring(item->blue);
    if (!Control::nothingVisible(*this)) {
        hex.paint();
        swatch.paint();
        channels.paint();
    }
}

float EffectItemColorControl::frameGrey(uint8_t r, uint8_t g, uint8_t b)
{
    const float l = 0.299f * r / 255.0f + 0.587f * g / 255.0f + 0.114f * b / 255.0f;
    return std::clamp(l < 0.5f ? l + 0.66f : l - 0.66f, 0.2f, 0.8f);
}

void EffectItemColorControl::paintSwatch()
{
    const float w = static_cast<float>(swatch.controlRect.width), h = static_cast<float>(swatch.controlRect.height);
    const bool unset = item->type == Effect::EffectItem::typeScriptColor && item->unset;
    if (unset) {
        colour_.setColor({0.66f, 0.66f, 0.66f, 1.0f});
    } else {
        colour_.setColor({item->red / 255.0f, item->green / 255.0f, item->blue / 255.0f, 1.0f});
        swatch.fillRectangle(1, 1, w - 1, h - 1, colour_);
        const float g = frameGrey(item->red, item->green, item->blue);
        colour_.setColor({g, g, g, 1.0f});
    }
    swatch.drawRectangle(0, 0, w, h, colour_, 1.0f);
}

void EffectItemColorControl::beginTyping()
{
    if (typing_ || !undoService || !effect || !*effect) return;
    typing_ = true;
    undoService->beginRecording();
    undoService->pushEffectUpdate(*effect);
    const std::shared_ptr<Edit::Object> shown = setting ? setting->object : nullptr;
    const auto& scene = editService ? editService->getCurrentScene() : nullptr;
    if (scene && shown)
        for (const auto& other : scene->getSelectedSameEffects(*shown, **effect)) undoService->pushEffectUpdate(other);
}

void EffectItemColorControl::endTyping()
{
    if (!typing_) return;
    typing_ = false;
    if (undoService) undoService->commitStep();
    updateValue();
}

void EffectItemColorControl::writeTyped(bool unset, uint8_t r, uint8_t g, uint8_t b)
{
    const bool own = !typing_;
    if (own) beginTyping();
    {
        Edit::UpdateSection scope(*editService);
        scope.notifyObjectChanged = true;
        scope.refreshTimeSetting = true;
        scope.refreshColorSetting = true;
        const std::shared_ptr<Edit::Object> shown = setting ? setting->object : nullptr;
        scope.targetObject = shown;
        const auto write = [&](Effect::EffectItemColor& c) {
            c.red = r;
            c.green = g;
            c.blue = b;
            c.unset = unset;
        };
        write(*item);
        const auto& items = (*effect)->items;
        const auto found = std::find(items.begin(), items.end(), item);
        if (scope.scene && shown && found != items.end()) {
            const size_t index = static_cast<size_t>(found - items.begin());
            for (const auto& other : scope.scene->getSelectedSameEffects(*shown, **effect)) {
                if (index >= other->items.size()) continue;
                auto* same = dynamic_cast<Effect::EffectItemColor*>(other->items[index]);
                if (same && same->type == item->type && same->name == item->name) write(*same);
            }
        }
    }
    if (own) endTyping();
    updateValue();
}

void EffectItemColorControl::applyText(const std::wstring& text)
{
    if (!editService || !effect || !*effect) return;
    if (text.empty()) {
        // Only an optional colour can be cleared; a plain one keeps its colour.
        if (item->type == Effect::EffectItem::typeScriptColor) writeTyped(true, 0, 0, 0);
        return;
    }
    // The entry lets every letter through; only hexadecimal digits are a colour.
    if (!isHexDigits(text)) return;
    Media::RGB8 rgb;
    rgb.fromString(std::wstring_view(text));
    writeTyped(false, rgb.r, rgb.g, rgb.b);
}

void EffectItemColorControl::beginPick()
{
    if (!editService || !effect || !*effect) return;
    picking = true;
    if (service) service->beginColorPick(*this);
    {
        Edit::UpdateSection scope(*editService);
        scope.notifyObjectChanged = true;
        scope.refreshSettingPanel = true;
        scope.refreshTimeSetting = true;
        scope.refreshColorSetting = true;
        scope.targetObject = setting ? setting->object : nullptr;
        if (item->type == Effect::EffectItem::typeScriptColor && !item->unset) {
            scope.openUndoStep();
            if (undoService) undoService->pushEffectUpdate(*effect);
            item->red = item->green = item->blue = 0;
            item->unset = true;
        }
        updateValue();
    }
}

void EffectItemColorControl::endColorPick(const uint8_t* rgb)
{
    picking = false;
    setItemColor(rgb);
}

void EffectItemColorControl::setItemColor(const uint8_t* rgb)
{
    if (!editService || !effect || !*effect) {
        updateValue();
        return;
    }
    {
        Edit::UpdateSection scope(*editService);
        scope.refreshSettingPanel = true;
        scope.refreshColorSetting = true;
        if (rgb) {
            const uint8_t r = rgb[0], g = rgb[1], b = rgb[2];
            writeValue(scope, [r, g, b](Effect::EffectItemColor& c) {
                c.red = r;
                c.green = g;
                c.blue = b;
                c.unset = false;
            });
        }
        updateValue();
    }
}

void EffectItemColorControl::applyPreset(const std::array<float, 4>& color)
{
    const Media::RGB8 b = Media::RGB8::fromFloat(color[0], color[1], color[2]);
    const uint8_t rgb[3] = {b.r, b.g, b.b};
    setItemColor(rgb);
}

void EffectItemColorControl::showPresetMenu()
{
    Window::PopupMenu menu;
    Menu::insertPresetColorMenu(menu, [this](Effect::PresetColorDefine* preset) {
        if (preset) applyPreset(preset->getColor());
    });
    menu.show();
}

void EffectItemColorControl::openColorPanel()
{
    EffectColorSettingComponent* panel = EffectColorSettingComponent::instance();
    const std::shared_ptr<Edit::Object> shown = setting ? setting->object : nullptr;
    if (panel && shown) panel->setTarget(shown, item, true);
}

void installColorEditor()
{
    Effect::setItemControlConstructor(typeid(Effect::EffectItemColor),
                                      [](Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect,
                                         Effect::EffectItem& item) -> std::shared_ptr<EffectItemBaseControl> {
                                          return std::make_shared<EffectItemColorControl>(host, effect, item);
                                      });
}

}  // namespace Component
