#pragma once
// "設定": one item per settings dialog; each makes its dialog, titled with
// the item's text, runs it and lets it go.
#include "menus/MenuBase.h"

namespace Menu {

class SettingMenu : public MenuBase {
public:
    using MenuBase::MenuBase;
    void createMenu() override;
};

}  // namespace Menu
