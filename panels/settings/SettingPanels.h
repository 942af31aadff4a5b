#pragma once
// What the setting panels give the rest of the program at start-up: the
// editor constructors of the item table, and the one function through which
// a closing edit scope refreshes the setting panels.
namespace Edit {
class EditService;
class UpdateSection;
}  // namespace Edit

namespace Component {

void installItemEditors();
void removeItemEditors();
// The scope's flags applied to every setting panel that exists.
void refreshSettingPanels(Edit::UpdateSection& scope);
// Installs both on the edit service; remove takes them off again.
void installSettingPanels(Edit::EditService& edit);
void removeSettingPanels(Edit::EditService& edit);

}  // namespace Component
