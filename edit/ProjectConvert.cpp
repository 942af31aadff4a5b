#include "edit/ProjectConvert.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "core/Failure.h"
#include "core/File.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/StringConvert.h"
#include "edit/EditBox.h"
#include "edit/EffectManager.h"
#include "edit/GroupNumbering.h"
#include "edit/LayerEntry.h"
#include "edit/Object.h"
#include "edit/ProjectFile.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/EffectDefine.h"
#include "effect/EffectHooks.h"
#include "effect/EffectService.h"

namespace Edit {

namespace {

constexpr const char* objectPlace = "Edit::LayerObjectManager::loadObjectKmoFile";

// Sizes and rates divide and multiply everywhere a frame is made.
int32_t positive(const System::IniFile::SectionRef& section, const char* key, const char* message)
{
    const System::IniFile::VALUE& value = section.getValue(key);
    const int32_t v = value.toInt();
    if (v < 1)
        throw System::makeNoteException("Edit::Scene::loadKmoSection", message,
                                        System::String::toAnsi(value.getPlaceText()));
    return v;
}

// A 1-based number of the file as a 0-based index.
int64_t zeroBased(const System::IniFile::SectionRef& section, const char* key)
{
    return int64_t{section.getValue(key).toInt()} - 1;
}

bool isScriptEffectName(const std::wstring& name)
{
    return name == L"アニメーション効果" || name == L"カスタムオブジェクト" || name == L"カメラ効果";
}

// std::stoi's reading with its two failures named as the editor names them.
int32_t legacyInteger(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    size_t j = i;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const size_t digits = j;
    int64_t value = 0;
    bool overflow = false;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') {
        value = value * 10 + (text[j] - '0');
        if (value > int64_t{INT32_MAX} + 1) overflow = true, value = int64_t{INT32_MAX} + 1;
        ++j;
    }
    if (j == digits) throw std::invalid_argument("invalid stoi argument");
    if (text[i] == '-') value = -value;
    if (overflow || value > INT32_MAX || value < INT32_MIN) throw std::out_of_range("stoi argument out of range");
    return static_cast<int32_t>(value);
}

}  // namespace

void Scene::loadKmoSection(const System::IniFile::SectionRef& section, const std::wstring& sceneName)
{
    name = sceneName.empty() ? getDefaultName(id) : sceneName;
    width = positive(section, "width", "invalid video size.");
    height = positive(section, "height", "invalid video size.");
    videoRate = positive(section, "rate", "invalid video rate.");
    videoScale = positive(section, "scale", "invalid video rate.");
    audioRate = section.findValue("audio_rate").toInt(48000);
    if (audioRate < 1)
        throw System::makeNoteException("Edit::Scene::loadKmoSection", "invalid audio rate.",
                                        System::String::toAnsi(section.findValue("audio_rate").getPlaceText()));
}

std::shared_ptr<Object> LayerObjectManager::loadObjectKmoFile(Scene& scene, const System::IniFile& file,
                                                              const System::IniFile::SectionRef& section,
                                                              GroupNumbering& numbering, int32_t slotLimit)
{
    const int64_t layer = zeroBased(section, "layer");
    const int64_t start = zeroBased(section, "start");
    const int64_t end = zeroBased(section, "end");
    if (end < start) throw System::makeMessageException(objectPlace, "invalid frame number list.");
    // A layer below the first has no slot; one past the limit would make
    // empty slots enough to exhaust memory.
    if (layer < 0 || layer >= std::min(slotLimit, layerLimit))
        throw System::makeMessageException(objectPlace, "invalid layer number.");
    // Spans and lengths are end - start + 1: frames stay where they cannot overflow.
    if (start < 0 || end >= INT32_MAX) throw System::makeMessageException(objectPlace, "frame number out of range.");
    const std::shared_ptr<Object> object =
        scene.createObject(static_cast<int32_t>(layer), static_cast<int32_t>(start), static_cast<int32_t>(end));
    try {
        if (const int32_t number = section.findValue("group").toInt(0)) {
            object->leaveGroup();
            object->joinGroup(numbering.groupOf(number));
        }
        object->loadEffectKmoFile(file, section);
    } catch (...) {
        scene.takeOutObject(*object);
        throw;
    }
    return object;
}

void Object::loadEffectKmoFile(const System::IniFile& file, const System::IniFile::SectionRef& section)
{
    constexpr const char* place = "Edit::Object::loadEffectKmoFile";
    camera = section.findValue("camera").toInt(1) != 0;
    const int32_t overlay = section.findValue("overlay").toInt(0);
    for (int32_t k = 0;; ++k) {
        const std::string name = section.name() + "." + std::to_string(k);
        if (!file.hasSection(name)) {
            if (k == 0) throw System::makeMessageException(place, "no effect defined.");
            break;
        }
        const auto effectSection = file.getSection(name);
        const std::wstring effectName = ProjectConvert::getKmoEffectName(effectSection);
        if (!effectService) throw System::makeMessageException(place, "not found effect.");
        Effect::EffectDefine& define = effectService->findLegacyEffect(effectName.c_str());
        // A filter acting on the layers below as an object of its own has no
        // counterpart; a camera filter object has.
        const Effect::EffectBase& prototype = define.getPrototype();
        if (k == 0 && overlay == 0 && prototype.kind == Effect::EffectBase::kindFilter &&
            prototype.media != Effect::EffectBase::mediaCamera)
            throw System::makeMessageException(place, "filter object not support");
        const int32_t position = EffectManager::setEffectByDefine(*this, define);
        Effect::EffectBase& effect = *effects[position];
        effect.loadKmoSectionParameter(effectSection);
        EffectManager::setSectionCount(effect, midPointCount() + 1);
    }
    // Only a stack the editor could build saves and reads back as it is.
    EffectManager::checkStack(*this);
}

bool Object::join(Object& previous)
{
    if (previous.layer != layer || int64_t{previous.end} + 1 != start) return false;
    const ItemValueMap atThisEnd = captureKeyValues(*this, midPointCount() + 1, &previous);
    const ItemValueMap atPreviousEnd = previous.captureKeyValues(previous, previous.midPointCount() + 1, nullptr);
    previous.end = end;
    previous.addMidPoint(start, &atPreviousEnd);
    const int32_t last = previous.midPointCount() + 1;
    for (const auto& effect : previous.effects)
        for (Effect::EffectItem* item : effect->items)
            if (auto* number = dynamic_cast<Effect::EffectItemNumber*>(item)) {
                const auto it = atThisEnd.find(number);
                number->resetValue(last, it == atThisEnd.end() ? nullptr : &it->second);
            }
    return true;
}

namespace ProjectConvert {

void loadSceneFromKmo(Scene& scene, const std::wstring& path)
{
    constexpr const char* place = "Edit::ProjectConvert::loadSceneFromKmo";
    const std::wstring expanded = System::FileName::expanded(path);
    // A file that cannot be read fails here, not as a missing section.
    int64_t bytes = 0;
    {
        System::File probe;
        probe.open(expanded, 0);
        bytes = probe.size();
    }
    System::IniFile file;
    file.loadFile(expanded, false, true);
    if (!file.hasSection("kelmat")) throw System::makeMessageException(place, "kelmat section not found");
    scene.loadKmoSection(file.getSection("kelmat"), System::FileName::getBaseName(expanded));

    // As a project file may: layer slots in proportion to the file's size.
    const int64_t slots = ProjectFile::layerSlotAllowance + bytes / ProjectFile::bytesPerLayerSlot;
    const auto slotLimit = static_cast<int32_t>(std::min<int64_t>(slots, LayerObjectManager::layerLimit));
    GroupNumbering numbering;
    std::shared_ptr<Object> previous;
    bool failed = false;
    for (int32_t n = 0;; ++n) {
        const std::string name = std::to_string(n);
        if (!file.hasSection(name)) break;
        const auto section = file.getSection(name);
        try {
            const std::shared_ptr<Object> object =
                LayerObjectManager::loadObjectKmoFile(scene, file, section, numbering, slotLimit);
            const int32_t chain = section.findValue("chain").toInt(0);
            // A chained object with nothing before it to continue stays an
            // object of its own, as one that cannot join does.
            if (chain != 0 && previous && object->join(*previous)) {
                scene.takeOutObject(*object);
            } else {
                previous = object;
            }
        } catch (const std::exception& e) {
            failed = true;
            System::Log::warn(place, "object skipped. section=%s\n%s", name, e.what());
        }
    }
    scene.updateLayers();
    if (failed) postErrorBox(L"一部のオブジェクトの読み込みに失敗しました");
}

std::wstring getKmoEffectName(const System::IniFile::SectionRef& section)
{
    const std::wstring legacy = section.getValue("_name").toString();
    if (!isScriptEffectName(legacy)) return legacy;
    std::wstring name = section.findValue("name").toString(L"");
    if (!name.empty()) return name;
    const std::string& type = section.getValue("type").text;
    const System::IniFile* config = Effect::Hooks::effectConfig();
    const std::string table = "OldScript." + System::String::wideToUtf8(legacy);
    if (!config) System::IniFile().getSection(table).getValue(type);  // raises as a missing key does
    return config->getSection(table).getValue(type).toString();
}

std::string convertTrackValue(std::string_view text)
{
    std::vector<std::string> pieces;
    for (size_t at = 0;;) {
        const size_t comma = text.find(',', at);
        pieces.emplace_back(text.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
        if (comma == std::string_view::npos) break;
        at = comma + 1;
    }
    if (pieces.size() < 3) return std::string(text);

    const std::string& third = pieces[2];
    size_t i = 0;
    while (i < third.size() && (third[i] == ' ' || third[i] == '\t')) ++i;
    size_t j = i;
    while (j < third.size() && static_cast<unsigned char>(third[j]) >= 32 && third[j] != '@') ++j;
    size_t k = j;
    while (k > i && (third[k - 1] == ' ' || third[k - 1] == '\t')) --k;
    const int32_t mode = legacyInteger(third.substr(i, k - i));
    const int32_t low = mode & 15;

    const System::IniFile* config = Effect::Hooks::effectConfig();
    const auto table = config ? config->getSection("OldScript.trackmode") : System::IniFile().getSection("");
    const System::IniFile::VALUE& configured = table.findValue(std::to_string(low));
    std::string movement;
    if (table.keys().count(std::to_string(low)))
        movement = configured.text;
    else if (j < third.size() && third[j] == '@')
        movement = third.substr(j + 1);
    const int32_t single = table.findValue("SingleSection").toInt(-1);
    const int32_t flags = ((mode >> 6) & 1) + 2 * ((mode >> 5) & 1) + 4 * (low == single ? 1 : 0);

    std::string out = pieces[0] + "," + pieces[1] + "," + movement + "," + std::to_string(flags);
    if (pieces.size() >= 4) out += "|" + pieces[3];
    return out;
}

}  // namespace ProjectConvert
}  // namespace Edit
