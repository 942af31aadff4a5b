// The commands on whole objects: create, delete, split, separate the sound,
// close the gap before; and what the other commands share.
#include <algorithm>
#include <exception>
#include <limits>

#include "core/Log.h"
#include "edit/EditCommand.h"
#include "edit/EditCommandParts.h"
#include "edit/EditService.h"
#include "edit/Group.h"
#include "edit/GroupNumbering.h"
#include "edit/Object.h"
#include "edit/ObjectCopyBuffer.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemNumber.h"
#include "effect/RegistryHooks.h"

namespace Edit::EditCommand {

namespace {

constexpr int64_t frameMaximum = std::numeric_limits<int32_t>::max();

template <class F>
void forEachNumber(Object& object, F&& f)
{
    for (const auto& effect : object.effects)
        for (Effect::EffectItem* item : effect->items)
            if (item->type == Effect::EffectItem::typeNumber) f(*static_cast<Effect::EffectItemNumber*>(item));
}

// The values at the cut stay; the mid points at and next to it go.
void cutPieces(const Scene& scene, const Object& object, Object& left, Object& right, int32_t frame)
{
    const int32_t m = object.midPointCount();
    const ItemValueMap leftValues = left.captureItemValues(scene, left, frame - 1, true);
    const ItemValueMap rightValues = right.captureItemValues(scene, right, frame, true);
    forEachNumber(left, [&](Effect::EffectItemNumber& number) {
        if (const auto it = leftValues.find(&number); it != leftValues.end()) number.resetValue(m + 1, &it->second);
    });
    forEachNumber(right, [&](Effect::EffectItemNumber& number) {
        if (const auto it = rightValues.find(&number); it != rightValues.end()) number.resetValue(0, &it->second);
    });
    for (int32_t j = m; j >= 1; --j) {
        const int64_t key = int64_t{object.start} + object.midPoints[j - 1];
        if (key + 1 >= frame) left.removeMidPoint(j);
        if (frame >= key) right.removeMidPoint(j);
    }
    left.end = frame - 1;
    right.start = frame;
    for (int32_t& mid : right.midPoints) mid += object.start - frame;
}

void notifySplit(UpdateSection& section, const std::shared_ptr<Object>& piece, const std::shared_ptr<Object>& from)
{
    if (piece->effects.empty() || piece->effects.front()->kind != Effect::EffectBase::kindInput) return;
    Effect::EffectBase::NotifyParam param;
    param.code = Effect::EffectBase::notifySplit;
    param.scope = &section;
    param.object = piece;
    param.effect = piece->effects.front();
    param.source = from;
    param.effect->command(param);
}

}  // namespace

TargetObjectList::TargetObjectList(const Scene& scene)
{
    if (!scene.selection.objects.empty())
        objects_ = scene.selection.objects;
    else if (scene.focusObject && scene.focusObject->layer != -1)
        objects_.push_back(scene.focusObject);
}

bool TargetObjectList::contains(const Object* object) const
{
    return std::any_of(objects_.begin(), objects_.end(),
                       [object](const std::shared_ptr<Object>& o) { return o.get() == object; });
}

namespace Parts {

void removeObject(Undo::UndoService* undo, Scene& scene, const std::shared_ptr<Object>& object)
{
    if (undo) undo->pushObjectDelete(object);
    scene.detachObject(*object);
}

void discardObject(Scene& scene, const std::shared_ptr<Object>& object)
{
    scene.detachObject(*object);
    object->leaveGroup();
}

void clearSelection(Scene& scene)
{
    if (!scene.selection.objects.empty()) scene.clearSelection();
}

SplitPieces split(UpdateSection& section, Undo::UndoService* undo, const std::shared_ptr<Object>& object, int32_t frame)
{
    Scene& scene = *section.scene;
    SplitPieces pieces;
    try {
        pieces.left = scene.createObject(object->layer, 0, 0);
        copyObjectInto(*object, *pieces.left);
        pieces.right = scene.createObject(object->layer, 0, 0);
        copyObjectInto(*object, *pieces.right);
        cutPieces(scene, *object, *pieces.left, *pieces.right, frame);
        notifySplit(section, pieces.left, object);
        notifySplit(section, pieces.right, object);
    } catch (const std::exception&) {
        if (pieces.left) discardObject(scene, pieces.left);
        if (pieces.right) discardObject(scene, pieces.right);
        return {};
    }
    if (undo) {
        undo->pushObjectCreate(pieces.left);
        undo->pushObjectCreate(pieces.right);
    }
    return pieces;
}

bool separable(const Object& object)
{
    if (object.effects.size() < 2) return false;
    Effect::EffectBase& source = *object.effects[0];
    return source.kind == Effect::EffectBase::kindInput && source.media == 3 && object.effects[1]->media == 3 &&
           source.hasAudio(0) != 0;
}

}  // namespace Parts

void createObject(EditService& service, const std::wstring& name, int32_t layer, int32_t frame,
                  const ObjectInitializer& initializer)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    if (!scene || layer < 0 || layer >= LayerObjectManager::layerLimit || frame < 0) return;
    System::Log::infoW("Edit::EditCommand::createObject", L"create object [%s] layer=%d frame=%d", name, layer, frame);
    UpdateSection section(service);
    section.updateLayers = true;
    section.refreshTimeSetting = true;
    section.notifyObjectChanged = true;
    section.openUndoStep();
    scene->ensureLayer(layer);

    int64_t start = frame;
    int64_t end = std::min(start + 800000 / std::max(scene->zoom.get(), 1), frameMaximum);
    const LayerEntry& entry = scene->getLayer(layer);
    for (auto it = entry.lowerBoundByEnd(frame); it != entry.objects.end(); ++it) {
        const Object& other = **it;
        if (other.start <= start) {
            if (other.end < start) continue;
            const int64_t shift = int64_t{other.end} + 1 - start;
            start += shift;
            end += shift;
            continue;
        }
        if (end >= other.start) end = other.start - 1;
        break;
    }
    if (end > frameMaximum) return;
    const std::shared_ptr<Object> object =
        scene->createObjectWithEffect(name, layer, static_cast<int32_t>(start), static_cast<int32_t>(end));
    if (initializer) initializer(object.get(), section);
    if (Undo::UndoService* undo = service.getUndoService()) undo->pushObjectCreate(object);
    if (scene->focusObject != object) {
        scene->focusObject = object;
        section.notifyFocusChanged = true;
    }
}

void deleteObject(EditService& service)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    if (!scene) return;
    const TargetObjectList targets(*scene);
    if (targets.empty()) return;
    System::Log::info("Edit::EditCommand::deleteObject", "delete object num=%d", targets.size());
    UpdateSection section(service);
    section.updateLayers = true;
    section.refreshTimeSetting = true;
    section.notifyObjectChanged = true;
    section.openUndoStep();
    for (const auto& object : targets) Parts::removeObject(service.getUndoService(), *scene, object);
    Parts::clearSelection(*scene);
}

void splitObject(EditService& service, int32_t frame)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    if (!scene) return;
    const TargetObjectList targets(*scene);
    if (targets.empty()) return;
    System::Log::info("Edit::EditCommand::splitObject", "split object num=%d frame=%d", targets.size(), frame);
    UpdateSection section(service);
    section.updateLayers = true;
    section.refreshTimeSetting = true;
    section.notifyObjectChanged = true;
    section.openUndoStep();
    Undo::UndoService* undo = service.getUndoService();
    GroupNumbering leftGroups, rightGroups;
    for (const auto& object : targets) {
        if (object->layer == -1 || !(object->start < frame && frame <= object->end)) continue;
        const Parts::SplitPieces pieces = Parts::split(section, undo, object, frame);
        if (!pieces) continue;
        if (object->group) {
            const auto joinSide = [&](GroupNumbering& side, const std::shared_ptr<Object>& piece) {
                if (undo) undo->pushObjectGroup(piece);
                piece->joinGroup(side.groupOf(side.numberOf(object->group.get())));
            };
            joinSide(leftGroups, pieces.left);
            joinSide(rightGroups, pieces.right);
        }
        Parts::removeObject(undo, *scene, object);
        if (scene->focusObject == object) {
            scene->focusObject = pieces.right;
            section.notifyFocusChanged = true;
        }
    }
    Parts::clearSelection(*scene);
}

bool canSeparateAudioObject(EditService& service)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    if (!scene) return false;
    const TargetObjectList targets(*scene);
    return targets.size() == 1 && Parts::separable(*targets[0]);
}

void separateAudioObject(EditService& service)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    if (!scene) return;
    const TargetObjectList targets(*scene);
    if (targets.size() != 1 || !Parts::separable(*targets[0])) return;
    const std::shared_ptr<Object> movie = targets[0];
    System::Log::info("Edit::EditCommand::separateAudioObject", "separate audio layer=%d", movie->layer);
    UpdateSection section(service);
    section.updateLayers = true;
    section.beginObjectEdit(movie);
    Undo::UndoService* undo = service.getUndoService();

    const int32_t tracks = std::max(movie->effects[0]->hasAudio(1), 1);
    int32_t layer = movie->layer;
    for (int32_t track = 0; track < tracks; ++track) {
        // Copies made on this pass are in the lists already, unsorted: the
        // search below looks at every object of a layer.
        const auto occupied = [&](int32_t l) {
            for (const auto& o : scene->getLayer(l).objects)
                if (o->layer == l && o->start <= movie->end && o->end >= movie->start) return true;
            return false;
        };
        while (occupied(layer)) ++layer;
        const std::shared_ptr<Object> copy = scene->createObject(layer, movie->start, movie->end);
        copyObjectInto(*movie, *copy);
        if (tracks > 1) {
            Effect::EffectBase::NotifyParam param;
            param.code = Effect::EffectBase::notifyTrackChanged;
            param.scope = &section;
            param.object = copy;
            param.effect = copy->effects.front();
            param.track = track;
            param.effect->command(param);
        }
        if (undo) {
            undo->pushObjectCreate(copy);
            undo->pushObjectEffect(copy);
        }
        copy->setEffectByName(L"音声再生");
        EffectManager::updateOutputEffect(*copy);
        ++layer;
    }
    if (undo) undo->pushObjectEffect(movie);
    movie->setEffectByName(L"標準描画");
    EffectManager::updateOutputEffect(*movie);
}

void removeObjectLeftGap(EditService& service)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    if (!scene) return;
    const TargetObjectList targets(*scene);
    if (targets.empty()) return;
    System::Log::info("Edit::EditCommand::removeObjectLeftGap", "remove left gap num=%d", targets.size());
    UpdateSection section(service);
    section.updateLayers = true;
    section.refreshTimeSetting = true;
    section.notifyObjectChanged = true;
    section.resetSettingSection = true;
    section.openUndoStep();
    std::vector<UpdateSection::RemovedRange> gaps;
    for (const auto& object : targets) {
        if (object->layer == -1) continue;
        const LayerEntry& entry = scene->getLayer(object->layer);
        const auto it = entry.lowerBoundByEnd(object->start);
        if (it == entry.objects.end() || it->get() != object.get()) continue;
        if (it == entry.objects.begin()) {
            if (object->start > 0) gaps.push_back({object->layer, 0, object->start - 1});
        } else if ((*(it - 1))->end + 1 < object->start) {
            gaps.push_back({object->layer, (*(it - 1))->end + 1, object->start - 1});
        }
    }
    Parts::clearSelection(*scene);
    section.closeGaps(std::move(gaps));
}

void installCreateObjectCommand(EditService& service)
{
    Effect::MenuCommands commands = Effect::RegistryHooks::menuCommands();
    commands.createObject = [&service](const std::wstring& name, int32_t layer, int32_t frame) {
        createObject(service, name, layer, frame);
    };
    Effect::RegistryHooks::setMenuCommands(std::move(commands));
}

void removeCreateObjectCommand()
{
    Effect::MenuCommands commands = Effect::RegistryHooks::menuCommands();
    commands.createObject = nullptr;
    Effect::RegistryHooks::setMenuCommands(std::move(commands));
}

}  // namespace Edit::EditCommand
