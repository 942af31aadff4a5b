#pragma once
// The user-level edits of the current scene. Each command logs one INFO line
// under its qualified name, runs in one edit scope and is one undo step; a
// command without targets does nothing and logs nothing. None reports
// failure: what cannot be done is skipped.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "edit/SetEffectCommand.h"

namespace Effect {
class EffectBase;
class EffectItemNumber;
class EffectItemNumberGroup;
}  // namespace Effect

namespace Edit {

class EditService;
class Object;
class Scene;
class UpdateSection;

namespace EditCommand {

// The objects a command acts on: the scene's selection when it holds an
// object, else the focus object when it is on a layer, else none. A copy,
// so that commands may clear the selection while they walk it.
class TargetObjectList {
public:
    explicit TargetObjectList(const Scene& scene);

    bool empty() const { return objects_.empty(); }
    int32_t size() const { return static_cast<int32_t>(objects_.size()); }
    auto begin() const { return objects_.begin(); }
    auto end() const { return objects_.end(); }
    const std::shared_ptr<Object>& operator[](size_t i) const { return objects_[i]; }
    bool contains(const Object* object) const;
    const std::vector<std::shared_ptr<Object>>& list() const { return objects_; }

private:
    std::vector<std::shared_ptr<Object>> objects_;
};

// One entry of a context menu until menus exist.
struct MenuEntry {
    std::wstring label;
    bool greyed = false;
    std::function<void()> command;
};
using MenuEntryList = std::vector<MenuEntry>;

using ObjectInitializer = std::function<void(Object*, UpdateSection&)>;

// Objects.
void createObject(EditService& service, const std::wstring& name, int32_t layer, int32_t frame,
                  const ObjectInitializer& initializer = {});
void deleteObject(EditService& service);
void splitObject(EditService& service, int32_t frame);
bool canSeparateAudioObject(EditService& service);
void separateAudioObject(EditService& service);
void removeObjectLeftGap(EditService& service);

// Sections and lengths.
void createSection(EditService& service, const std::shared_ptr<Object>& object, int32_t frame);
void createSection(EditService& service, int32_t frame);
void deleteSection(EditService& service, const std::shared_ptr<Object>& object, int32_t index);
void deleteSection(EditService& service, int32_t frame);
void insertNullFrame(EditService& service, int32_t frame);
// Mid point k of n at the offset L * k / (n + 1), L the object's length;
// the scope names no object, so every listener refreshes.
void changeSectionSpaceEvenly(EditService& service, const std::shared_ptr<Object>& object);
void changeObjectLength(EditService& service);
void changeSectionLength(EditService& service, const std::shared_ptr<Object>& object, int32_t section);
void showMoveFrameDialog(EditService& service);
void moveNextSection(EditService& service);
void movePreviousSection(EditService& service);

// Groups, flags, movements and view switches.
// The header toggles of an effect block on the shown object.
void setEnableEffect(EditService& service, const std::shared_ptr<Object>& object,
                     const std::shared_ptr<Effect::EffectBase>& effect, bool enable);
// On a source also its output, the object's second effect.
void setLockEffect(EditService& service, const std::shared_ptr<Object>& object,
                   const std::shared_ptr<Effect::EffectBase>& effect, bool lock);
// Clipping and camera exclude each other: turning one on turns the other off.
void setEnableClippingObject(EditService& service, const std::shared_ptr<Object>& object, bool enable);
void setEnableCameraObject(EditService& service, const std::shared_ptr<Object>& object, bool enable);
void setGroup(EditService& service);
void clearGroup(EditService& service);
void setEnableObject(EditService& service, const std::vector<std::shared_ptr<Object>>& list, bool enable);
void toggleEnableObject(EditService& service, const std::shared_ptr<Object>& clicked, bool enable);
void setLockObject(EditService& service, const std::vector<std::shared_ptr<Object>>& list, bool lock);
void toggleLockObject(EditService& service, const std::shared_ptr<Object>& clicked, bool lock);
void setMovementSettings(EditService& service, const std::shared_ptr<Object>& object, Effect::EffectItemNumber& item,
                         const std::vector<double>& params);
// The movement value dialog of the setting panel's movement menu.
void showMovementValueDialog(EditService& service, const std::shared_ptr<Object>& object,
                             Effect::EffectItemNumber& item);
void toggleMovementGroup(EditService& service, const std::shared_ptr<Object>& object,
                         Effect::EffectItemNumberGroup& group, Effect::EffectItemNumber& item);
void setGridXY(EditService& service, bool enable);
void setCameraGrid(EditService& service, bool enable);
void setCameraFreeView(EditService& service, bool enable);
void setVisibleClippingObjectView(EditService& service, bool enable);
// The timeline's and the player's own switches: the value becomes 1 when it
// is 0 and 0 otherwise, with its log line; no scope, no undo. The owner
// repaints.
void setTempoGrid(int32_t& value);
void setWaveform(int32_t& value);
void setVisibleLevelMeter(int32_t& value);
void insertObjectEditMenu(EditService& service, MenuEntryList& menu);
void insertObjectGroupMenu(EditService& service, MenuEntryList& menu);
// The scene commands of the timeline's and the scene list's context menus;
// an entry without label and command is a separator.
void insertSceneMenu(EditService& service, const Scene& scene, MenuEntryList& menu);
void adjustTargetLayerRange(EditService& service);
// The enabling tests of the menus at the cursor.
bool canSplitObject(EditService& service);
bool canCreateSection(EditService& service);
bool canDeleteSection(EditService& service);

// Cut, copy and paste.
void cutObject(EditService& service, bool closeGaps);
void trimObject(EditService& service);
void copyObject(EditService& service);
void pasteObject(EditService& service, int32_t layer, int32_t frame);
void pasteObject(EditService& service);
void duplicateObject(EditService& service);

// Aliases.
void saveObjectAlias(EditService& service);
void saveObjectAliasFromEffects(EditService& service, const std::shared_ptr<Object>& object);
void saveEffectAlias(EditService& service, Effect::EffectBase& effect);
void loadObjectAlias(EditService& service, const std::wstring& path, int32_t layer, int32_t frame);
void loadEffectAlias(EditService& service, const std::shared_ptr<Object>& object, const std::wstring& path,
                     Effect::EffectBase* after, bool replace);

// The script reload: the registered scripts take their files' current texts,
// inside a scope so that no render reads a text while it changes.
void reloadScriptFiles(EditService& service);

// Makes the registry's create-object entries run createObject on this service.
void installCreateObjectCommand(EditService& service);
void removeCreateObjectCommand();
// The same for the registry's alias entries.
void installAliasCommands(EditService& service);
void removeAliasCommands();

}  // namespace EditCommand
}  // namespace Edit
