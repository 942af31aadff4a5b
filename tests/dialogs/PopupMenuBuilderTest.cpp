// Popup menus from menu definitions: nesting by label path, hidden entries,
// translated labels, the current entry's marks and the menus of one label.
#include "dialogs/PopupMenuBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ErrorDialog.h"
#include "core/IniFile.h"
#include "core/Singleton.h"
#include "core/TranslateService.h"
#include "effect/EffectBase.h"
#include "effect/EffectDefine.h"
#include "effect/EffectService.h"
#include "tests/dialogs/DialogFixture.h"

using namespace Platform::Ui;

namespace {

class FakeDefine final : public Menu::MenuDefineBase {
public:
    FakeDefine(const std::wstring& name, const std::wstring& label_, bool hidden = false)
        : MenuDefineBase("MenuTest", name, 0, label_, !hidden), name_(name)
    {
        label = label_;
        hide = hidden ? 1 : 0;
    }
    const std::wstring& getName() const override { return name_; }

private:
    std::wstring name_;
};

// "text", "[caption]" for a submenu followed by its entries, "]" at its end;
// "*" marks a checked entry.
std::wstring describe(Hmenu menu)
{
    std::wstring out;
    for (int i = 0; i < getMenuItemCount(menu); ++i) {
        const uint32_t state = getMenuState(menu, static_cast<uint32_t>(i), MfByPosition);
        if (!out.empty()) out += L' ';
        if (state & MfChecked) out += L'*';
        const Hmenu sub = getSubMenu(menu, i);
        out += sub ? L"[" + getMenuString(menu, static_cast<uint32_t>(i), MfByPosition) + L":" + describe(sub) + L"]"
                   : getMenuString(menu, static_cast<uint32_t>(i), MfByPosition);
    }
    return out;
}

std::wstring build(const std::vector<FakeDefine*>& defines, const std::wstring& current = L"")
{
    Window::PopupMenu menu;
    Menu::insertDefineMenu(
        menu, std::vector<Menu::MenuDefineBase*>(defines.begin(), defines.end()),
        [](Menu::MenuDefineBase*) { return std::function<void()>([] {}); },
        [&](const Menu::MenuDefineBase* d) { return d->getName() == current; });
    return describe(menu.menu);
}

}  // namespace

using PopupMenuBuilderTest = DialogFixture;

TEST_F(PopupMenuBuilderTest, LabelsNestInOrderAndHiddenPathsMakeNoSubmenu)
{
    FakeDefine top(L"top", L""), a(L"a", L"A"), ab(L"ab", L"A\\B"), last(L"last", L""), hidden(L"h", L"C", true),
        empty(L"e", L"D\\\\E"), trailing(L"t", L"F\\");
    EXPECT_EQ(build({&top, &a, &ab, &last}), L"top [A:a [B:ab]] last");
    // The submenu stands where the first visible entry of its path is.
    EXPECT_EQ(build({&ab, &a}), L"[A:[B:ab] a]");
    EXPECT_EQ(build({&hidden, &top}), L"top");
    EXPECT_EQ(build({&empty, &trailing}), L"[D:[:[E:e]]] [F:[:t]]");
}

TEST_F(PopupMenuBuilderTest, TheCurrentEntryAndItsDirectSubmenuAreMarked)
{
    FakeDefine a(L"a", L"A"), deep(L"deep", L"B\\C"), top(L"top", L"");
    EXPECT_EQ(build({&top, &a}, L"a"), L"top *[A:*a]");
    // Only the submenu standing directly in the menu takes the mark.
    EXPECT_EQ(build({&deep}, L"deep"), L"[B:[C:*deep]]");
    EXPECT_EQ(build({&top}, L"top"), L"*top");
}

TEST_F(PopupMenuBuilderTest, ALabelIsTranslatedWholeBeforeItIsSplit)
{
    System::IniFile mainSettings, language;
    Translate::TranslateOptions options;
    options.folder = dir.wpath();
    auto& service = System::acquireInstance<Translate::TranslateService>(mainSettings, options);
    language.loadMemory("[Effect]\nA=X\\Y\n");
    service.loadTable(Translate::Table::Effect, language.getSection("Effect"));
    Translate::translationActive = true;
    FakeDefine a(L"a", L"A"), b(L"b", L"X");
    const std::wstring shown = build({&a, &b});
    Translate::translationActive = false;
    System::releaseInstance<Translate::TranslateService>();
    EXPECT_EQ(shown, L"[X:[Y:a] b]");
}

TEST_F(PopupMenuBuilderTest, MenusOfOneLabelListOnlyThatLabelAndMarkTheEffect)
{
    Effect::EffectService service;
    auto filters = service.getEffectMenuList(3, 0, 0);
    ASSERT_GE(filters.size(), 4u);
    Effect::EffectDefine& blur = service.findEffect(L"ぼかし");
    for (auto* d : filters) d->label = L"その他";
    blur.label = L"加工";
    std::vector<std::wstring> sameLabel{blur.getDisplayName()};
    for (size_t i = 0; sameLabel.size() < 3 && i < filters.size(); ++i) {
        if (filters[i] == &blur || filters[i]->getMediaFlags() != blur.getMediaFlags()) continue;
        filters[i]->label = L"加工";
        sameLabel.push_back(filters[i]->getDisplayName());
    }
    auto object = std::shared_ptr<Edit::Object>();
    {
        Window::PopupMenu menu;
        Menu::insertFilterEffectMenu(menu, object, blur.getPrototype());
        const std::wstring shown = describe(menu.menu);
        EXPECT_EQ(getMenuItemCount(menu.menu), 3);
        for (const auto& name : sameLabel) EXPECT_NE(shown.find(name), std::wstring::npos) << name;
        EXPECT_NE(shown.find(L"*" + blur.getDisplayName()), std::wstring::npos);
    }
    {
        // Hidden, even as the current one: no entry carries the mark.
        blur.hide = 1;
        Window::PopupMenu menu;
        Menu::insertFilterEffectMenu(menu, object, blur.getPrototype());
        EXPECT_EQ(getMenuItemCount(menu.menu), 2);
        EXPECT_EQ(describe(menu.menu).find(L'*'), std::wstring::npos);
        blur.hide = 0;
    }
}

TEST_F(PopupMenuBuilderTest, AnEffectWithoutDefinitionGivesAnErrorAndAnEmptyMenu)
{
    Effect::EffectService service;
    std::vector<std::wstring> shown;
    System::ErrorDialog::setErrorHandler([&](const std::wstring& text) { shown.push_back(text); });
    struct Orphan : Effect::EffectBase {
        Orphan() : EffectBase(L"どこにもない効果", 3, 1) {}
        std::shared_ptr<EffectBase> create() override { return std::make_shared<Orphan>(); }
    } orphan;
    Window::PopupMenu menu;
    Menu::insertFilterEffectMenu(menu, {}, orphan);
    System::ErrorDialog::setErrorHandler({});
    EXPECT_EQ(getMenuItemCount(menu.menu), 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(L"not found effect."), std::wstring::npos);
}
