#pragma once
// The undo service: collects the records a change pushes into one step,
// keeps the steps in the current scene's history (newest first, at most
// "UndoMax"), and undoes and redoes them inside an edit scope.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Config.h"
#include "edit/UndoHistory.h"
#include "edit/UndoItem.h"

namespace Effect {
class EffectBase;
class EffectItem;
}  // namespace Effect

namespace Edit {
class EditService;
class Layer;
class Object;
}  // namespace Edit

namespace Undo {

class UndoService {
public:
    // Binds "Undo" to the main settings file when the settings service exists.
    UndoService();
    ~UndoService();
    UndoService(const UndoService&) = delete;
    UndoService& operator=(const UndoService&) = delete;

    // The service in its slot, else the one most recently constructed.
    static UndoService* instance();

    // Each builds one record with its before-state captured and appends it.
    void pushObjectUpdate(const std::shared_ptr<Edit::Object>& object);
    void pushObjectCreate(const std::shared_ptr<Edit::Object>& object);
    void pushObjectDelete(const std::shared_ptr<Edit::Object>& object);
    // The mid points, then every effect of the object.
    void pushObjectSection(const std::shared_ptr<Edit::Object>& object);
    void pushObjectGroup(const std::shared_ptr<Edit::Object>& object);
    void pushObjectEffect(const std::shared_ptr<Edit::Object>& object);
    void pushObjectFlag(const std::shared_ptr<Edit::Object>& object);
    void pushObjectLayerRange(const std::shared_ptr<Edit::Object>& object);
    void pushEffectUpdate(const std::shared_ptr<Effect::EffectBase>& effect);
    void pushLayerUpdate(const std::shared_ptr<Edit::Layer>& layer);
    // The colour window's two colours; nothing while no window is registered.
    void pushColorSettingUpdate();
    // The layer header's own records.
    void pushLayerMove(const std::shared_ptr<Edit::Layer>& layer);
    void pushLayerInsert(const std::shared_ptr<Edit::Layer>& layer);
    void pushLayerDelete(const std::shared_ptr<Edit::Layer>& layer);
    void push(std::unique_ptr<UndoItem> item) { pending.push_back(std::move(item)); }

    // A gesture records outside any scope: begin, push, change in scopes that
    // open no step, then commit.
    void beginRecording();
    // The records that changed something become one step of the current
    // history; an empty step changes nothing.
    void commitStep();
    void undo();
    void redo();
    // The undo and redo of a text editor: only a step that changed that item alone.
    void undoText(const Effect::EffectItem* item);
    void redoText(const Effect::EffectItem* item);
    static bool isEffectItemOnlyStep(const Edit::UndoStep& step, const Effect::EffectItem* item);

    // Where undo and redo open their scopes; the edit service in its slot
    // when not set.
    void setEditService(Edit::EditService* service) { editService_ = service; }

    System::Config::Section section{"Undo"};
    int32_t undoMax = 100;
    System::Config::Int undoMaxParam{section, "UndoMax", &undoMax, 100};

    Edit::UndoHistory* currentHistory = nullptr;
    std::vector<std::unique_ptr<UndoItem>> pending;
    bool modified = false;
    bool recording = false;

private:
    Edit::EditService& editService() const;
    template <class Target, class State>
    void pushRecord(const std::shared_ptr<Target>& target);

    Edit::EditService* editService_ = nullptr;
    std::unique_ptr<System::Config::SectionBinding> binding_;
};

}  // namespace Undo
