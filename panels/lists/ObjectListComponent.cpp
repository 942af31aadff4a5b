#include "panels/lists/ObjectListComponent.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "core/GlobalTables.h"
#include "core/SettingService.h"
#include "core/TranslateService.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "media/resource/TextFormatList.h"
#include "platform/ui/KeyState.h"
#include "window/Menu.h"
#include "window/ToolTips.h"
#include "window/controls/ControlPaint.h"

namespace Component {

namespace {

using Effect::EffectBase;

const Window::PanelDefaults& defaults()
{
    static const Window::PanelDefaults d = Window::panelDefaults(Global::Panel::ObjectList);
    return d;
}

int32_t rowHeight()
{
    return Global::listItemHeight > 0 ? Global::listItemHeight : 18;
}

const EffectBase* firstEffect(const Edit::Object& o)
{
    return o.effects.empty() ? nullptr : o.effects.front().get();
}

bool named(const EffectBase& e, const wchar_t* name)
{
    return e.name && std::wcscmp(e.name, name) == 0;
}

bool audioOnly(const EffectBase& e)
{
    return (e.media & EffectBase::mediaVideo) == 0 && (e.media & EffectBase::mediaAudio) != 0;
}

// The interface image of an object by its first effect.
int iconOf(const Edit::Object& o)
{
    const EffectBase* e = firstEffect(o);
    if (!e) return 151;
    if (e->kind == EffectBase::kindInput) {
        if (o.clipping) return 147;
        if (named(*e, L"動画ファイル") || named(*e, L"シーン")) return 150;
        if (named(*e, L"テキスト")) return 156;
        return audioOnly(*e) ? 142 : 151;
    }
    if (e->kind == EffectBase::kindControl) {
        if (named(*e, L"カメラ制御")) return 138;
        if (named(*e, L"グループ制御") || named(*e, L"グループ制御(音声)")) return 152;
        return 154;
    }
    if (e->kind == EffectBase::kindFilter && (e->media & EffectBase::mediaVideo)) return 155;
    return 154;
}

bool ctrlHeld()
{
    return Platform::Ui::isKeyDown(Platform::Ui::KeyControl);
}

}  // namespace

int interfaceImageIndex(int resourceId)
{
    const auto& ids = Media::RenderTargetWindow::imageIds();
    const auto it = std::find(ids.begin(), ids.end(), resourceId);
    return it == ids.end() ? -1 : static_cast<int>(it - ids.begin());
}

// --- ObjectButtonControl -----------------------------------------------------

ObjectButtonControl::ObjectButtonControl(ObjectListComponent& owner_, Control::ListItemControl& list_,
                                         const std::shared_ptr<Edit::Object>& o)
    : ButtonControl(list_.itemHost, 0, 0, 0, rowHeight() + 2),
      owner(owner_),
      strip(*this, 6 - 2 * rowHeight(), 3, 0, rowHeight() - 6),
      lockToggle(strip, 0, 0, rowHeight() - 6, 0, nullptr, nullptr),
      enableToggle(strip, rowHeight() - 3, 0, 0, 0)
{
    row = this;
    onClick = [this](Control::ButtonControl&) { itemClick(); };
    // Both toggles act on the object the row shows now, not the one it was made for.
    enableToggle.onChange = [this](Control::CheckButtonControl& t) {
        if (object && owner.edit) Edit::EditCommand::toggleEnableObject(*owner.edit, object, t.checked);
    };
    lockToggle.onChange = [this](Control::CheckButtonControl& t) {
        if (object && owner.edit) Edit::EditCommand::toggleLockObject(*owner.edit, object, t.checked);
    };
    lockToggle.idleBrushChooser = [this] { return bodyBrush(); };
    lockToggle.toolTip = L"プレビュー編集の操作をロック";
    setObject(o);
}

void ObjectButtonControl::setObject(const std::shared_ptr<Edit::Object>& o)
{
    if (o != object) {
        object = o;
        icon = object ? interfaceImageIndex(iconOf(*object)) : -1;
    }
    const EffectBase* e = object ? firstEffect(*object) : nullptr;
    enableToggle.toolTip =
        e && e->kind == EffectBase::kindFilter ? L"フィルタ効果の有効・無効" : L"オブジェクトの表示・非表示";
    enableToggle.setChecked(e && !e->disable);
    const bool lockable = e && !audioOnly(*e);
    lockToggle.visible = lockable;
    lockToggle.enabled = lockable;
    lockToggle.setChecked(e && e->lock);
}

void ObjectButtonControl::itemClick()
{
    Edit::EditService* edit = owner.edit;
    if (!edit || !object) return;
    const std::shared_ptr<Edit::Scene>& scene = edit->getCurrentScene();
    if (ctrlHeld()) {
        if (scene->selection.objects.empty() && scene->focusObject) {
            const std::shared_ptr<Edit::Object> focus = scene->focusObject;
            if (edit->selectObject(focus, true)) tracking.startDrag(Edit::dragModeSelect);
        }
    } else {
        edit->setFocusObject(object);
    }
    // The focus change may have rebuilt the list: this item still exists,
    // the owner reuses items while their count stays.
    if (object && edit->selectObject(object, true)) tracking.startDrag(Edit::dragModeSelect);
}

void ObjectButtonControl::keyUp()
{
    if (owner.edit) owner.edit->clearSelectionOnClick(tracking);
}

void ObjectButtonControl::pressCancel()
{
    ButtonControl::pressCancel();
    if (owner.edit) owner.edit->clearSelectionOnClick(tracking);
}

void ObjectButtonControl::contextMenu(int x, int y)
{
    Edit::EditService* edit = owner.edit;
    if (edit && object) {
        const bool keep = ctrlHeld() && !edit->getCurrentScene()->selection.objects.empty();
        if (!keep && edit->selectObject(object, true)) tracking.startDrag(Edit::dragModeSelect);
    }
    owner.contextMenu(x, y);
}

void ObjectButtonControl::hoverTip()
{
    if (!object || !owner.edit) return;
    const EffectBase* e = firstEffect(*object);
    const std::shared_ptr<Edit::Scene>& scene = owner.edit->getCurrentScene();
    std::wstring name;
    if (const Edit::LayerEntry* layer = scene->findLayer(object->layer); layer && !layer->layer->name.empty()) {
        name = layer->layer->name;
    } else {
        const Translate::TranslateService* t = Translate::translateService();
        name = Translate::translationActive && t ? t->translateText(Translate::Table::Message, L"Layer")
                                                 : std::wstring(L"Layer");
        name += std::to_wstring(object->layer + 1);
    }
    std::wstring text = name + L" : ";
    if (e) text += const_cast<EffectBase*>(e)->getDisplayName();
    Window::ToolTips::showAtCursor(text, -1);
}

void ObjectButtonControl::resize()
{
    strip.updateLayout();
}

int ObjectButtonControl::bodyBrush() const
{
    bool chosen = false;
    if (owner.edit && object) {
        const auto& scene = *owner.edit->getCurrentScene();
        chosen = scene.selection.objects.empty() ? scene.focusObject == object : object->selected;
    }
    return chosen ? Control::brushButtonBodySelect : hovered ? Control::brushButtonBodyHover : Control::brushButtonBody;
}

void ObjectButtonControl::paint()
{
    if (Control::nothingVisible(*this)) return;
    Control::PaintSection section(*this);
    const int32_t h = rowHeight();
    const float w = static_cast<float>(controlRect.width);
    fillRectangle(0, 0, w, static_cast<float>(h), *brushes->brush(bodyBrush()));
    if (icon >= 0) drawBitmap(*images->image(icon), 3, 3, static_cast<float>(h - 3), static_cast<float>(h - 3));
    if (const EffectBase* e = object ? firstEffect(*object) : nullptr) {
        // Every button writes its name into the one string, whose room stays.
        thread_local std::wstring name;
        const_cast<EffectBase*>(e)->writeDisplayName(name);
        if (const auto& layout = label.get(font.uiFormat(), name)) {
            Resource::TextLayout::setTrimming(*layout, static_cast<float>(controlRect.width - 3 * h + 6),
                                              font.uiFormat().getTrimmingSign().get());
            drawTextLayout(*layout, static_cast<float>(h), static_cast<float>((h - label.height) / 2),
                           *brushes->brush(enabled ? Control::brushText : Control::brushTextDisable));
        }
    }
    fillRectangle(0, static_cast<float>(h), w, static_cast<float>(controlRect.height),
                  *brushes->brush(Control::brushGrouping));
    if (lockToggle.visible) {
        // The window's images are made on first use, at the first paint.
        if (!lockToggle.onBitmap) {
            const int on = interfaceImageIndex(144), off = interfaceImageIndex(145);
            if (on >= 0) lockToggle.onBitmap = images->image(on);
            if (off >= 0) lockToggle.offBitmap = images->image(off);
        }
        lockToggle.paint();
    }
    enableToggle.paint();
}

// --- ObjectListComponent -----------------------------------------------------

ObjectListComponent::ObjectListComponent()
    : WindowClientRenderTarget(defaults().title, defaults().sectionName, defaults().layout, defaults().separateMode),
      edit(System::getInstance<Edit::EditService>()),
      host(this, 200),
      header(host, defaults().title),
      list(host, Control::titleHeaderHeight() + 2)
{
    contextMenuFlag = true;
    binding_ = std::make_unique<System::Config::SectionBinding>(section, Setting::SettingService::mainSettingsFile());
    hidden = isHidden();
    if (events_.get()) {
        events_.add(events_->objectChanged, [this](Event::ObjectRef&) { rebuildList(); });
        events_.add(events_->cursorFrameChanged, [this](int32_t&) { rebuildList(); });
        events_.add(events_->currentSceneChanged, [this](int32_t&) { rebuildList(); });
        events_.add(events_->selectionChanged, [this] { list.paint(); });
        events_.add(events_->focusObjectChanged, [this](Event::ObjectRef&) { list.paint(); });
    }
    rebuildList();
}

ObjectListComponent::~ObjectListComponent()
{
    // The items go before the host their rows live in.
    list.clearItems();
}

void ObjectListComponent::collectObjects()
{
    objects.clear();
    if (!edit) return;
    const Edit::Scene& scene = *edit->getCurrentScene();
    const int32_t c = scene.cursorFrame;
    for (int32_t l = 0; l <= scene.lastUsedLayer && l < scene.layerCount(); ++l) {
        const Edit::LayerEntry& layer = scene.getLayer(l);
        const auto it = layer.lowerBoundByEnd(c);
        if (it == layer.objects.end() || !*it || (*it)->start > c) continue;
        const EffectBase* e = firstEffect(**it);
        if (!e) continue;
        const bool kindShown = e->kind == EffectBase::kindInput     ? displayMediaObject != 0
                               : e->kind == EffectBase::kindControl ? displayControlObject != 0
                               : e->kind == EffectBase::kindFilter  ? displayFilterObject != 0
                                                                    : false;
        const bool mediaShown = (e->media & EffectBase::mediaVideo) ? displayVideoObject != 0 : displayAudioObject != 0;
        if (kindShown && mediaShown) objects.push_back(*it);
    }
}

void ObjectListComponent::rebuildList()
{
    collectObjects();
    if (objects.size() == list.items.size()) {
        for (size_t i = 0; i < objects.size(); ++i)
            static_cast<ObjectButtonControl&>(*list.items[i]).setObject(objects[i]);
    } else {
        list.clearItems();
        for (const auto& o : objects) list.addItem(std::make_unique<ObjectButtonControl>(*this, list, o));
    }
    list.sortItems();
}

void ObjectListComponent::paint()
{
    if (hidden) return;
    const Window::MouseRect& r = clientRect;
    if (r.width <= 0 || r.height <= 0) return;
    DrawSection s(*this, r.x, r.y, r.x + r.width, r.y + r.height);
    Control::paintHost(host);
}

void ObjectListComponent::resize()
{
    host.updateLayout();
}

void ObjectListComponent::setVisible(bool visible)
{
    hidden = !visible;
    WindowClient::setVisible(visible);
    rebuildList();
}

void ObjectListComponent::createOptionMenu(Window::BaseMenu& menu)
{
    {
        Window::BaseMenu options(menu, L"オプション");
        auto item = [&](const wchar_t* text, int32_t& value) {
            options
                .insertItem(text,
                            [this, &value] {
                                value = value ? 0 : 1;
                                rebuildList();
                            })
                .check(value != 0);
        };
        item(L"メディアオブジェクトを表示する", displayMediaObject);
        item(L"フィルタオブジェクトを表示する", displayFilterObject);
        item(L"制御オブジェクトを表示する", displayControlObject);
        options.insertSeparator();
        item(L"映像(画像)系のオブジェクトを表示する", displayVideoObject);
        item(L"音声系のオブジェクトを表示する", displayAudioObject);
    }
    WindowClient::createOptionMenu(menu);
}

void ObjectListComponent::contextMenu(int, int)
{
    Window::PopupMenu menu;
    if (edit) {
        Edit::EditCommand::MenuEntryList entries;
        const Edit::Scene& scene = *edit->getCurrentScene();
        if (scene.selection.objects.empty()) {
            entries.push_back(
                {L"貼り付け", edit->getCopyBuffer().empty(), [this] { Edit::EditCommand::pasteObject(*edit); }});
        } else {
            Edit::EditCommand::insertObjectEditMenu(*edit, entries);
            entries.push_back({});
            const auto& selected = scene.selection.objects;
            const bool below =
                std::any_of(selected.begin(), selected.end(), [](const auto& o) { return o && o->actsOnLayersBelow; });
            if (below && selected.size() >= 2) {
                entries.push_back(
                    {L"対象レイヤー範囲を調整", false, [this] { Edit::EditCommand::adjustTargetLayerRange(*edit); }});
                entries.push_back({});
            }
            Edit::EditCommand::insertObjectGroupMenu(*edit, entries);
        }
        menu.insertEntries(entries);
        menu.insertSeparator();
    }
    createOptionMenu(menu);
    // The chosen command runs after the menu has closed and may rebuild this panel.
    menu.show();
}

void ObjectListComponent::recreateClient()
{
    System::Singleton<ObjectListComponent>::recreateInstance();
}

}  // namespace Component
