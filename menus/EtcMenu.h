#pragma once
// "その他": what plug-ins and scripts are loaded, the data folders in the
// desktop's file manager, the web site and the version box.
#include <string>
#include <vector>

#include "menus/MenuBase.h"

namespace Menu {

class EtcMenu : public MenuBase {
public:
    using MenuBase::MenuBase;
    void createMenu() override;

    using Rows = std::vector<std::vector<std::wstring>>;
    // Information text and kind of every loaded plug-in that gives one.
    static Rows pluginRows();
    // The user's scripts of the script folder: information (else name) and kind.
    static Rows scriptRows();
    static void showPluginList();
    static void showScriptList();
    // The folder of a path variable ("%Log%") in the file manager.
    static void showFolder(const std::wstring& variable);
    static void showVersion();

    static const wchar_t* const versionText;
};

}  // namespace Menu
