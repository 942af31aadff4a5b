#include "panels/settings/SettingText.h"

#include "core/TranslateService.h"

namespace Component {

std::wstring effectText(const std::wstring& text)
{
    if (!Translate::translationActive) return text;
    const Translate::TranslateService* t = Translate::translateService();
    return t ? t->translateText(Translate::Table::Effect, text) : text;
}

std::wstring menuText(const std::wstring& text)
{
    if (!Translate::translationActive) return text;
    const Translate::TranslateService* t = Translate::translateService();
    return t ? t->translateMenu(text) : text;
}

}  // namespace Component
