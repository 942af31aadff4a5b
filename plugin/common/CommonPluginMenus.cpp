#include "plugin/common/CommonPluginMenus.h"

#include <string>
#include <vector>

#include "core/StringConvert.h"
#include "plugin/common/CommonPluginService.h"

namespace Plugin {

namespace {

void insertEntries(Window::WindowMenu& fileMenu, const wchar_t* caption,
                   const std::vector<CommonPluginService::MenuEntry>& entries, void (CommonPluginService::*run)(size_t))
{
    if (entries.empty()) return;
    std::vector<std::wstring> names;
    names.reserve(entries.size());
    for (const auto& e : entries) names.push_back(e.name ? System::String::fromUtf16(e.name) : std::wstring());
    Window::BaseMenu submenu(fileMenu, caption);
    Window::MenuItemList* list = submenu.insertItemList(
        static_cast<int>(names.size()),
        [run](int i) {
            if (CommonPluginService* service = CommonPluginService::instance()) (service->*run)(static_cast<size_t>(i));
        },
        [names](Window::MenuEntries& out) {
            for (const std::wstring& name : names) out.add(name);
        });
    if (list) list->registerShortcut(fileMenu);
}

}  // namespace

void insertCommonPluginMenus(Window::WindowMenu& fileMenu, const CommonPluginService& service)
{
    insertEntries(fileMenu, L"インポート", service.importMenus, &CommonPluginService::importMenuCallback);
    insertEntries(fileMenu, L"エクスポート", service.exportMenus, &CommonPluginService::exportMenuCallback);
}

}  // namespace Plugin
