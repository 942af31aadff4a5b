#pragma once
// The object setting panel in the headless main window over the real edit
// and undo services, with small effects of its own: a source with an
// output, filters of check items and an audio-only filter.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemButton.h"
#include "effect/EffectItemCheck.h"
#include "effect/ItemControlTable.h"
#include "panels/settings/EffectItemBaseControl.h"
#include "panels/settings/EffectItemCheckControl.h"
#include "panels/settings/EffectSetting.h"
#include "panels/settings/SettingComponent.h"
#include "panels/settings/SettingHeader.h"
#include "panels/settings/SettingPanels.h"
#include "platform/ui/Menu.h"
#include "tests/window/DockFixture.h"
#include "tests/window/X11DockFixture.h"

namespace PanelTest {

// What the next popup menus offer: every entry by its path (submenu texts
// joined by '/') with whether it is enabled and checked; the entry of the
// path `choose` is chosen. Answers until it goes.
class MenuAnswer {
public:
    explicit MenuAnswer(std::wstring choose_ = {}) : choose(std::move(choose_))
    {
        Platform::Ui::Headless::setPopupMenuAnswer([this](Platform::Ui::Hmenu menu) {
            entries.clear();
            order.clear();
            ++shown;
            return walk(menu, L"");
        });
    }
    ~MenuAnswer() { Platform::Ui::Headless::setPopupMenuAnswer({}); }
    bool enabled(const std::wstring& path) const { return entries.count(path) && entries.at(path).enabled; }
    bool checked(const std::wstring& path) const { return entries.count(path) && entries.at(path).checked; }
    bool has(const std::wstring& path) const { return entries.count(path) != 0; }

    struct Entry {
        bool enabled, checked;
    };
    std::wstring choose;
    std::map<std::wstring, Entry> entries;
    // The top-level texts in order, "-" for a separator.
    std::vector<std::wstring> order;
    int shown = 0;

private:
    uint32_t walk(Platform::Ui::Hmenu menu, const std::wstring& prefix)
    {
        using namespace Platform::Ui;
        uint32_t chosen = 0;
        for (int i = 0; i < getMenuItemCount(menu); ++i) {
            const uint32_t state = getMenuState(menu, i, MfByPosition);
            if (state & MfSeparator) {
                if (prefix.empty()) order.push_back(L"-");
                continue;
            }
            const std::wstring text = getMenuString(menu, i, MfByPosition);
            const std::wstring path = prefix + text;
            if (prefix.empty()) order.push_back(text);
            entries[path] = {!(state & MfGrayed), (state & MfChecked) != 0};
            if (state & MfPopup) {
                if (const uint32_t inner = walk(getSubMenu(menu, i), path + L"/")) chosen = inner;
            } else if (path == choose) {
                chosen = getMenuItemId(menu, i);
            }
        }
        return chosen;
    }
};

class TestEffect : public Effect::EffectBase {
public:
    TestEffect(const wchar_t* name, uint8_t kind, uint8_t media = mediaVideo) : EffectBase(name, kind, media) {}
    std::shared_ptr<EffectBase> create() override { return std::make_shared<TestEffect>(name, kind, media); }
};

// A filter with two checks.
class CheckFilter : public TestEffect {
public:
    explicit CheckFilter(const wchar_t* name = L"チェック", const wchar_t* firstName = L"反転")
        : TestEffect(name, kindFilter), first(*this, firstName, false), second(*this, L"二番目", false)
    {
    }
    Effect::EffectItemCheck first;
    Effect::EffectItemCheck second;
};

// Two toggle buttons sharing one row, and a push button.
class ButtonFilter : public TestEffect {
public:
    ButtonFilter()
        : TestEffect(L"ボタン", kindFilter),
          left(*this, L"左", false),
          right(*this, L"右", false),
          push(*this, L"押す", [this] { ++pushes; })
    {
        left.rowStart = 0.0f;
        left.rowEnd = 0.5f;
        right.rowStart = 0.5f;
        right.rowEnd = 1.0f;
        push.rowStart = 0.0f;
        push.rowEnd = 1.0f;
    }
    Effect::EffectItemCheckButton left;
    Effect::EffectItemCheckButton right;
    Effect::EffectItemButton push;
    int pushes = 0;
};

// Rows of an editor class for the items of an item class, until the entry
// is set empty again.
template <class Item, class Editor>
void installEditor()
{
    Effect::setItemControlConstructor(
        typeid(Item),
        [](Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& item) {
            return std::static_pointer_cast<Component::EffectItemBaseControl>(
                std::make_shared<Editor>(host, effect, item, Component::EffectItemBaseControl::defaultRowHeight()));
        });
}

// Over the headless dock, or the real one under an X server.
template <class Base>
class PanelFixtureOf : public Base {
protected:
    using Base::drain;
    using Base::hwnd;

    // The panel fills a dock of the given size.
    void openPanel(int width = 400, int height = 600, const std::string& moreLayout = "")
    {
        this->open(width, height, "[Window.setting]\nleft=0\ntop=0\nright=1\nbottom=1\narea=4\nhide=0\n" + moreLayout);
        undo = &System::acquireInstance<Undo::UndoService>();
        edit = &System::acquireInstance<Edit::EditService>(System::getInstance<Event::EventService>(), undo);
        undo->setEditService(edit);
        Component::installSettingPanels(*edit);
        panel = &System::acquireInstance<Component::SettingComponent>();
        this->layout();
    }
    void TearDown() override
    {
        if (panel) System::releaseInstance<Component::SettingComponent>();
        panel = nullptr;
        if (edit) Component::removeSettingPanels(*edit);
        if (edit) System::releaseInstance<Edit::EditService>();
        if (undo) System::releaseInstance<Undo::UndoService>();
        edit = nullptr;
        undo = nullptr;
        Base::TearDown();
    }

    Edit::Scene& scene() { return *edit->getCurrentScene(); }

    // An object on a layer holding the effects, in order.
    std::shared_ptr<Edit::Object> object(int32_t layer, int32_t start, int32_t end,
                                         std::vector<std::shared_ptr<Effect::EffectBase>> effects)
    {
        std::shared_ptr<Edit::Object> o = scene().createObject(layer, start, end);
        for (auto& e : effects) o->effects.push_back(std::move(e));
        return o;
    }
    std::shared_ptr<Edit::Object> mediaObject(int32_t layer, std::shared_ptr<Effect::EffectBase> filterA = nullptr,
                                              std::shared_ptr<Effect::EffectBase> filterB = nullptr,
                                              const wchar_t* output = L"標準出力")
    {
        std::vector<std::shared_ptr<Effect::EffectBase>> list{
            std::make_shared<TestEffect>(L"図形", Effect::EffectBase::kindInput),
            std::make_shared<TestEffect>(output, Effect::EffectBase::kindOutput)};
        if (filterA) list.push_back(std::move(filterA));
        if (filterB) list.push_back(std::move(filterB));
        return object(layer, 0, 99, std::move(list));
    }
    void focus(const std::shared_ptr<Edit::Object>& o)
    {
        edit->setFocusObject(o);
        drain();
    }
    void clickAt(int x, int y)
    {
        Platform::Ui::Headless::pointerMove(hwnd(), x, y);
        drain();
        Platform::Ui::Headless::button(hwnd(), 1, true, x, y);
        drain();
        Platform::Ui::Headless::button(hwnd(), 1, false, x, y);
        drain();
    }
    // The middle of a control, in the window's client pixels.
    template <class C>
    void clickOn(const C& c, int dx = -1)
    {
        clickAt(c.controlRect.x + (dx >= 0 ? dx : c.controlRect.width / 2), c.controlRect.y + c.controlRect.height / 2);
    }
    uint32_t at(int x, int y) { return this->pixel(Window::renderWindowOf(*panel), x, y); }

    Undo::UndoService* undo = nullptr;
    Edit::EditService* edit = nullptr;
    Component::SettingComponent* panel = nullptr;
};

using PanelFixture = PanelFixtureOf<DockTest::DockFixture>;

// Editors of the objects a test adds; they go before the panel does.
class EditorFixture : public PanelFixture {
protected:
    void SetUp() override { openPanel(); }
    void TearDown() override
    {
        focus(nullptr);
        for (auto& o : objects) o->effects.clear();
        objects.clear();
        PanelFixture::TearDown();
    }
    // An object on the layer with the filter, kept for the tear-down.
    template <class Filter>
    std::shared_ptr<Filter> add(int32_t layer)
    {
        auto f = std::make_shared<Filter>();
        objects.push_back(mediaObject(layer, f));
        return f;
    }
    // Presses the middle of a control, moves right by dx a pixel at a time, releases.
    void dragRight(const Window::WindowControl& c, int dx)
    {
        const auto& r = c.controlRect;
        const int y = r.y + r.height / 2, x0 = r.x + r.width / 2;
        Platform::Ui::Headless::pointerMove(hwnd(), x0, y);
        Platform::Ui::Headless::button(hwnd(), 1, true, x0, y);
        drain();
        for (int i = 1; i <= dx; ++i) {
            Platform::Ui::Headless::pointerMove(hwnd(), x0 + i, y);
            drain();
        }
        Platform::Ui::Headless::button(hwnd(), 1, false, x0 + dx, y);
        drain();
    }
    size_t steps() { return scene().undoHistory.steps.size(); }

    std::vector<std::shared_ptr<Edit::Object>> objects;
};

}  // namespace PanelTest
