#include "plugin/common/CommonEditSection.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "core/Failure.h"
#include "core/File.h"
#include "core/FileName.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "core/StringConvert.h"
#include "edit/AliasFile.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/ProjectFile.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/EffectItem.h"
#include "plugin/GuardedCall.h"
#include "plugin/common/CommonPluginService.h"

namespace Plugin {

namespace {

using ObjectRef = std::shared_ptr<Edit::Object>;

// The state of the running callback (UI thread only).
struct Running {
    Edit::UpdateSection* scope = nullptr;
    Undo::UndoService* undo = nullptr;
    EDIT_SECTION_INFO* info = nullptr;
    // What already has its undo record in this callback.
    std::vector<const void*> touched;
    // The scene's objects by address, made at the first look-up.
    std::unordered_map<const void*, ObjectRef> objects;
    bool indexed = false;
    // Made in this callback: taking one away again leaves nothing to undo.
    std::vector<const void*> created;
    std::string result;
};

Running running;

Edit::Scene* scene()
{
    return running.scope ? running.scope->scene.get() : nullptr;
}

// A handle as the object it names, or null when it names no object of the
// scene that is still on a layer.
ObjectRef lookUp(OBJECT_HANDLE handle)
{
    Edit::Scene* s = scene();
    if (!handle || !s) return nullptr;
    if (!running.indexed) {
        for (const auto& entry : s->layers)
            for (const ObjectRef& object : entry->objects) running.objects.emplace(object.get(), object);
        running.indexed = true;
    }
    const auto it = running.objects.find(handle);
    if (it == running.objects.end() || it->second->layer == -1) return nullptr;
    return it->second;
}

// The object once more where it says it is: on its layer at its start.
ObjectRef findAgain(OBJECT_HANDLE handle)
{
    ObjectRef object = lookUp(handle);
    if (!object) return nullptr;
    const ObjectRef& there = scene()->getLayer(object->layer).getObjectAt(object->start);
    return there == object ? object : nullptr;
}

bool touch(const void* target)
{
    if (std::find(running.touched.begin(), running.touched.end(), target) != running.touched.end()) return false;
    running.touched.push_back(target);
    return true;
}

struct ItemHit {
    std::shared_ptr<Effect::EffectBase> effect;
    Effect::EffectItem* item = nullptr;
};

// The first item of that name in the first effect of that name that has one.
ItemHit findItem(const Edit::Object& object, const char16_t* effectName, const char16_t* itemName)
{
    if (!effectName || !itemName) return {};
    const std::wstring effect = System::String::fromUtf16(effectName);
    const std::wstring item = System::String::fromUtf16(itemName);
    for (const auto& e : object.effects) {
        if (!e || !e->name || effect != e->name) continue;
        for (Effect::EffectItem* i : e->items)
            if (i && i->name == item) return {e, i};
    }
    return {};
}

void fillInfo(EDIT_SECTION_INFO& info, const Edit::Scene& s)
{
    info.width = s.width;
    info.height = s.height;
    info.rate = s.videoRate;
    info.scale = s.videoScale;
    info.sample_rate = s.audioRate;
    info.frame = s.cursorFrame;
    info.layer = s.displayLayer;
    info.frame_max = s.lastFrame;
    info.layer_max = s.lastUsedLayer;
}

}  // namespace

void CommonEditSection::fillTable(EDIT_SECTION& table, EDIT_SECTION_INFO& info)
{
    table = {&info,
             create_object_from_alias,
             find_object,
             deprecated_get_object_frame_info,
             get_object_layer_frame,
             get_object_alias,
             get_object_item_value,
             set_object_item_value,
             move_object,
             delete_object,
             get_focus_object,
             set_focus_object};
}

bool CommonEditSection::scopeOpen()
{
    return running.scope != nullptr;
}

void CommonEditSection::run(CommonPluginService& service, const std::wstring& name,
                            void (*callback)(EDIT_SECTION* edit))
{
    constexpr const char* place = "Plugin::CommonPluginService::callEditSection";
    Edit::EditService* edit = Edit::EditService::instance();
    if (!edit) throw System::makeMessageException(place, "no edit service");
    if (running.scope) throw System::makeMessageException(place, "edit section already open");
    Edit::UpdateSection section(*edit);
    section.openUndoStep();
    struct Close {
        ~Close()
        {
            running.scope = nullptr;
            running.undo = nullptr;
            running.objects.clear();
            running.indexed = false;
        }
    } close;
    running.scope = &section;
    running.undo = edit->getUndoService();
    running.info = &service.editSectionInfo;
    running.touched.clear();
    running.created.clear();
    running.objects.clear();
    running.indexed = false;
    if (section.scene) fillInfo(service.editSectionInfo, *section.scene);
    EDIT_SECTION* table = &service.editSection;
    guardedCall([&] { callback(table); }, "callback", place, name);
}

OBJECT_HANDLE CommonEditSection::create_object_from_alias(const char* alias, int layer, int frame, int length)
{
    return callbackBoundary(
        [&]() -> OBJECT_HANDLE {
            Edit::Scene* s = scene();
            if (!s) return nullptr;
            running.scope->notifyObjectChanged = true;
            running.scope->refreshTimeSetting = true;
            try {
                System::IniFile file;
                file.loadMemory(alias ? alias : "");
                const int64_t zoom = std::max(s->zoom.get(), 1);
                const int64_t end = length > 0 ? int64_t{frame} + length - 1 : frame + 800000 / zoom;
                if (end > std::numeric_limits<int32_t>::max())
                    throw System::makeMessageException("Edit::LayerObjectManager::loadObjectAliasFile",
                                                       "invalid frame number list.");
                const ObjectRef object =
                    Edit::AliasFile::loadObject(*s, file, layer, frame, static_cast<int32_t>(end), false);
                if (running.undo) running.undo->pushObjectCreate(object);
                running.created.push_back(object.get());
                s->updateLayers();
                if (running.indexed) running.objects.emplace(object.get(), object);
                return object.get();
            } catch (const std::exception& e) {
                System::Log::warn("Plugin::CommonEditSection::create_object_from_alias",
                                  "load object alias failed (%s)", std::string(e.what()));
                return nullptr;
            }
        },
        static_cast<OBJECT_HANDLE>(nullptr));
}

OBJECT_HANDLE CommonEditSection::find_object(int layer, int frame)
{
    return callbackBoundary(
        [&]() -> OBJECT_HANDLE {
            Edit::Scene* s = scene();
            if (!s || layer < 0 || layer >= s->layerCount()) return nullptr;
            const Edit::LayerEntry& entry = s->getLayer(layer);
            for (auto it = entry.lowerBoundByEnd(frame); it != entry.objects.end(); ++it)
                if ((*it)->layer != -1) return it->get();
            return nullptr;
        },
        static_cast<OBJECT_HANDLE>(nullptr));
}

int64_t CommonEditSection::deprecated_get_object_frame_info(OBJECT_HANDLE handle)
{
    return callbackBoundary(
        [&]() -> int64_t {
            const ObjectRef object = lookUp(handle);
            if (!object) {
                System::Log::warn("Plugin::CommonEditSection::deprecated_get_object_frame_info",
                                  "invalid object handle");
                return -1;
            }
            return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(object->start)) |
                                        (static_cast<uint64_t>(static_cast<uint32_t>(object->end)) << 32));
        },
        int64_t{-1});
}

OBJECT_LAYER_FRAME CommonEditSection::get_object_layer_frame(OBJECT_HANDLE handle)
{
    return callbackBoundary(
        [&]() -> OBJECT_LAYER_FRAME {
            const ObjectRef object = lookUp(handle);
            if (!object) {
                System::Log::warn("Plugin::CommonEditSection::get_object_layer_frame", "invalid object handle");
                return {-1, -1, 0};
            }
            return {object->layer, object->start, object->end};
        },
        OBJECT_LAYER_FRAME{-1, -1, 0});
}

const char* CommonEditSection::get_object_alias(OBJECT_HANDLE handle)
{
    return callbackBoundary(
        [&]() -> const char* {
            const ObjectRef object = lookUp(handle);
            if (!object) return nullptr;
            try {
                System::IniFile::Save out(L"");
                out.writeSection("Object");
                out.writeValue("frame", Edit::ProjectFile::formatFrameList(*object));
                Edit::ProjectFile::writeFlags(out, *object);
                Edit::ProjectFile::writeEffectSections(out, *object, "Object");
                const std::string text = out.release();
                // Through a temporary file of its own, which goes when closed.
                System::File file;
                file.open(System::FileName::expanded(L"%AppData%\\alias.tmp"), 4);
                file.write(text);
                file.seek(0);
                running.result.assign(text.size(), '\0');
                file.readBlock(running.result.data(), static_cast<uint32_t>(text.size()));
                file.close();
                return running.result.c_str();
            } catch (const std::exception&) {
                return nullptr;
            }
        },
        static_cast<const char*>(nullptr));
}

const char* CommonEditSection::get_object_item_value(OBJECT_HANDLE handle, const char16_t* effect, const char16_t* item)
{
    return callbackBoundary(
        [&]() -> const char* {
            const ObjectRef object = lookUp(handle);
            if (!object) return nullptr;
            const ItemHit hit = findItem(*object, effect, item);
            if (!hit.item) return nullptr;
            running.result = hit.item->toString();
            return running.result.c_str();
        },
        static_cast<const char*>(nullptr));
}

bool CommonEditSection::set_object_item_value(OBJECT_HANDLE handle, const char16_t* effect, const char16_t* item,
                                              const char* value)
{
    return callbackBoundary(
        [&] {
            const ObjectRef object = lookUp(handle);
            if (!object) return false;
            const ItemHit hit = findItem(*object, effect, item);
            if (!hit.item) return false;
            Edit::UpdateSection& scope = *running.scope;
            scope.notifyObjectChanged = true;
            scope.refreshSettingPanel = true;
            scope.refreshTimeSetting = true;
            scope.refreshColorSetting = true;
            if (touch(hit.effect.get()) && running.undo) running.undo->pushEffectUpdate(hit.effect);
            try {
                hit.item->fromString(value ? value : "");
            } catch (const std::exception&) {
                // What the item makes of a text it cannot read is its own business.
            }
            return true;
        },
        false);
}

bool CommonEditSection::move_object(OBJECT_HANDLE handle, int layer, int frame)
{
    return callbackBoundary(
        [&] {
            Edit::Scene* s = scene();
            if (!s || layer < 0 || frame < 0 || layer >= Edit::LayerObjectManager::layerLimit) return false;
            const ObjectRef object = findAgain(handle);
            if (!object) return false;
            const int64_t newEnd = int64_t{object->end} - object->start + frame;
            if (newEnd > std::numeric_limits<int32_t>::max()) return false;
            if (layer < s->layerCount()) {
                const Edit::LayerEntry& entry = s->getLayer(layer);
                for (auto it = entry.lowerBoundByEnd(frame); it != entry.objects.end() && (*it)->start <= newEnd; ++it)
                    if (*it != object && (*it)->layer != -1) return false;
            }
            Edit::UpdateSection& scope = *running.scope;
            scope.notifyObjectChanged = true;
            scope.resetSettingSection = true;
            scope.refreshTimeSetting = true;
            if (touch(object.get()) && running.undo) running.undo->pushObjectUpdate(object);
            if (object->layer != layer) s->moveObjectToLayer(object, layer);
            object->start = frame;
            object->end = static_cast<int32_t>(newEnd);
            if (Edit::LayerEntry* entry = s->findLayer(layer)) {
                entry->needsSort = true;
                if (object->actsOnLayersBelow) entry->needsRangeRebuild = true;
            }
            s->updateLayers();
            return true;
        },
        false);
}

void CommonEditSection::delete_object(OBJECT_HANDLE handle)
{
    callbackBoundary([&] {
        Edit::Scene* s = scene();
        const ObjectRef object = findAgain(handle);
        if (!s || !object) return;
        Edit::UpdateSection& scope = *running.scope;
        scope.notifyObjectChanged = true;
        scope.refreshTimeSetting = true;
        scope.updateLayers = true;
        // The creation record already ends where it began (off the scene);
        // a deletion record would bring back what was never there.
        const bool createdHere =
            std::find(running.created.begin(), running.created.end(), object.get()) != running.created.end();
        if (running.undo && !createdHere) running.undo->pushObjectDelete(object);
        s->detachObject(*object);
        std::erase(s->selection.objects, object);
        s->updateLayers();
    });
}

OBJECT_HANDLE CommonEditSection::get_focus_object()
{
    return callbackBoundary(
        [&]() -> OBJECT_HANDLE {
            Edit::Scene* s = scene();
            return s && s->focusObject && s->focusObject->layer != -1 ? s->focusObject.get() : nullptr;
        },
        static_cast<OBJECT_HANDLE>(nullptr));
}

void CommonEditSection::set_focus_object(OBJECT_HANDLE handle)
{
    callbackBoundary([&] {
        Edit::Scene* s = scene();
        const ObjectRef object = findAgain(handle);
        if (!s || !object || s->focusObject == object) return;
        s->focusObject = object;
        running.scope->notifyFocusChanged = true;
    });
}

}  // namespace Plugin
