#include "panels/settings/EffectColorSettingComponent.h"

#include <algorithm>

#include "core/SettingService.h"
#include "core/TranslateService.h"
#include "dialogs/InputDialogs.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemColor.h"
#include "media/Color.h"
#include "media/ImageService.h"
#include "panels/settings/EffectColorCircleControl.h"
#include "panels/settings/EffectColorInputControl.h"
#include "panels/settings/EffectColorPaletteControl.h"
#include "panels/settings/EffectColorPreviewControl.h"
#include "window/Menu.h"
#include "window/ToolTips.h"
#include "window/WindowService.h"
#include "window/controls/ControlPaint.h"

namespace Component {

namespace {

const Window::PanelDefaults& panelDefaults()
{
    static const Window::PanelDefaults d = Window::panelDefaults(Global::Panel::ColorSetting);
    return d;
}

int32_t styleValue(const char* key)
{
    auto* settings = System::getInstance<Setting::SettingService>();
    return settings ? settings->layout.getValue(key).toInt(0) : 0;
}

Media::RGB8 bytesOf(const ColorRgba& c)
{
    return Media::RGB8::fromFloat(c.red, c.green, c.blue);
}

ColorRgba colorOf(uint8_t r, uint8_t g, uint8_t b)
{
    return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
}

constexpr int imagePick = 19;    // interface image 157, the dropper
constexpr int imageColors = 21;  // interface image 160, the colour discs

// The palette button's mark: a grid of four swatches.
const Media::RenderTarget::Icon::Line paletteLines[] = {
    {0.2f, 0.2f, 0.8f, 0.2f, 0.08f}, {0.2f, 0.5f, 0.8f, 0.5f, 0.08f}, {0.2f, 0.8f, 0.8f, 0.8f, 0.08f},
    {0.2f, 0.2f, 0.2f, 0.8f, 0.08f}, {0.5f, 0.2f, 0.5f, 0.8f, 0.08f}, {0.8f, 0.2f, 0.8f, 0.8f, 0.08f}};

Media::RenderTarget::Icon paletteIcon()
{
    Media::RenderTarget::Icon i;
    i.lines = paletteLines;
    i.lineCount = 6;
    return i;
}

// The interface images come from the image service (absent in tools).
Control::Bitmap interfaceImage(Media::RenderTargetWindow* images, int index)
{
    return images && System::getInstance<Media::ImageService>() ? images->image(index) : nullptr;
}

}  // namespace

EffectColorSettingComponent::EffectColorSettingComponent()
    : WindowClientRenderTarget(panelDefaults().title, panelDefaults().sectionName, panelDefaults().layout,
                               panelDefaults().separateMode),
      margin(styleValue("SettingItemMarginWidth")),
      itemHeight(styleValue("SettingItemHeight")),
      edit_(System::getInstance<Edit::EditService>()),
      controls(this, 200),
      title(controls, itemHeight, panelDefaults().title, interfaceImage(images, imageColors)),
      strip(controls, 0, itemHeight, 0, std::max(margin, 1))
{
    settings_.load(Setting::SettingService::mainSettingsFile());
    strip.fillBrush = Control::brushBackground;
    preview = std::make_unique<EffectColorPreviewControl>(controls, *this);
    rgbRow = std::make_unique<EffectColorInputRGBControl>(controls, *this);
    circle = std::make_unique<EffectColorCircleControl>(controls, *this);
    hsvRow = std::make_unique<EffectColorInputHSVControl>(controls, *this);
    palette = std::make_unique<EffectColorPaletteControl>(controls, *this);

    title.onClick = [this](WindowTitleControl&) { showTargetMenu(); };
    title.onColorPick = [this](const uint8_t* rgb) { endScreenPick(rgb); };
    title.addIconButton(paletteIcon(), L"パレットを切替", [this] { palette->selectPalette(); });
    if (Control::Bitmap dropper = interfaceImage(images, imagePick))
        title.addBitmapButton(dropper, L"画面上から色を取得", [this] { beginScreenPick(); });
    else
        title.addIconButton(paletteIcon(), L"画面上から色を取得", [this] { beginScreenPick(); });
    title.addOptionMenuButton();
    contextMenuFlag = true;
    rightButton = true;

    if (Event::EventService* e = events_.get()) {
        events_.add(e->focusObjectChanged, [this](Event::ObjectRef& o) { followFocusObject(o); });
        events_.add(e->currentSceneChanged, [this](int32_t&) {
            const auto& scene = edit_ ? edit_->getCurrentScene() : nullptr;
            followFocusObject(scene ? scene->focusObject : nullptr);
        });
    }
    palette->setPalette(selectPalette);
    ColorSetting::setWindow(
        [this](ColorRgba& c, ColorRgba& p) {
            c = current;
            p = previous;
        },
        [this](const ColorRgba& c, const ColorRgba& p) {
            previous = p;
            takeColor(c);
        });
    updateTitle();
}

EffectColorSettingComponent::~EffectColorSettingComponent()
{
    ColorSetting::setWindow({}, {});
    target = {};
    if (System::getInstance<Setting::SettingService>()) settings_.save(Setting::SettingService::mainSettingsFile());
}

Undo::UndoService* EffectColorSettingComponent::undoService() const
{
    return edit_ ? edit_->getUndoService() : Undo::UndoService::instance();
}

void EffectColorSettingComponent::recreateClient()
{
    System::Singleton<EffectColorSettingComponent>::recreateInstance();
}

bool EffectColorSettingComponent::setTarget(const std::shared_ptr<Edit::Object>& object, Effect::EffectItem* item,
                                            bool withSelection)
{
    if (!object || !item) return false;
    std::shared_ptr<Effect::EffectBase> holder;
    for (const auto& e : object->effects)
        if (e && std::find(e->items.begin(), e->items.end(), item) != e->items.end()) {
            holder = e;
            break;
        }
    auto* color = dynamic_cast<Effect::EffectItemColor*>(item);
    if (!holder || !color ||
        (item->type != Effect::EffectItem::typeColor && item->type != Effect::EffectItem::typeScriptColor))
        return false;
    std::vector<std::shared_ptr<Effect::EffectBase>> others;
    const auto& scene = edit_ ? edit_->getCurrentScene() : nullptr;
    if (withSelection && scene) others = scene->getSelectedSameEffects(*object, *holder);
    target = {object, holder, color, std::move(others)};
    previous = colorOf(color->red, color->green, color->blue);
    setCurrentColor(previous);
    updateTitle();
    updateRows();
    repaintColorControls();
    if (windowService && isHidden()) windowService->showWindowClient(*this);
    return true;
}

void EffectColorSettingComponent::updateFromTarget()
{
    if (target) setCurrentColor(colorOf(target.item->red, target.item->green, target.item->blue));
    updateRows();
    repaintColorControls();
}

void EffectColorSettingComponent::setCurrentColor(const ColorRgba& k)
{
    if (bytesOf(k) == bytesOf(current)) return;
    takeColor(k);
}

void EffectColorSettingComponent::takeColor(const ColorRgba& k)
{
    current = k;
    const auto hsv = Media::convertRgbToHsv(k.red, k.green, k.blue);
    value = hsv[2];
    if (hsv[2] > 0) {
        saturation = hsv[1];
        if (hsv[1] > 0) hue = hsv[0];
    }
}

void EffectColorSettingComponent::applyColor()
{
    if (!target || !edit_) {
        updateRows();
        repaintColorControls();
        return;
    }
    Edit::UpdateSection scope(*edit_);
    scope.targetObject = target.object;
    scope.notifyObjectChanged = true;
    scope.refreshSettingPanel = true;
    scope.refreshTimeSetting = true;
    scope.refreshColorSetting = true;
    Undo::UndoService* undo = undoService();
    if (undo && !undo->recording) {
        scope.openUndoStep();
        target.pushUndo(*undo);
    }
    const Media::RGB8 b = bytesOf(current);
    const auto write = [&b](Effect::EffectItemColor& item) {
        item.red = b.r;
        item.green = b.g;
        item.blue = b.b;
        item.unset = false;
    };
    write(*target.item);
    for (const auto& other : target.others)
        if (Effect::EffectItemColor* same = other ? target.sameItemIn(*other) : nullptr) write(*same);
}

void EffectColorSettingComponent::followFocusObject(const std::shared_ptr<Edit::Object>& object)
{
    if (!isHidden() && object) {
        const ColorSettingTarget first = ColorSettingTarget::findFirst(object);
        if (first && setTarget(object, first.item, false)) {
            updateTitle();
            return;
        }
    }
    if (target) {
        target = {};
        updateTitle();
    }
}

void EffectColorSettingComponent::updateTitle()
{
    if (target) {
        title.titleText.text = target.getLabel();
        title.titleText.textBrush = Control::brushText;
    } else {
        title.resetTitle();
    }
    if (!isHidden() && !Control::nothingVisible(title)) title.paint();
}

void EffectColorSettingComponent::showTargetMenu()
{
    const auto& scene = edit_ ? edit_->getCurrentScene() : nullptr;
    const std::shared_ptr<Edit::Object> focus = scene ? scene->focusObject : nullptr;
    if (!focus) {
        Window::ToolTips::showAtCursor(
            Translate::translateMessage(L"設定対象のオブジェクトをフォーカスすると表示されます"), 3000);
        return;
    }
    const std::vector<ColorSettingTarget> list = ColorSettingTarget::collect(focus);
    if (list.empty()) {
        Window::ToolTips::showAtCursor(Translate::translateMessage(L"色の設定対象項目がありません"), 3000);
        return;
    }
    Window::PopupMenu menu;
    for (const ColorSettingTarget& t : list)
        menu.insertItem(t.getLabel(),
                        [this, t] {
                            if (setTarget(t.object, t.item, false)) updateTitle();
                        })
            .setRadioCheck()
            .check(t.item == target.item);
    menu.show();
}

void EffectColorSettingComponent::beginScreenPick()
{
    Window::WindowMouseService* service = Window::WindowMouseService::instance();
    if (!service) return;
    title.titleText.text = Translate::translateMessage(L"マウスクリックで色を取得");
    title.titleText.textBrush = Control::brushText;
    if (!Control::nothingVisible(title)) title.paint();
    service->beginColorPick(title);
}

void EffectColorSettingComponent::endScreenPick(const uint8_t* rgb)
{
    updateTitle();
    if (!rgb) return;
    setCurrentColor(colorOf(rgb[0], rgb[1], rgb[2]));
    applyColor();
}

void EffectColorSettingComponent::setCircleAngle(int32_t angle)
{
    colorCircleAngle = angle;
    circle->invalidateImage();
    if (isHidden()) return;
    DrawSection section(*this, clientRect.x, clientRect.y, clientRect.x + clientRect.width,
                        clientRect.y + clientRect.height);
    circle->paint();
}

void EffectColorSettingComponent::showCircleAngleDialog()
{
    int32_t angle = colorCircleAngle;
    if (Dialog::InputIntegerDialog::show(L"カラーサークルの基準角度", L"基準角度", 0, 360, angle))
        setCircleAngle(angle);
}

void EffectColorSettingComponent::createOptionMenu(Window::BaseMenu& menu)
{
    Window::BaseMenu options(menu, L"オプション");
    options.insertItem(L"カラーサークルの基準角度", [this] { showCircleAngleDialog(); });
    WindowClient::createOptionMenu(menu);
}

void EffectColorSettingComponent::beginGesture(bool withColors)
{
    Undo::UndoService* undo = undoService();
    if (!target || !undo || gestureOpen_) return;
    gestureOpen_ = true;
    undo->beginRecording();
    if (withColors) undo->pushColorSettingUpdate();
    target.pushUndo(*undo);
}

void EffectColorSettingComponent::endGesture()
{
    Undo::UndoService* undo = undoService();
    if (!gestureOpen_) return;
    gestureOpen_ = false;
    if (undo) undo->commitStep();
}

void EffectColorSettingComponent::updateRows()
{
    rgbRow->updateValues();
    hsvRow->updateValues();
}

bool EffectColorSettingComponent::showsHsvRow() const
{
    return hsvRow->visible;
}

void EffectColorSettingComponent::repaintColorControls()
{
    if (isHidden() || clientRect.width <= 0 || clientRect.height <= 0) return;
    DrawSection section(*this, clientRect.x, clientRect.y, clientRect.x + clientRect.width,
                        clientRect.y + clientRect.height);
    preview->paint();
    circle->paint();
    rgbRow->paint();
    if (hsvRow->visible) hsvRow->paint();
}

void EffectColorSettingComponent::resize()
{
    const int32_t w = clientRect.width, h = clientRect.height;
    const int32_t m = margin, rowH = itemHeight;
    const int32_t s = 3 * rowH + 2, top = rowH + 2 * m;
    preview->setPlacement(m, top, s, s);
    const int32_t half = std::max(1, (w - 3 * m - s) / 2);
    const int32_t need = rgbRow->inputs[0]->uiFormat().getTextWidth(L"-999.0") + rowH + rowH;
    if (half < need) {
        rgbRow->setPlacement(m + s, top, -m, s);
        // An empty rectangle at the bottom right: neither drawn nor hit.
        hsvRow->setPlacement(std::max(w, 1), std::max(h, 1), 0, 0);
        hsvRow->visible = false;
    } else {
        rgbRow->setPlacement(m + s, top, half, s);
        hsvRow->setPlacement(w - m - half, top, half, s);
        hsvRow->visible = true;
    }
    const int32_t y2 = top + s + m + m / 2;
    const int32_t size = std::max(1, std::min(h - m / 2 - y2, (w - 2 * m) / 2));
    circle->setPlacement(m / 2, y2, size, size);
    palette->setPlacement(m + m / 2 + size, y2, size, size);
    controls.updateLayout();
}

void EffectColorSettingComponent::paint()
{
    if (isHidden() || clientRect.width <= 0 || clientRect.height <= 0) return;
    DrawSection section(*this, clientRect.x, clientRect.y, clientRect.x + clientRect.width,
                        clientRect.y + clientRect.height);
    fillBackground(*brushes->brush(Control::brushGrouping));
    Control::paintHost(controls);
}

}  // namespace Component
