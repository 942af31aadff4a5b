#include "panels/settings/EffectColorPaletteControl.h"

#include <algorithm>
#include <cmath>

#include "core/FileName.h"
#include "core/Log.h"
#include "core/StringConvert.h"
#include "core/TranslateService.h"
#include "dialogs/DialogTemplate.h"
#include "dialogs/InputDialogs.h"
#include "dialogs/MessageDialog.h"
#include "edit/EditService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectService.h"
#include "effect/Palette.h"
#include "effect/PaletteManager.h"
#include "media/Color.h"
#include "media/resource/TextFormatList.h"
#include "panels/settings/ColorCircleImage.h"
#include "panels/settings/EffectColorSettingComponent.h"
#include "platform/os/Files.h"
#include "window/Menu.h"
#include "window/ToolTips.h"
#include "window/controls/ControlPaint.h"

namespace Component {

namespace {

ColorRgba rgbaOf(const std::array<float, 4>& c)
{
    return {c[0], c[1], c[2], c[3]};
}

std::array<float, 4> arrayOf(const ColorRgba& c)
{
    return {c.red, c.green, c.blue, c.alpha};
}

}  // namespace

EffectColorPaletteControl::EffectColorPaletteControl(Window::WindowControlHost& host,
                                                     EffectColorSettingComponent& window_)
    : WindowControlRenderTarget(host, 0, 0, 1, 1), window(window_)
{
    contextMenuFlag = true;
    rightButton = true;
}

EffectColorPaletteControl::~EffectColorPaletteControl() = default;

Effect::PaletteManager* EffectColorPaletteControl::manager()
{
    auto* effects = System::getInstance<Effect::EffectService>();
    return effects ? &effects->getPaletteManager() : nullptr;
}

int32_t EffectColorPaletteControl::entryAt(int x, int y) const
{
    const int32_t w = controlRect.width, h = controlRect.height;
    // The grid divides by the control's size.
    if (w <= 0 || h <= 0) return -1;
    const int32_t column = std::clamp(x * 8 / w, 0, 7), row = std::clamp(y * 8 / h, 0, 7);
    return column + 8 * row;
}

void EffectColorPaletteControl::mouseMove(int x, int y)
{
    const int32_t index = entryAt(x, y);
    if (index == hoverIndex) return;
    hoverIndex = index;
    paint();
    restartHoverTracking();
}

void EffectColorPaletteControl::mouseLeave()
{
    if (menuOpen || hoverIndex < 0) return;
    hoverIndex = -1;
    paint();
}

void EffectColorPaletteControl::leftDown(int x, int y)
{
    mouseMove(x, y);
    if (hoverIndex < 0 || !palette) return;
    window.setCurrentColor(rgbaOf(palette->colors[static_cast<size_t>(hoverIndex)].color));
    window.applyColor();
}

void EffectColorPaletteControl::contextMenu(int, int)
{
    showContextMenu();
}

void EffectColorPaletteControl::hoverTip()
{
    showTip();
}

void EffectColorPaletteControl::showTip()
{
    if (hoverIndex < 0 || !palette) return;
    const Effect::PaletteColor& entry = palette->colors[static_cast<size_t>(hoverIndex)];
    std::wstring text;
    if (!entry.name.empty()) text += Translate::translateMessage(L"プリセット名") + L" : " + entry.name + L"\n";
    text += Translate::translateMessage(L"パレット") + L" : " + palette->name;
    const Media::RGB8 b = Media::RGB8::fromFloat(entry.color[0], entry.color[1], entry.color[2]);
    text += L"\nR : " + std::to_wstring(b.r) + L"\nG : " + std::to_wstring(b.g) + L"\nB : " + std::to_wstring(b.b);
    Window::ToolTips::showAtCursor(text, -1);
}

void EffectColorPaletteControl::paint()
{
    if (Control::nothingVisible(*this)) return;
    Control::PaintSection section(*this);
    fillBackground(*brushes->brush(Control::brushGrouping));
    const int32_t w = controlRect.width, h = controlRect.height;
    if (w <= 15 || h <= 15 || !palette) return;
    Resource::TextFormat& format = small_.uiFormat();
    const float th = 2.0f * std::ceil(format.getLineHeight());
    const int32_t ch = h / 8;
    const bool textMode = th < static_cast<float>(ch);
    for (int32_t n = 0; n < 64; ++n) {
        const int32_t c = n % 8, r = n / 8;
        const float left = static_cast<float>(c * w / 8), right = static_cast<float>((c + 1) * w / 8);
        const float top = static_cast<float>(r * h / 8), bottom = static_cast<float>((r + 1) * h / 8);
        const Effect::PaletteColor& entry = palette->colors[static_cast<size_t>(n)];
        colour_.setColor({entry.color[0], entry.color[1], entry.color[2], entry.color[3]});
        fillRectangle(left + 1, top + 1, right, bottom, colour_);
        if (entry.name.empty()) continue;
        if (textMode) {
            const auto layout = Resource::TextLayout::create(entry.name.c_str(), entry.name.size(), format.get());
            const float lh = Resource::TextLayout::getSize(*layout).height;
            const float bandTop = bottom - std::ceil(lh) - 1;
            colour_.setColor({0, 0, 0, 128.0f / 255.0f});
            fillRectangle(left + 1, bandTop, right, bottom, colour_);
            DrawSection band(*this, static_cast<int32_t>(left + 1) + controlRect.x,
                             static_cast<int32_t>(bandTop) + controlRect.y, static_cast<int32_t>(right) + controlRect.x,
                             static_cast<int32_t>(bottom) + controlRect.y);
            origin = {controlRect.x, controlRect.y};
            drawTextLayout(*layout, left + 2, bandTop, *brushes->brush(Control::brushText));
        } else {
            const float g = contrastGrey(entry.color[0], entry.color[1], entry.color[2]);
            colour_.setColor({g, g, g, 1.0f});
            drawRectangle(left + 2, top + 2, right - 1, bottom - 1, colour_, 1.75f);
        }
    }
    if (hoverIndex >= 0) {
        const int32_t c = hoverIndex % 8, r = hoverIndex / 8;
        const float left = static_cast<float>(c * w / 8), right = static_cast<float>((c + 1) * w / 8);
        const float top = static_cast<float>(r * h / 8), bottom = static_cast<float>((r + 1) * h / 8);
        drawRectangle(left + 2, top + 2, right - 1, bottom - 1, *brushes->brush(Control::brushAnchorEdge), 3.0f);
        drawRectangle(left + 2, top + 2, right - 1, bottom - 1, *brushes->brush(Control::brushAnchorHover), 2.0f);
    }
}

void EffectColorPaletteControl::setPalette(const std::wstring& name)
{
    Effect::PaletteManager* m = manager();
    if (!m) return;
    std::shared_ptr<Effect::Palette> found;
    const std::vector<Effect::PaletteDefine*> list = m->getPaletteList();
    for (const Effect::PaletteDefine* d : list)
        if (d->palette->name == name) found = d->palette;
    if (!found && !list.empty()) found = list.front()->palette;
    if (!found) return;
    palette = found;
    window.selectPalette = found->name;
}

void EffectColorPaletteControl::selectPalette()
{
    Effect::PaletteManager* m = manager();
    if (!m) return;
    Window::PopupMenu menu;
    for (const Effect::PaletteDefine* d : m->getPaletteList()) {
        const std::wstring name = d->palette->name;
        menu.insertItem(name,
                        [this, name] {
                            System::Log::infoW("Component::EffectColorPaletteControl::selectPalette",
                                               L"change palette : %s", name);
                            setPalette(name);
                            paint();
                        })
            .setRadioCheck()
            .check(name == window.selectPalette);
    }
    menu.insertSeparator();
    menu.insertItem(L"新しいパレットを作成", [this] {
        createPalette();
        paint();
    });
    menu.show();
}

void EffectColorPaletteControl::createPalette()
{
    Dialog::DialogTemplate dialog(L"パレットを作成 - 色設定");
    Dialog::DialogItemNameText* item = dialog.addItemNameText(L"パレット名", L"");
    if (dialog.create(0, 0)) createPaletteNamed(item->text);
}

bool EffectColorPaletteControl::createPaletteNamed(const std::wstring& name)
{
    Effect::PaletteManager* m = manager();
    if (!m || !palette) return false;
    const std::wstring path = System::FileName::expanded(L"%Default%\\" + name + L".palette");
    if (Platform::Os::fileExists(System::String::wideToUtf8(path)) &&
        !Dialog::showConfirm(L"同名のパレットが存在しています\n上書きしますか？"))
        return false;
    System::Log::infoW("Component::EffectColorPaletteControl::createPalette", L"create palette : %s", name);
    std::vector<Effect::PaletteColor> colors = palette->colors;
    for (Effect::PaletteColor& c : colors) c.name.clear();
    const Effect::Palette made(name, std::move(colors));
    m->savePalette(made);
    inColourScope([m] { m->reloadPalette(); });
    setPalette(name);
    return true;
}

void EffectColorPaletteControl::editPresetName(int32_t index)
{
    Effect::PaletteManager* m = manager();
    if (!m || !palette || index < 0 || index >= 64) return;
    std::wstring name = palette->colors[static_cast<size_t>(index)].name;
    std::wstring label;
    for (const Effect::PresetColorDefine* d : m->getPresetColorList())
        if (d->getName() == name) label = d->label;
    const std::vector<std::wstring> labels = m->getPresetColorCategoryList();
    for (;;) {
        Dialog::InputNameLabelDialog dialog(L"プリセット名を設定 - 色設定");
        if (!dialog.show(L"プリセット名", name, label, labels)) return;
        if (applyPresetName(index, name, label)) return;
    }
}

bool EffectColorPaletteControl::applyPresetName(int32_t index, const std::wstring& name, const std::wstring& label)
{
    Effect::PaletteManager* m = manager();
    if (!m || !palette) return true;
    const std::wstring& own = palette->colors[static_cast<size_t>(index)].name;
    if (!name.empty() && name != own && m->findPresetColor(name) &&
        !Dialog::showConfirm(L"同名のプリセットが存在しています\n変更しますか？"))
        return false;
    if (!m->setPresetColorName(*palette, name.empty() ? nullptr : &name, static_cast<size_t>(index))) return true;
    for (Effect::PresetColorDefine* d : m->getPresetColorList())
        if (d->getName() == name) d->label = label;
    return true;
}

void EffectColorPaletteControl::saveAndRefresh()
{
    Effect::PaletteManager* m = manager();
    if (!m || !palette) return;
    m->savePalette(*palette);
    inColourScope([m] { m->reloadPresetColor(); });
}

void EffectColorPaletteControl::inColourScope(const std::function<void()>& change)
{
    Edit::EditService* edit = window.editService();
    if (!edit) {
        change();
        return;
    }
    // Colour items and the menus that offer preset colours see the change.
    Edit::UpdateSection scope(*edit);
    scope.notifyObjectChanged = true;
    scope.refreshTimeSetting = true;
    change();
}

void EffectColorPaletteControl::storeCurrent(int32_t n)
{
    if (!palette || n < 0 || n >= 64) return;
    palette->colors[static_cast<size_t>(n)].color = arrayOf(window.current);
    saveAndRefresh();
}

void EffectColorPaletteControl::copyEntry(int32_t n)
{
    if (!palette || n < 0 || n >= 64) return;
    window.clipboard = rgbaOf(palette->colors[static_cast<size_t>(n)].color);
}

void EffectColorPaletteControl::pasteEntry(int32_t n)
{
    if (!palette || n < 0 || n >= 64) return;
    palette->colors[static_cast<size_t>(n)].color = arrayOf(window.clipboard);
    saveAndRefresh();
}

void EffectColorPaletteControl::clearPresetName(int32_t n)
{
    Effect::PaletteManager* m = manager();
    if (!m || !palette || n < 0 || n >= 64) return;
    m->setPresetColorName(*palette, nullptr, static_cast<size_t>(n));
}

void EffectColorPaletteControl::showContextMenu()
{
    if (hoverIndex < 0 || !palette) {
        window.showContextMenu();
        return;
    }
    const int32_t n = hoverIndex;
    menuOpen = true;
    Window::PopupMenu menu;
    menu.insertItem(L"現在の色を登録", [this, n] {
        storeCurrent(n);
        paint();
    });
    menu.insertSeparator();
    menu.insertItem(L"コピー", [this, n] { copyEntry(n); });
    menu.insertItem(L"貼り付け", [this, n] {
        pasteEntry(n);
        paint();
    });
    menu.insertSeparator();
    menu.insertItem(L"プリセット名を設定", [this, n] {
        editPresetName(n);
        paint();
    });
    menu.insertItem(L"プリセット名を解除",
                    [this, n] {
                        clearPresetName(n);
                        paint();
                    })
        .enable(!palette->colors[static_cast<size_t>(n)].name.empty());
    menu.show([this] {
        menuOpen = false;
        hoverIndex = -1;
        paint();
    });
}

}  // namespace Component
