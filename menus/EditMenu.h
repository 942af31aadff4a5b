#pragma once
// "編集": cursor moves, the object commands, the frame image copies, mid
// points, groups, showing and hiding, the frame range, focus stepping, undo
// and redo, and the cache discard. Every command checks its own
// preconditions: a shortcut runs it without asking its enable rule.
#include <cstdint>

#include "menus/MenuBase.h"

namespace Edit {
class EditService;
class Scene;
}  // namespace Edit

namespace Menu {

class EditMenu : public MenuBase {
public:
    using MenuBase::MenuBase;
    void createMenu() override;

    // The commands whose work lies in this menu.
    static void moveToRangeStart(Edit::EditService& edit);
    static void moveToRangeEnd(Edit::EditService& edit);
    static void setRangeStart(Edit::EditService& edit);
    static void setRangeEnd(Edit::EditService& edit);
    static void clearRange(Edit::EditService& edit);
    // Tab: the next object under the cursor, in layer order, wrapping.
    static void focusObjectAtCursor(Edit::EditService& edit);
    static void focusNextObject(Edit::EditService& edit);
    static void focusPreviousObject(Edit::EditService& edit);
    // Every target takes the opposite of the first target's state.
    static void toggleTargetsShown(Edit::EditService& edit);
    static void discardCaches(Edit::EditService& edit);

    // The enable rules.
    static bool hasTargets(const Edit::Scene& scene);
    static bool canDeleteMidPoint(const Edit::Scene& scene);
    static bool canClearGroup(const Edit::Scene& scene);
    static bool canUndo(const Edit::Scene& scene);
    static bool canRedo(const Edit::Scene& scene);
};

}  // namespace Menu
