#include "effect/MenuDefineBase.h"

#include "core/SettingService.h"
#include "core/StringConvert.h"

namespace Menu {
namespace {

std::string makeKey(const char* menuSection, const std::wstring& name)
{
    return std::string(menuSection) + "." + System::String::wideToUtf8(name);
}

}  // namespace

MenuDefineBase::MenuDefineBase(const char* menuSection, const std::wstring& name, int32_t orderDefault,
                               const std::wstring& labelDefault, bool visible)
    : key_(makeKey(menuSection, name)),
      section_(key_.c_str()),
      labelParam_(section_, "label", &label, labelDefault),
      orderParam_(section_, "order", &order, orderDefault),
      hideParam_(section_, "hide", &hide, visible ? 0 : 1),
      binding_(section_, Setting::SettingService::mainSettingsFile())
{
}

std::wstring MenuDefineBase::getDisplayName() const
{
    return getName();
}

}  // namespace Menu
