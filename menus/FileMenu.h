#pragma once
// "ファイル": the project commands, the recent and backed-up projects, one
// export item per output, the common plug-ins' import and export entries,
// and the two ways to quit.
#include "menus/MenuBase.h"

namespace Menu {

class FileMenu : public MenuBase {
public:
    using MenuBase::MenuBase;
    void createMenu() override;

    // The project commands, also run by their shortcuts.
    static void openProject();
    static void closeProject();
    // Posts WM_CLOSE to the main window, whose close asks about a modified project.
    static void quit();
};

}  // namespace Menu
