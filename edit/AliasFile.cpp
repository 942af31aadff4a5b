#include "edit/AliasFile.h"

#include <algorithm>
#include <limits>

#include "core/Failure.h"
#include "core/FileName.h"
#include "edit/GroupNumbering.h"
#include "edit/Object.h"
#include "edit/ObjectCopyBuffer.h"
#include "edit/ProjectFile.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/EffectDefine.h"
#include "effect/EffectService.h"

namespace Edit::AliasFile {

namespace {

constexpr const char* objectPlace = "Edit::LayerObjectManager::loadObjectAliasFile";
constexpr const char* effectObjectPlace = "Edit::LayerObjectManager::loadObjectAliasFileEffect";
constexpr const char* listPlace = "Edit::LayerObjectManager::pushObjectAliasFileToObjectList";
// As in the project file: a higher layer only comes from a damaged file, and
// its empty slots would exhaust memory.
constexpr int32_t layerCountLimit = 1000000;
constexpr int64_t frameMaximum = std::numeric_limits<int32_t>::max();

// The first free place at or after start on the layer. Shortened to a gap
// that is too small, unless keepLength moves it behind the next object.
void findPlace(const LayerEntry& entry, int64_t& start, int64_t& end, bool keepLength)
{
    for (auto it = entry.lowerBoundByEnd(static_cast<int32_t>(std::clamp<int64_t>(start, 0, frameMaximum)));
         it != entry.objects.end(); ++it) {
        const Object& o = **it;
        if (o.layer != entry.index()) continue;
        if (start < o.start) {
            if (end < o.start) break;
            if (!keepLength) {
                end = o.start - 1;
                break;
            }
        }
        const int64_t shift = int64_t{o.end} + 1 - start;
        start += shift;
        end += shift;
    }
}

std::shared_ptr<Object> placeObject(Scene& scene, int32_t layer, int64_t start, int64_t end, const char* place)
{
    if (layer < 0 || layer >= layerCountLimit) throw System::makeMessageException(place, "invalid layer number.");
    if (end < start || start < 0 || end > frameMaximum)
        throw System::makeMessageException(place, "invalid frame number list.");
    return scene.createObject(layer, static_cast<int32_t>(start), static_cast<int32_t>(end));
}

}  // namespace

Form formOf(const std::wstring& path, const System::IniFile& file)
{
    if (System::FileName::toLowerAscii(System::FileName::getExtension(path)) == L"effect") return Form::effects;
    return file.hasSection("Object") ? Form::object : Form::objects;
}

std::shared_ptr<Object> loadObject(Scene& scene, const System::IniFile& file, int32_t layer, int32_t start, int32_t end,
                                   bool fit)
{
    if (!file.hasSection("Object")) throw System::makeMessageException(objectPlace, "no object section.");
    const auto section = file.getSection("Object");
    const auto pieces = section.findValue("frame").split(",");
    int64_t s = start;
    int64_t e = end;
    int32_t first = 0;
    if (pieces.size() >= 2) {
        first = ProjectFile::parseFrameNumber(pieces.front().text, objectPlace);
        const int32_t last = ProjectFile::parseFrameNumber(pieces.back().text, objectPlace);
        e = std::max(s + (int64_t{last} - first), s + 1);
    }
    if (layer < 0 || layer >= layerCountLimit) throw System::makeMessageException(objectPlace, "invalid layer number.");
    if (!fit) {
        if (layer < scene.layerCount() && e >= s &&
            scene.getLayer(layer).findNearestObject(static_cast<int32_t>(std::clamp<int64_t>(s, 0, frameMaximum)),
                                                    static_cast<int32_t>(std::clamp<int64_t>(e, 0, frameMaximum))))
            throw std::runtime_error("object overlap");
    } else {
        scene.ensureLayer(layer);
        findPlace(scene.getLayer(layer), s, e, pieces.size() > 2);
    }
    const std::shared_ptr<Object> object = placeObject(scene, layer, s, e, objectPlace);
    try {
        ProjectFile::loadFlags(*object, section);
        for (size_t i = 1; i + 1 < pieces.size(); ++i) {
            const int64_t frame = s + (int64_t{ProjectFile::parseFrameNumber(pieces[i].text, objectPlace)} - first);
            if (frame < 0 || frame > frameMaximum || !object->canAddSectionAt(static_cast<int32_t>(frame)))
                throw System::makeMessageException(objectPlace, "invalid frame number list.");
            object->addMidPoint(static_cast<int32_t>(frame));
        }
        ProjectFile::loadEffects(*object, file, "Object");
    } catch (const std::exception& error) {
        scene.takeOutObject(*object);
        throw std::runtime_error(error.what());
    }
    return object;
}

std::shared_ptr<Object> loadObjectFromEffects(Scene& scene, const System::IniFile& file, int32_t layer, int32_t start,
                                              int32_t end)
{
    if (layer < 0 || layer >= layerCountLimit)
        throw System::makeMessageException(effectObjectPlace, "invalid layer number.");
    scene.ensureLayer(layer);
    int64_t s = start;
    int64_t e = end;
    findPlace(scene.getLayer(layer), s, e, false);
    const std::shared_ptr<Object> object = placeObject(scene, layer, s, e, effectObjectPlace);
    try {
        loadEffects(*object, file, nullptr);
    } catch (const std::exception& error) {
        scene.takeOutObject(*object);
        throw std::runtime_error(error.what());
    }
    return object;
}

void pushObjectToList(const System::IniFile& file, const std::string& sectionName, GroupNumbering& numbering,
                      ObjectCopyBuffer& list)
{
    const auto section = file.getSection(sectionName);
    const int32_t layer = section.getValue("layer").toInt();
    if (layer < 0 || layer >= layerCountLimit) throw System::makeMessageException(listPlace, "invalid layer number.");
    const auto pieces = section.findValue("frame").split(",");
    if (pieces.size() < 2) throw System::makeMessageException(listPlace, "not enough frame number list.");
    const int32_t first = ProjectFile::parseFrameNumber(pieces.front().text, listPlace);
    const int32_t last = ProjectFile::parseFrameNumber(pieces.back().text, listPlace);
    if (last < first || first < 0) throw System::makeMessageException(listPlace, "invalid frame number list.");
    // Read straight into a detached object: the list holds it as the copy
    // (the group as a pointer only), so that no second copy is made.
    const auto object = std::make_shared<Object>(layer, first, last);
    ProjectFile::loadFlags(*object, section);
    for (size_t i = 1; i + 1 < pieces.size(); ++i) {
        const int32_t frame = ProjectFile::parseFrameNumber(pieces[i].text, listPlace);
        if (!object->canAddSectionAt(frame))
            throw System::makeMessageException(listPlace, "invalid frame number list.");
        object->addMidPoint(frame);
    }
    ProjectFile::loadEffects(*object, file, sectionName);
    if (const int32_t number = section.findValue("group").toInt(0)) object->group = numbering.groupOf(number);
    list.objects.push_back(object);
}

void loadObjectList(const System::IniFile& file, ObjectCopyBuffer& list)
{
    GroupNumbering numbering;
    for (int32_t n = 0; file.hasSection(std::to_string(n)); ++n)
        pushObjectToList(file, std::to_string(n), numbering, list);
    if (list.empty()) throw System::makeMessageException(listPlace, "no object section.");
}

void loadEffects(Object& object, const System::IniFile& file, const Effect::EffectBase* anchor)
{
    if (!file.hasSection("Effect.0"))
        throw System::makeMessageException("Edit::Object::loadEffectAliasFile", "no effect defined.");
    Effect::EffectService* service = object.effectService ? object.effectService : Effect::EffectService::instance();
    if (!service) throw System::makeMessageException("Edit::Object::loadEffectAliasFile", "not found effect.");
    for (int32_t k = 0; file.hasSection(ProjectFile::sectionName("Effect", k)); ++k) {
        const auto section = file.getSection(ProjectFile::sectionName("Effect", k));
        const std::wstring name = section.getValue("effect.name").toString();
        Effect::EffectDefine& define = service->findEffect(name.c_str());
        const int32_t position = EffectManager::setEffectByDefine(object, define);
        const std::shared_ptr<Effect::EffectBase> effect = object.effects[position];
        effect->loadIniSectionParameter(section);
        EffectManager::setSectionCount(*effect, object.midPointCount() + 1);
        if (anchor) object.moveEffectBehind(effect.get(), anchor);
        // The next effect of the file follows this one.
        anchor = effect.get();
    }
}

void saveObjects(const std::wstring& path, const std::vector<std::shared_ptr<Object>>& objects)
{
    System::IniFile::Save out(path);
    if (objects.size() == 1) {
        const Object& object = *objects.front();
        out.writeSection("Object");
        out.writeValue("frame", ProjectFile::formatFrameList(object));
        ProjectFile::writeFlags(out, object);
        ProjectFile::writeEffectSections(out, object, "Object");
    } else {
        GroupNumbering numbering;
        int32_t n = 0;
        for (const auto& object : objects) {
            const std::string name = std::to_string(n++);
            out.writeSection(name);
            out.writeValue("layer", std::to_string(object->layer));
            out.writeValue("frame", ProjectFile::formatFrameList(*object));
            ProjectFile::writeFlags(out, *object);
            if (object->group) out.writeValue("group", std::to_string(numbering.numberOf(object->group.get())));
            ProjectFile::writeEffectSections(out, *object, name);
        }
    }
    out.close();
}

void saveObjectEffects(const std::wstring& path, const Object& object)
{
    System::IniFile::Save out(path);
    out.writeSection("Object");
    ProjectFile::writeFlags(out, object);
    ProjectFile::writeEffectSections(out, object, "Object");
    out.close();
}

void saveEffect(const std::wstring& path, const Effect::EffectBase& effect)
{
    System::IniFile::Save out(path);
    out.writeSection(ProjectFile::sectionName("Effect", 0));
    effect.saveIniSectionParameter(out);
    out.close();
}

}  // namespace Edit::AliasFile
