// The INI section forms of an effect (project, alias and default files) and
// the reading of legacy scene sections.
#include <algorithm>

#include "core/Log.h"
#include "core/StringConvert.h"
#include "effect/EffectBase.h"
#include "effect/EffectHooks.h"
#include "effect/EffectItem.h"

namespace Effect {

void EffectBase::saveIniSectionParameter(System::IniFile::Save& save) const
{
    save.writeValue("effect.name", std::wstring(name));
    if (disable) save.writeValue("effect.disable", std::string_view("1"));
    if (hide) save.writeValue("display.hide", std::string_view("1"));
    if (lock) save.writeValue("display.lock", std::string_view("1"));
    for (const EffectItem* item : items) {
        std::string text;
        try {
            text = item->toString();
        } catch (const std::exception& e) {
            throw ItemWriteError(name, item->name, e.what());
        }
        save.writeValue(System::String::wideToUtf8(item->name), text);
    }
}

void EffectBase::loadIniSectionParameter(const System::IniFile::SectionRef& section)
{
    disable = section.findValue("effect.disable").toInt(0) != 0;
    hide = section.findValue("display.hide").toInt(0) != 0;
    lock = section.findValue("display.lock").toInt(0) != 0;
    const auto& keys = section.keys();
    for (EffectItem* item : items) {
        const std::string key = System::String::wideToUtf8(item->name);
        const auto it = keys.find(key);
        if (it == keys.end()) continue;
        try {
            item->fromString(it->second.text);
        } catch (const std::exception& e) {
            System::Log::warnW("Effect::EffectBase::loadIniSectionParameter", L"effect parameter invalid. [%s](%s)\n%s",
                               std::wstring(name), item->name, System::String::fromAnsi(e.what()));
        }
    }
}

void EffectBase::loadKmoSectionParameter(const System::IniFile::SectionRef& section)
{
    disable = section.findValue("_disable").toInt(0) != 0;
    // The key table keeps no order: the line numbers give the file's order.
    std::vector<std::pair<const std::string*, const System::IniFile::VALUE*>> lines;
    for (const auto& [key, value] : section.keys()) lines.emplace_back(&key, &value);
    std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
        return a.second->line != b.second->line ? a.second->line < b.second->line : *a.first < *b.first;
    });
    for (const auto& [key, value] : lines) {
        if (*key == "_name") continue;
        try {
            const std::wstring wideKey = System::String::utf8ToWide(*key);
            EffectItem* item = nullptr;
            for (EffectItem* candidate : items) {
                if (candidate->name == wideKey) {
                    item = candidate;
                    break;
                }
            }
            if (!item) item = findKmoItem(wideKey);
            if (item) item->fromKmoString(value->text, wideKey, name, false);
        } catch (const std::exception&) {
            System::Log::warnW("Effect::EffectBase::loadKmoSectionParameter",
                               L"ini file effect parameter invalid. [%s](%s)", std::wstring(name),
                               System::String::utf8ToWide(*key));
        }
    }
}

EffectItem* EffectBase::findKmoItem(const std::wstring& key) const
{
    const System::IniFile* config = Hooks::effectConfig();
    if (!config) return nullptr;
    const auto section = config->getSection("OldScript." + System::String::wideToUtf8(name));
    const auto& keys = section.keys();
    const auto it = keys.find(System::String::wideToUtf8(key));
    if (it == keys.end()) return nullptr;
    const std::wstring itemName = System::String::utf8ToWide(it->second.text);
    for (EffectItem* item : items)
        if (item->name == itemName) return item;
    return nullptr;
}

}  // namespace Effect
