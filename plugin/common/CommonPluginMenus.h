#pragma once
// The File menu's submenus of the common plug-ins' entries: "インポート"
// and "エクスポート", each only when some plug-in registered one of its kind.
#include "window/WindowMenuManager.h"

namespace Plugin {

class CommonPluginService;

// Appends the submenus to the menu: one item per entry in registration
// order, showing the name as the plug-in gave it (untranslated), filled once
// for good with a shortcut entry each. An item runs its entry inside an edit
// section of the service that exists when it is chosen (none: nothing).
void insertCommonPluginMenus(Window::WindowMenu& fileMenu, const CommonPluginService& service);

}  // namespace Plugin
