#include "panels/lists/SceneListComponent.h"

#include <algorithm>

#include "core/FileName.h"
#include "core/GlobalTables.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Project.h"
#include "edit/Scene.h"
#include "effect/EffectService.h"
#include "media/resource/TextFormatList.h"
#include "panels/lists/ObjectListComponent.h"
#include "window/Menu.h"
#include "window/ToolTips.h"
#include "window/controls/ControlPaint.h"

namespace Component {

namespace {

const Window::PanelDefaults& defaults()
{
    static const Window::PanelDefaults d = Window::panelDefaults(Global::Panel::SceneList);
    return d;
}

int32_t itemHeight()
{
    return Global::listItemHeight > 0 ? Global::listItemHeight : 18;
}

std::wstring lowerExtension(const std::wstring& path)
{
    std::wstring e = System::FileName::getExtension(path);
    for (wchar_t& c : e)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return e;
}

bool acceptsFile(const std::wstring& path)
{
    const std::wstring ext = lowerExtension(path);
    if (ext == L"kmo") return true;
    if (ext == L"txt") return false;
    const Effect::EffectService* effects = Effect::EffectService::instance();
    return effects && effects->isInputFile(path);
}

void dismissDropTip()
{
    if (Window::ToolTips::shown() && Window::ToolTips::timeOut() == 0) Window::ToolTips::dismiss();
}

}  // namespace

// --- SceneButtonControl ------------------------------------------------------

SceneButtonControl::SceneButtonControl(SceneListComponent& owner_, Control::ListItemControl& list_,
                                       const std::shared_ptr<Edit::Scene>& scene_)
    : ButtonControl(list_.itemHost, 0, 0, 0, itemHeight() + 2), owner(owner_), scene(scene_)
{
    row = this;
    contextMenuFlag = true;
}

int SceneButtonControl::getOrder()
{
    return scene ? scene->displayOrder : 0;
}

void SceneButtonControl::setOrder(int order)
{
    if (scene) scene->displayOrder = order;
}

bool SceneButtonControl::canReorder()
{
    return scene && scene->id != 0;
}

void SceneButtonControl::leftDown(int, int)
{
    pressed = true;
    if (canReorder() && list) {
        // Drags then report the pointer in the list's own coordinates.
        service->beginDrag(list->controlRect.x - visibleRect.x, list->controlRect.y - visibleRect.y,
                           &Window::WindowMouseService::swapPanels);
    } else {
        service->beginDrag(0, 0, &Window::WindowMouseService::no);
    }
    paint();
}

void SceneButtonControl::mouseDrag(int, int dy)
{
    if (!pressed || !canReorder() || !list) return;
    const int i = list->indexOf(*this);
    if (i < 0) return;
    const int32_t diff = dy - (controlRect.y - list->controlRect.y);
    const int32_t h = controlRect.height;
    const int count = static_cast<int>(list->items.size());
    if (diff >= 0) {
        if (count > 1 && i < count - 1) {
            const int32_t hn = list->items[i + 1]->row->controlRect.height;
            if (diff > std::min(hn, (h + hn) / 2) + 4) swapItemOrder(*list->items[i + 1]);
        }
    } else if (i > 0) {
        const int32_t hp = list->items[i - 1]->row->controlRect.height;
        if (diff < std::min((h - hp) / 2, 0) - 4) swapItemOrder(*list->items[i - 1]);
    }
}

void SceneButtonControl::leftUp(int, int)
{
    pressed = false;
    paint();
    if (service->isDragStarted() || !scene || !owner.edit) return;
    // The switch rebuilds the list and with it this button.
    owner.edit->updateScene(scene->id);
}

void SceneButtonControl::pressCancel()
{
    pressed = false;
    paint();
}

void SceneButtonControl::hoverTip()
{
    if (scene) Window::ToolTips::showAtCursor(scene->getToolTipText(), -1);
}

void SceneButtonControl::contextMenu(int, int)
{
    Window::PopupMenu menu;
    if (owner.edit && scene) {
        Edit::EditCommand::MenuEntryList entries;
        Edit::EditCommand::insertSceneMenu(*owner.edit, *scene, entries);
        menu.insertEntries(entries);
        menu.insertSeparator();
    }
    owner.createOptionMenu(menu);
    menuOpen = true;
    paint();
    // The chosen command may rebuild the list: nothing of this button after show.
    menu.show([this] {
        if (!menuOpen) return;
        menuOpen = false;
        paint();
    });
}

int SceneButtonControl::bodyBrush() const
{
    if (owner.edit && scene && owner.edit->getCurrentScene() == scene) return Control::brushButtonBodySelect;
    if (menuOpen) return Control::brushButtonBodyPress;
    if (!enabled) return Control::brushButtonBodyDisable;
    if (pressed) return Control::brushButtonBodyPress;
    if (hovered) return Control::brushButtonBodyHover;
    return Control::brushButtonBody;
}

void SceneButtonControl::paint()
{
    if (Control::nothingVisible(*this) || controlRect.width <= 0 || controlRect.height <= 0) return;
    Control::PaintSection section(*this);
    const int32_t l = itemHeight();
    const float w = static_cast<float>(controlRect.width);
    fillRectangle(0, 0, w, static_cast<float>(l), *brushes->brush(bodyBrush()));
    if (const int film = interfaceImageIndex(150); film >= 0)
        drawBitmap(*images->image(film), 3, 3, static_cast<float>(l - 3), static_cast<float>(l - 3));
    if (scene) {
        if (const auto& layout = label.get(font.uiFormat(), scene->name)) {
            Resource::TextLayout::setTrimming(*layout, static_cast<float>(controlRect.width - l),
                                              font.uiFormat().getTrimmingSign().get());
            drawTextLayout(*layout, static_cast<float>(l), static_cast<float>((l - label.height) / 2),
                           *brushes->brush(enabled ? Control::brushText : Control::brushTextDisable));
        }
    }
    fillRectangle(0, static_cast<float>(l), w, static_cast<float>(controlRect.height),
                  *brushes->brush(Control::brushGrouping));
}

// --- SceneListComponent ------------------------------------------------------

SceneListComponent::SceneListComponent()
    : WindowClientRenderTarget(defaults().title, defaults().sectionName, defaults().layout, defaults().separateMode),
      edit(System::getInstance<Edit::EditService>()),
      host(this, 200),
      header(host, defaults().title),
      list(host, Control::titleHeaderHeight() + 2)
{
    contextMenuFlag = true;
    dropFlag = true;
    hidden = isHidden();
    if (events_.get()) events_.add(events_->currentSceneChanged, [this](int32_t&) { rebuildList(); });
    rebuildList();
}

SceneListComponent::~SceneListComponent()
{
    // The buttons go before the host their rows live in.
    list.clearItems();
}

void SceneListComponent::rebuildList()
{
    list.clearItems();
    if (edit) {
        for (const std::shared_ptr<Edit::Scene>& scene : edit->getProject().getSceneList())
            list.addItem(std::make_unique<SceneButtonControl>(*this, list, scene));
    }
    list.sortItems();
}

void SceneListComponent::paint()
{
    if (hidden) return;
    const Window::MouseRect& r = clientRect;
    if (r.width <= 0 || r.height <= 0) return;
    DrawSection s(*this, r.x, r.y, r.x + r.width, r.y + r.height);
    Control::paintHost(host);
}

void SceneListComponent::resize()
{
    host.updateLayout();
}

void SceneListComponent::setVisible(bool visible)
{
    hidden = !visible;
    WindowClient::setVisible(visible);
    rebuildList();
}

void SceneListComponent::contextMenu(int, int)
{
    Window::PopupMenu menu;
    if (edit) {
        Edit::EditService* e = edit;
        menu.insertItem(L"シーンを新規作成", [e] { e->createSceneLikeCurrent(); });
        menu.insertSeparator();
    }
    createOptionMenu(menu);
    menu.show();
}

bool SceneListComponent::dragOver(int, int, Window::DropData& data)
{
    // A drag of what is not a local file brings no path at all.
    if (data.files.empty() || !acceptsFile(data.files.front())) return false;
    Window::ToolTips::showAtCursor(L"シーンを作成", 0);
    return true;
}

bool SceneListComponent::drop(int, int, Window::DropData& data)
{
    dismissDropTip();
    if (data.files.empty() || !edit) return false;
    const std::wstring& path = data.files.front();
    if (lowerExtension(path) == L"kmo") return edit->loadSceneFromKmoFile(path);
    return edit->createSceneFromFile(path);
}

void SceneListComponent::dragLeave()
{
    dismissDropTip();
}

void SceneListComponent::recreateClient()
{
    System::Singleton<SceneListComponent>::recreateInstance();
}

}  // namespace Component
