#include "window/MenuEntryList.h"

#include "core/TranslateService.h"

namespace Window {

namespace {

std::wstring shown(const std::wstring& text)
{
    if (!Translate::translationActive) return text;
    const Translate::TranslateService* t = Translate::translateService();
    return t ? t->translateMenu(text) : text;
}

}  // namespace

MenuEntryList::Entry& MenuEntryList::insertItem(const std::wstring& text, std::function<void()> command)
{
    auto e = std::make_unique<Entry>();
    e->text = shown(text);
    e->command = std::move(command);
    entries.push_back(std::move(e));
    return *entries.back();
}

void MenuEntryList::insertSeparator()
{
    auto e = std::make_unique<Entry>();
    e->separator = true;
    entries.push_back(std::move(e));
}

MenuEntryList& MenuEntryList::insertSubMenu(const std::wstring& text)
{
    Entry& e = insertItem(text, {});
    e.submenu = std::make_unique<MenuEntryList>();
    return *e.submenu;
}

MenuEntryList::Entry* MenuEntryList::find(const std::wstring& text)
{
    for (auto& e : entries) {
        if (!e->separator && e->text == text) return e.get();
        if (e->submenu)
            if (Entry* inner = e->submenu->find(text)) return inner;
    }
    return nullptr;
}

void MenuEntryList::choose(const Entry& entry)
{
    if (entry.separator || entry.grayed || !entry.command) return;
    const std::function<void()> command = entry.command;
    command();
}

}  // namespace Window
