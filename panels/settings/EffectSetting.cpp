#include "panels/settings/EffectSetting.h"

#include <algorithm>

#include "core/GlobalTables.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/EffectItem.h"
#include "panels/settings/EffectItemBaseControl.h"
#include "panels/settings/SettingComponent.h"
#include "panels/settings/SettingHeader.h"
#include "panels/settings/SettingText.h"
#include "platform/os/SystemMetrics.h"
#include "window/ToolTips.h"

namespace Component {

namespace {

bool isFilter(const Effect::EffectBase& e)
{
    return e.kind == Effect::EffectBase::kindFilter;
}

int32_t indexIn(const Edit::Object& object, const Effect::EffectBase* effect)
{
    return Edit::findEffectIndex(object.effects, effect);
}

}  // namespace

Effect::EffectBase*& EffectSetting::selectedEffect()
{
    static Effect::EffectBase* selected = nullptr;
    return selected;
}

int32_t EffectSetting::headerRowHeight()
{
    return Global::settingItemHeight + 4;
}

EffectSetting::EffectSetting(Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase> effect_,
                             std::shared_ptr<Effect::EffectBase> pairedEffect_)
    : WindowControlRenderTarget(host, 0, 0, 0, headerRowHeight()),
      setting(SettingComponent::instance()),
      effect(std::move(effect_)),
      pairedEffect(std::move(pairedEffect_)),
      controls(*this),
      headerRow(controls, 0, 0, 0, headerRowHeight()),
      strip(headerRow, 0, 0, 0, 2),
      header(std::make_unique<EffectSettingHeader>(headerRow, *this))
{
    dropFlag = true;
    contextMenuFlag = true;
    strip.fillBrush = Control::brushBackground;
    effect->updateItemState();
    buildHeader();
    createEditors();
    effect->setupSettingControl(*this);
}

EffectSetting::~EffectSetting()
{
    if (selected && selectedEffect() == effect.get()) selectedEffect() = nullptr;
    editors.clear();
    header.reset();
}

void EffectSetting::buildHeader()
{
    EffectSettingHeader& h = *header;
    std::wstring title = effectText(effect->name);
    if (pairedEffect) title += L" [" + effectText(pairedEffect->name) + L"]";
    h.title.text = std::move(title);
    const bool firstBlock = !setting || setting->blocks.empty();
    h.enableCheck.setChecked(!effect->disable);
    h.enableCheck.onChange = [this](Control::CheckButtonControl& c) {
        if (!setting || !setting->object || !setting->editService()) return;
        Edit::EditCommand::setEnableEffect(*setting->editService(), setting->object, effect, c.checked);
    };
    h.addButton(h.enableCheck,
                firstBlock && !isFilter(*effect) ? L"オブジェクトの表示・非表示" : L"フィルタ効果の有効・無効");
    if (effect->media != Effect::EffectBase::mediaAudio) {
        h.lockToggle.setChecked(effect->lock);
        h.lockToggle.onChange = [this](Control::CheckButtonControl& c) {
            if (!setting || !setting->object || !setting->editService()) return;
            Edit::EditCommand::setLockEffect(*setting->editService(), setting->object, effect, c.checked);
        };
        h.addButton(h.lockToggle, L"プレビュー編集の操作をロック");
    }
    const wchar_t* switchTip = nullptr;
    if (isFilter(*effect))
        switchTip = L"フィルタ効果を切替\n同じラベルのフィルタに切り替えます";
    else if (pairedEffect || (effect->kind == Effect::EffectBase::kindControl && effect->target == 5))
        switchTip = L"オブジェクトの切替\n同じラベルのオブジェクトに切り替えます";
    if (switchTip) {
        h.switchButton.onClick = [this](Control::ButtonControl&) { showSwitchMenu(); };
        h.addButton(h.switchButton, switchTip);
    }
    if (pairedEffect && (pairedEffect->media == 1 || pairedEffect->media == 3) &&
        std::wstring_view(pairedEffect->name) != L"基本出力") {
        const std::shared_ptr<Edit::Object>& shown = setting ? setting->object : nullptr;
        h.clippingToggle.setChecked(shown && shown->clipping);
        h.clippingToggle.onChange = [this](Control::CheckButtonControl& c) {
            if (!setting || !setting->object || !setting->editService()) return;
            Edit::EditCommand::setEnableClippingObject(*setting->editService(), setting->object, c.checked);
        };
        h.addButton(h.clippingToggle,
                    L"クリッピングオブジェクトの有効・無効\n下位レイヤーのオブジェクトを切り抜きする");
        h.cameraToggle.setChecked(shown && shown->camera);
        h.cameraToggle.onChange = [this](Control::CheckButtonControl& c) {
            if (!setting || !setting->object || !setting->editService()) return;
            Edit::EditCommand::setEnableCameraObject(*setting->editService(), setting->object, c.checked);
        };
        h.addButton(h.cameraToggle, L"カメラ制御の対象");
    }
    h.collapseButton.onClick = [this](Control::ButtonControl&) { toggleCollapse(); };
}

void EffectSetting::updateHeaderStates()
{
    header->enableCheck.setChecked(!effect->disable);
    header->lockToggle.setChecked(effect->lock);
}

void EffectSetting::createEditors()
{
    editors.clear();
    header->setCollapsed(effect->hide);
    if (effect->hide) return;
    auto addItems = [this](std::shared_ptr<Effect::EffectBase>& owner) {
        for (Effect::EffectItem* item : owner->items) {
            auto editor = item->createControl(controls, &owner);
            if (!editor) continue;
            // A source's file row shows the media's information on hover; the
            // sources, below this layer, answer the command it sends.
            if (owner->kind == Effect::EffectBase::kindInput && item->type == Effect::EffectItem::typeFile)
                editor->setFileInformationHover();
            editors.push_back(std::move(editor));
        }
    };
    if (effect->kind == Effect::EffectBase::kindInput && pairedEffect) addItems(pairedEffect);
    addItems(effect);
}

EffectItemBaseControl* EffectSetting::findItemControl(const Effect::EffectItem* item) const
{
    for (const auto& editor : editors)
        if (editor->getItem() == item) return editor.get();
    return nullptr;
}

void EffectSetting::toggleCollapse()
{
    effect->hide = !effect->hide;
    createEditors();
    if (!setting) return;
    setting->layoutBlocks();
    setting->resize();
    setting->paint();
}

void EffectSetting::clearSelection()
{
    Effect::EffectBase* selectedOne = selectedEffect();
    if (!selectedOne) return;
    SettingComponent* panel = SettingComponent::instance();
    if (!panel) return;
    for (auto& block : panel->blocks) {
        if (block->effect.get() != selectedOne) continue;
        selectedEffect() = nullptr;
        block->selected = false;
        block->paint();
        return;
    }
}

bool EffectSetting::movable() const
{
    if (!setting || !setting->object || !isFilter(*effect)) return false;
    const auto& effects = setting->object->effects;
    const int32_t i = indexIn(*setting->object, effect.get());
    if (i < 0) return false;
    const bool before = i > 0 && isFilter(*effects[static_cast<size_t>(i - 1)]);
    const bool after = static_cast<size_t>(i) + 1 < effects.size() && isFilter(*effects[static_cast<size_t>(i + 1)]);
    return before || after;
}

void EffectSetting::leftDown(int, int)
{
    if (!service) return;
    pressTop_ = visibleRect.y;
    if (!movable()) {
        service->beginDrag(0, 0, &Window::WindowMouseService::no);
        return;
    }
    service->beginDrag(0, 0, &Window::WindowMouseService::swapPanels);
    if (selected) return;
    clearSelection();
    selectedEffect() = effect.get();
    selected = true;
    paint();
}

void EffectSetting::mouseDrag(int, int dy)
{
    if (!selected || !setting || !setting->object) return;
    const auto& blocks = setting->blocks;
    const auto self = std::find_if(blocks.begin(), blocks.end(), [this](const auto& b) { return b.get() == this; });
    if (self == blocks.end()) return;
    const size_t j = static_cast<size_t>(self - blocks.begin());
    const int32_t a = dy + pressTop_ - visibleRect.y;
    const int32_t height = controlRect.height;
    const auto& effects = setting->object->effects;
    const int32_t i = indexIn(*setting->object, effect.get());
    if (i < 0) return;
    if (j >= 1) {
        const int32_t previous = blocks[j - 1]->controlRect.height;
        const int32_t c = (height - previous) / 2;
        if (a < std::min(c, 0) - 4 && i >= 1 && isFilter(*effects[static_cast<size_t>(i - 1)])) {
            moveBy(-1);
            return;
        }
    }
    if (j + 1 < blocks.size()) {
        const int32_t next = blocks[j + 1]->controlRect.height;
        const int32_t b = (height + next) / 2;
        if (a > std::min(next, b) + 4 && static_cast<size_t>(i) + 1 < effects.size() &&
            isFilter(*effects[static_cast<size_t>(i + 1)]))
            moveBy(1);
    }
}

void EffectSetting::moveBy(int direction)
{
    Edit::EditService* edit = setting->editService();
    if (!edit) return;
    {
        Edit::UpdateSection scope(*edit);
        Undo::UndoService* undo = edit->getUndoService();
        if (!dragUndoOpen) {
            dragUndoOpen = true;
            if (undo) {
                undo->beginRecording();
                undo->pushObjectEffect(setting->object);
            }
        }
        if (direction < 0)
            setting->object->moveEffectUp(effect.get());
        else
            setting->object->moveEffectDown(effect.get());
        auto& blocks = setting->blocks;
        for (size_t j = 0; j < blocks.size(); ++j) {
            if (blocks[j].get() != this) continue;
            const size_t k = direction < 0 ? j - 1 : j + 1;
            std::swap(blocks[j], blocks[k]);
            break;
        }
    }
    setting->layoutBlocks();
    setting->resize();
    setting->paint();
}

void EffectSetting::pressCancel()
{
    if (dragUndoOpen) {
        dragUndoOpen = false;
        Edit::EditService* edit = setting ? setting->editService() : nullptr;
        if (edit && edit->getUndoService()) edit->getUndoService()->commitStep();
        if (edit && edit->getEventService()) edit->getEventService()->objectChanged.notify(nullptr);
    }
    clearSelection();
}

EffectItemBaseControl* EffectSetting::dropTarget(const std::wstring& path) const
{
    for (const auto& editor : editors) {
        Effect::EffectItem* item = editor->getItem();
        if (!item || (item->type != Effect::EffectItem::typeFile && item->type != Effect::EffectItem::typeFigureSelect))
            continue;
        return effect->isDropFileSupported(path) ? editor.get() : nullptr;
    }
    return nullptr;
}

bool EffectSetting::dragOver(int, int, Window::DropData& data)
{
    if (data.files.empty() || !dropTarget(data.files.front())) return false;
    static const int cursorHeight = Platform::Os::querySystemMetrics().cursorHeight;
    Window::ToolTips::show({data.screenX, data.screenY + cursorHeight}, L"ファイルを設定", -1);
    return true;
}

bool EffectSetting::drop(int, int, Window::DropData& data)
{
    if (data.files.empty()) return false;
    EffectItemBaseControl* target = dropTarget(data.files.front());
    if (!target) return false;
    target->updateFile(data.files.front());
    return true;
}

void EffectSetting::paint()
{
    if (Control::nothingVisible(*this)) return;
    Control::PaintSection section(*this);
    const float w = static_cast<float>(controlRect.width), h = static_cast<float>(controlRect.height);
    fillRectangle(0, 0, w, h, *brushes->brush(selected ? Control::brushGroupingSelect : Control::brushGrouping));
    struct OnBackground {
        EffectSettingHeader* header;
        explicit OnBackground(EffectSettingHeader* h) : header(h)
        {
            if (header) header->onBlockBackground = true;
        }
        ~OnBackground()
        {
            if (header) header->onBlockBackground = false;
        }
    } onBackground(header.get());
    for (size_t i = 0; i < controls.controls.size(); ++i) {
        Window::WindowControl* c = controls.controls[i];
        if (c->visible) c->paint();
    }
    // Stroked on the line one pixel in: two whole pixels at the edge.
    if (selected) drawRectangle(0.5f, 0.5f, w - 0.5f, h - 0.5f, *brushes->brush(Control::brushBorderFocus), 2);
}

void EffectSetting::resize()
{
    controls.updateLayout();
}

}  // namespace Component
