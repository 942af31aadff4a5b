#include "edit/ProjectFile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <string_view>
#include <unordered_map>

#include "core/Failure.h"
#include "core/File.h"
#include "core/FileName.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/StringConvert.h"
#include "edit/EffectManager.h"
#include "edit/Group.h"
#include "edit/GroupNumbering.h"
#include "edit/Layer.h"
#include "edit/LayerEntry.h"
#include "edit/Object.h"
#include "edit/Project.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/EffectDefine.h"
#include "effect/EffectItem.h"
#include "effect/EffectService.h"
#include "platform/os/Files.h"
#include "platform/os/Heap.h"

namespace Edit::ProjectFile {

namespace {

constexpr const char* objectPlace = "Edit::LayerObjectManager::loadObjectIniFile";
// A control's "every layer below" reaches this many layers; a higher index
// only comes from a damaged file, and its empty slots would exhaust memory.
constexpr int32_t layerCountLimit = LayerObjectManager::layerLimit;
// Far more scenes than a project can hold, far from the ends of the range.
constexpr int32_t displayOrderLimit = 1000000000;
// The camera values the file holds, and their defaults.
constexpr std::array<size_t, 6> cameraSaved{0, 1, 2, 4, 5, 6};
constexpr std::array<float, 6> cameraDefaults{0.0f, 0.0f, -1024.0f, 0.0f, 0.0f, 0.0f};

std::string decimal(int32_t v)
{
    return std::to_string(v);
}

std::string sixDecimals(float v)
{
    return fmt::sprintf("%f", static_cast<double>(v));
}

// "%s.%d" into at most 63 characters, as the indexed sections are looked up.
std::string indexedName(const std::string& name, int32_t index)
{
    std::string s = name + "." + std::to_string(index);
    if (s.size() > 63) s.resize(63);
    return s;
}

// The standard string-to-integer reading of a frame number: leading blanks
// skipped, trailing characters ignored.
int32_t frameNumber(const std::string& text, const char* place = objectPlace)
{
    size_t i = 0;
    while (i < text.size() && std::strchr(" \t\n\v\f\r", text[i]) && text[i] != '\0') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        throw System::makeMessageException(place, "invalid stoi argument");
    int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > int64_t{INT32_MAX} + 1) throw System::makeMessageException(place, "stoi argument out of range");
    }
    if (negative) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) throw System::makeMessageException(place, "stoi argument out of range");
    return static_cast<int32_t>(v);
}

std::wstring toWide(const std::string& text)
{
    return System::String::utf8ToWide(text);
}

// A value read from the file that the model cannot take; placed like every
// conversion error of the file.
void requireRange(const System::IniFile::VALUE& value, int32_t read, int64_t low, int64_t high, const char* place,
                  const char* message)
{
    if (read < low || read > high)
        throw System::makeNoteException(place, message, System::String::toAnsi(value.getPlaceText()));
}

}  // namespace

std::string formatCamera(const std::array<float, 14>& values)
{
    bool atDefaults = true;
    for (size_t i = 0; i < cameraSaved.size(); ++i)
        atDefaults = atDefaults && values[cameraSaved[i]] == cameraDefaults[i];
    if (atDefaults) return {};
    std::string text;
    for (size_t i = 0; i < cameraSaved.size(); ++i) {
        if (i) text += ',';
        text += sixDecimals(values[cameraSaved[i]]);
    }
    return text;
}

void parseCamera(std::array<float, 14>& values, const std::string& text)
{
    if (text.empty()) return;
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t p = text.find(',', start);
        pieces.push_back(text.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    if (pieces.size() != cameraSaved.size()) return;
    for (size_t i = 0; i < pieces.size(); ++i) {
        float v = 0.0f;
        if (!System::IniFile::parseFloat(pieces[i], v)) return;
        values[cameraSaved[i]] = v;
    }
}

void saveScene(System::IniFile::Save& out, const Scene& scene, int32_t sectionNumber)
{
    out.writeSection(indexedName("scene", sectionNumber));
    out.writeValue("scene", decimal(scene.id));
    if (!scene.name.empty()) out.writeValue("name", scene.name);
    out.writeValue("video.width", decimal(scene.width));
    out.writeValue("video.height", decimal(scene.height));
    out.writeValue("video.rate", decimal(scene.videoRate));
    out.writeValue("video.scale", decimal(scene.videoScale));
    out.writeValue("audio.rate", decimal(scene.audioRate));
    out.writeValue("cursor.frame", decimal(scene.cursorFrame));
    out.writeValue("display.frame", decimal(scene.displayFrame));
    out.writeValue("display.layer", decimal(scene.displayLayer));
    out.writeValue("display.zoom", decimal(scene.zoom.get()));
    out.writeValue("display.order", decimal(scene.displayOrder));
    out.writeValue("display.camera", formatCamera(scene.cameraView.values));
    out.writeValue("display.grid.x", formatIntList(scene.gridX));
    out.writeValue("display.grid.y", formatIntList(scene.gridY));
    out.writeValue("display.grid.width", decimal(scene.gridWidth));
    out.writeValue("display.grid.height", decimal(scene.gridHeight));
    out.writeValue("display.grid.step", sixDecimals(scene.gridStep));
    out.writeValue("display.grid.range", sixDecimals(scene.gridRange));
    out.writeValue("display.tempo.bpm", sixDecimals(scene.tempoBeatPerMinute));
    out.writeValue("display.tempo.beat", decimal(scene.tempoBeatTime));
    out.writeValue("display.tempo.offset", sixDecimals(scene.tempoOffset));
}

void loadScene(Scene& scene, const System::IniFile::SectionRef& section)
{
    const auto value = [&](const char* key) -> const System::IniFile::VALUE& { return section.findValue(key); };
    scene.name = value("name").toString(L"");
    if (scene.name.empty()) scene.name = Scene::getDefaultName(scene.id);
    constexpr const char* place = "Edit::Scene::loadIniSection";
    // Sizes and rates divide and multiply everywhere a frame is made.
    scene.width = section.getValue("video.width").toInt();
    requireRange(section.getValue("video.width"), scene.width, 1, INT32_MAX, place, "invalid video size.");
    scene.height = section.getValue("video.height").toInt();
    requireRange(section.getValue("video.height"), scene.height, 1, INT32_MAX, place, "invalid video size.");
    scene.videoRate = section.getValue("video.rate").toInt();
    requireRange(section.getValue("video.rate"), scene.videoRate, 1, INT32_MAX, place, "invalid video rate.");
    scene.videoScale = section.getValue("video.scale").toInt();
    requireRange(section.getValue("video.scale"), scene.videoScale, 1, INT32_MAX, place, "invalid video rate.");
    scene.audioRate = value("audio.rate").toInt(48000);
    requireRange(value("audio.rate"), scene.audioRate, 1, INT32_MAX, place, "invalid audio rate.");
    scene.cursorFrame = value("cursor.frame").toInt(0);
    scene.displayFrame = value("display.frame").toInt(0);
    scene.displayLayer = value("display.layer").toInt(0);
    scene.zoom.set(value("display.zoom").toInt(scene.zoom.get()));
    scene.displayOrder = value("display.order").toInt(scene.id);
    // New and duplicated scenes count on from the highest order.
    requireRange(value("display.order"), scene.displayOrder, -displayOrderLimit, displayOrderLimit, place,
                 "invalid display order.");
    parseCamera(scene.cameraView.values, value("display.camera").text);
    // An empty list keeps what the new scene took from the settings.
    if (!value("display.grid.x").empty()) scene.gridX = parseIntList(toWide(value("display.grid.x").text));
    if (!value("display.grid.y").empty()) scene.gridY = parseIntList(toWide(value("display.grid.y").text));
    scene.gridWidth = value("display.grid.width").toInt(scene.gridWidth);
    scene.gridHeight = value("display.grid.height").toInt(scene.gridHeight);
    scene.gridStep = value("display.grid.step").toFloat(scene.gridStep);
    scene.gridRange = value("display.grid.range").toFloat(scene.gridRange);
    scene.tempoBeatPerMinute = value("display.tempo.bpm").toFloat(scene.tempoBeatPerMinute);
    scene.tempoBeatTime = value("display.tempo.beat").toInt(scene.tempoBeatTime);
    scene.tempoOffset = value("display.tempo.offset").toFloat(scene.tempoOffset);
}

void saveLayer(System::IniFile::Save& out, const Layer& layer, int32_t sceneId, int32_t index, int32_t sectionNumber)
{
    out.writeSection(indexedName("layer", sectionNumber));
    out.writeValue("layer", decimal(index));
    if (sceneId != 0) out.writeValue("scene", decimal(sceneId));
    if (!layer.name.empty()) out.writeValue("name", layer.name);
    if (layer.lock) out.writeValue("lock", std::string_view("1"));
    if (layer.hide) out.writeValue("hide", std::string_view("1"));
}

void loadLayer(Layer& layer, const System::IniFile::SectionRef& section)
{
    layer.name = section.findValue("name").toString(L"");
    layer.lock = section.findValue("lock").toInt(0) != 0;
    layer.hide = section.findValue("hide").toInt(0) != 0;
}

std::string formatFrameList(const Object& object)
{
    std::string frames = decimal(object.start);
    for (int32_t m : object.midPoints) frames += "," + decimal(object.start + m);
    frames += "," + decimal(object.end);
    return frames;
}

void writeFlags(System::IniFile::Save& out, const Object& object)
{
    if (!object.camera) out.writeValue("camera", std::string_view("0"));
    if (object.clipping) out.writeValue("clipping", std::string_view("1"));
}

void loadFlags(Object& object, const System::IniFile::SectionRef& section)
{
    object.camera = section.findValue("camera").toInt(1) != 0;
    object.clipping = section.findValue("clipping").toInt(0) != 0;
}

int32_t parseFrameNumber(const std::string& text, const char* place)
{
    return frameNumber(text, place);
}

std::string sectionName(const std::string& name, int32_t index)
{
    return indexedName(name, index);
}

void writeEffectSections(System::IniFile::Save& out, const Object& object, const std::string& sectionName)
{
    int32_t k = 0;
    for (const auto& effect : object.effects) {
        out.writeSection(indexedName(sectionName, k++));
        effect->saveIniSectionParameter(out);
    }
}

void saveObject(System::IniFile::Save& out, int32_t sceneId, const std::string& sectionName, const Object& object,
                GroupNumbering& numbering, const Object* focusObject)
{
    out.writeSection(sectionName);
    out.writeValue("layer", decimal(object.layer));
    if (sceneId != 0) out.writeValue("scene", decimal(sceneId));
    if (&object == focusObject) out.writeValue("focus", std::string_view("1"));
    out.writeValue("frame", formatFrameList(object));
    writeFlags(out, object);
    if (object.group) out.writeValue("group", decimal(numbering.numberOf(object.group.get())));
    writeEffectSections(out, object, sectionName);
}

namespace {

// Which object, and which of its items, a failed write concerns.
std::wstring describeObject(const Scene& scene, const Object& object, const std::string& section,
                            const std::exception& e)
{
    std::wstring text =
        System::String::formatWide(L"section=%s scene=%d layer=%d frame=%d", System::String::utf8ToWide(section),
                                   scene.id, object.layer, object.start);
    if (const auto* item = dynamic_cast<const Effect::ItemWriteError*>(&e))
        text += System::String::formatWide(L" effect=[%s] item=[%s]", item->effect, item->item);
    return text + L"\n" + System::String::fromAnsi(e.what());
}

}  // namespace

static SaveResult write(System::IniFile::Save& out, const Project& project, SaveMode mode)
{
    SaveResult result;
    out.writeSection("project");
    out.writeValue("version", decimal(version));
    out.writeValue("file", project.path);
    out.writeValue("display.scene", decimal(project.currentSceneId));

    GroupNumbering numbering;
    int32_t sceneNumber = 0;
    int32_t layerNumber = 0;
    int32_t objectNumber = 0;
    for (const auto& scene : project.getSceneList()) {
        saveScene(out, *scene, sceneNumber++);
        for (int32_t i = 0; i <= scene->lastUsedLayer; ++i) {
            const LayerEntry& entry = scene->getLayer(i);
            const Layer& layer = *entry.layer;
            if (layer.hide || layer.lock || !layer.name.empty()) saveLayer(out, layer, scene->id, i, layerNumber++);
            for (const auto& object : entry.objects) {
                // An object on its way out of the layer is no longer part of it.
                if (object->layer != i) continue;
                const std::string section = decimal(objectNumber);
                const size_t mark = out.mark();
                try {
                    saveObject(out, scene->id, section, *object, numbering, scene->focusObject.get());
                } catch (const std::exception& e) {
                    const std::wstring what = describeObject(*scene, *object, section, e);
                    if (mode == SaveMode::Whole)
                        throw System::makeNoteException("Edit::Project::save", "failed to save object.",
                                                        System::String::toAnsi(what));
                    // The numbers stay without a gap: a gap would end the series on reading.
                    out.rewind(mark);
                    ++result.skippedObjects;
                    System::Log::warnW("Edit::Project::save", L"object skipped. %s", what);
                    continue;
                }
                ++objectNumber;
            }
        }
    }

    // The plug-in tables keep no order; the file does, by name.
    std::vector<const Project::PluginData::value_type*> plugins;
    for (const auto& entry : project.pluginData)
        if (!entry.second.empty()) plugins.push_back(&entry);
    std::sort(plugins.begin(), plugins.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    int32_t pluginNumber = 0;
    for (const auto* plugin : plugins) {
        out.writeSection(indexedName("plugin", pluginNumber++));
        out.writeValue("plugin.name", std::string_view(plugin->first));
        std::vector<const std::pair<const std::string, std::string>*> keys;
        for (const auto& kv : plugin->second)
            if (kv.first != "plugin.name") keys.push_back(&kv);
        std::sort(keys.begin(), keys.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
        for (const auto* kv : keys) out.writeValue(kv->first, std::string_view(kv->second));
    }
    return result;
}

SaveResult save(const Project& project, const std::wstring& path, SaveMode mode)
{
    System::IniFile::Save out(path);
    const SaveResult result = write(out, project, mode);
    out.close();
    return result;
}

std::string saveText(const Project& project, SaveMode mode)
{
    System::IniFile::Save out(L"");
    write(out, project, mode);
    return out.release();
}

void loadEffects(Object& object, const System::IniFile& file, const std::string& sectionName)
{
    for (int32_t k = 0;; ++k) {
        const std::string name = indexedName(sectionName, k);
        if (!file.hasSection(name)) {
            if (k == 0) throw System::makeMessageException("Edit::Object::loadEffectIniFile", "no effect defined.");
            return;
        }
        const auto section = file.getSection(name);
        const std::wstring effectName = section.getValue("effect.name").toString();
        if (!object.effectService)
            throw System::makeMessageException("Edit::Object::loadEffectIniFile", "not found effect.");
        Effect::EffectDefine& define = object.effectService->findEffect(effectName.c_str());
        const int32_t position = EffectManager::setEffectByDefine(object, define);
        Effect::EffectBase& effect = *object.effects[position];
        effect.loadIniSectionParameter(section);
        EffectManager::setSectionCount(effect, object.midPointCount() + 1);
    }
}

namespace {

// Fails the whole load: the per-object guard lets it through.
class LoadLimitError : public std::runtime_error {
public:
    explicit LoadLimitError(const std::exception& e) : std::runtime_error(e.what()) {}
};

class LoadBudget {
public:
    explicit LoadBudget(size_t fileBytes)
        : slotsLeft_(layerSlotAllowance + static_cast<int64_t>(fileBytes) / bytesPerLayerSlot),
          heapLimit_(heapPerFileByte * static_cast<int64_t>(fileBytes) + heapAllowance),
          heapStart_(Platform::Os::heapInUse())
    {
    }

    // Before slots up to this index are made in the scene.
    void layerSlots(const Scene& scene, int32_t index)
    {
        const int64_t needed = int64_t{index} + 1 - scene.layerCount();
        if (needed <= 0) return;
        if (needed > slotsLeft_)
            throw LoadLimitError(System::makeFormattedNoteException(
                "Edit::Project::load", "project file needs more memory than its size allows.", L"scene=%d layer=%d",
                scene.id, index));
        slotsLeft_ -= needed;
    }
    void heap()
    {
        if (Platform::Os::heapInUse() - heapStart_ > heapLimit_)
            throw LoadLimitError(System::makeMessageException("Edit::Project::load",
                                                              "project file needs more memory than its size allows."));
    }

private:
    int64_t slotsLeft_;
    int64_t heapLimit_;
    int64_t heapStart_;
};

}  // namespace

std::shared_ptr<Object> loadObject(Scene& scene, const System::IniFile& file,
                                   const System::IniFile::SectionRef& section, GroupNumbering& numbering)
{
    const int32_t layer = section.getValue("layer").toInt();
    if (layer >= layerCountLimit) throw System::makeMessageException(objectPlace, "invalid layer number.");
    const auto pieces = section.getValue("frame").split(",");
    if (pieces.size() < 2) throw System::makeMessageException(objectPlace, "not enough frame number list.");
    const int32_t start = frameNumber(pieces.front().text);
    const int32_t end = frameNumber(pieces.back().text);
    if (end < start) throw System::makeMessageException(objectPlace, "invalid frame number list.");
    // Spans and lengths are end - start + 1: frames stay where they cannot
    // overflow.
    if (start < 0 || end == INT32_MAX) throw System::makeMessageException(objectPlace, "frame number out of range.");

    // Refuses a negative layer: no slot can hold it.
    const std::shared_ptr<Object> object = scene.createObject(layer, start, end);
    try {
        loadFlags(*object, section);
        for (size_t i = 1; i + 1 < pieces.size(); ++i) {
            const int32_t frame = frameNumber(pieces[i].text);
            if (frame <= start || frame >= end || !object->canAddSectionAt(frame))
                throw System::makeMessageException(objectPlace, "invalid frame number list.");
            object->addMidPoint(frame);
        }
        if (const int32_t number = section.findValue("group").toInt(0)) {
            object->leaveGroup();
            object->joinGroup(numbering.groupOf(number));
        }
        loadEffects(*object, file, section.name());
        // What a file may stack up, the editor could not: such a stack would
        // not read back after the next save.
        EffectManager::checkStack(*object);
    } catch (...) {
        scene.takeOutObject(*object);
        throw;
    }
    return object;
}

namespace {

// Where each section of a file's text stands, so that the reader parses the
// head sections once and each object with its effect sections on its own:
// one INI table of a whole large project costs far more memory than the
// project it describes. Object sections are found by number in flat tables,
// so that finding one costs the same in a small and in a huge project.
class SectionIndex {
public:
    struct Range {
        size_t begin = 0;
        size_t end = 0;
        int32_t line = 0;   // of the header
        int32_t next = -1;  // the next section of the same name
    };

    explicit SectionIndex(std::string_view text) : text_(text)
    {
        std::vector<std::pair<std::string_view, int32_t>> names;
        size_t pos = 0;
        int32_t line = 0;
        while (pos < text.size()) {
            const size_t lineStart = pos;
            const size_t lf = text.find('\n', pos);
            std::string_view raw = text.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
            pos = lf == std::string_view::npos ? text.size() : lf + 1;
            ++line;
            while (!raw.empty() && (raw.back() == '\r' || raw.back() == '\n')) raw.remove_suffix(1);
            if (raw.size() >= 2 && raw.front() == '[' && raw.back() == ']') {
                if (!ranges_.empty()) ranges_.back().end = lineStart;
                ranges_.push_back({lineStart, text.size(), line, -1});
                names.emplace_back(raw.substr(1, raw.size() - 2), static_cast<int32_t>(ranges_.size() - 1));
            }
        }
        if (!names.empty()) {
            uint32_t object = 0, effect = 0;
            const Kind kind = classify(names.back().first, object, effect);
            if (kind != Kind::Head) {
                finalObject_ = static_cast<int64_t>(object);
                finalEffect_ = kind == Kind::Effect ? static_cast<int64_t>(effect) : -1;
                finalName_ = names.back().first;
            }
        }
        // A series ends at its first gap, so no number past the count of
        // sections can be reached.
        const size_t reachable = ranges_.size();
        for (const auto& [name, at] : names) {
            uint32_t object = 0, effect = 0;
            switch (classify(name, object, effect)) {
                case Kind::Object:
                    if (object < reachable) link(objectFirst_, objectLast_, object, at);
                    break;
                case Kind::Effect:
                    if (object < reachable && effect < reachable) effects_.push_back({object, effect, at});
                    break;
                case Kind::Head: {
                    auto [it, inserted] = head_.try_emplace(name, at, at);
                    if (!inserted) {
                        ranges_[static_cast<size_t>(it->second.second)].next = at;
                        it->second.second = at;
                    }
                    break;
                }
            }
        }
        const auto byNumber = [](const EffectRef& a, const EffectRef& b) {
            return a.object != b.object   ? a.object < b.object
                   : a.effect != b.effect ? a.effect < b.effect
                                          : a.range < b.range;
        };
        // Written files are in order already.
        if (!std::is_sorted(effects_.begin(), effects_.end(), byNumber))
            std::sort(effects_.begin(), effects_.end(), byNumber);
        effectStart_.assign(objectFirst_.size() + 1, 0);
        size_t e = 0;
        for (size_t m = 0; m <= objectFirst_.size(); ++m) {
            while (e < effects_.size() && effects_[e].object < m) ++e;
            effectStart_[m] = e;
        }
    }

    bool has(const std::string& name) const { return head_.count(name) != 0; }
    // The text ends in this object's section (effect -1) or one of its
    // effect sections: a cut at a line end falls there.
    bool endsInObject(size_t number, int64_t& effect, std::string& sectionName) const
    {
        if (finalObject_ != static_cast<int64_t>(number)) return false;
        effect = finalEffect_;
        sectionName = std::string(finalName_);
        return true;
    }
    bool hasObject(size_t number) const { return number < objectFirst_.size() && objectFirst_[number] >= 0; }

    // Every section of that name, in file order, into the table.
    void load(System::IniFile& file, const std::string& name, const std::wstring& path) const
    {
        const auto it = head_.find(name);
        if (it != head_.end()) loadChain(file, it->second.first, path);
    }
    // The object's section, then its effect sections up to the first gap.
    void loadObject(System::IniFile& file, size_t number, const std::wstring& path) const
    {
        loadChain(file, objectFirst_[number], path);
        uint32_t expected = 0;
        for (size_t e = effectStart_[number]; e < effects_.size() && effects_[e].object == number; ++e) {
            if (effects_[e].effect != expected) {
                if (effects_[e].effect + 1 != expected) return;  // a gap ends the series; else a repeat
            } else {
                ++expected;
            }
            loadRange(file, ranges_[static_cast<size_t>(effects_[e].range)], path);
        }
    }

private:
    enum class Kind { Head, Object, Effect };
    struct EffectRef {
        uint32_t object;
        uint32_t effect;
        int32_t range;
    };

    // A plain decimal as "%d" prints it, no sign, no leading zero.
    static bool number(std::string_view text, uint32_t& out)
    {
        if (text.empty() || text.size() > 9 || (text.size() > 1 && text[0] == '0')) return false;
        out = 0;
        for (char c : text) {
            if (c < '0' || c > '9') return false;
            out = out * 10 + static_cast<uint32_t>(c - '0');
        }
        return true;
    }
    static Kind classify(std::string_view name, uint32_t& object, uint32_t& effect)
    {
        const size_t dot = name.find('.');
        if (dot == std::string_view::npos) return number(name, object) ? Kind::Object : Kind::Head;
        if (number(name.substr(0, dot), object) && number(name.substr(dot + 1), effect)) return Kind::Effect;
        return Kind::Head;
    }
    void link(std::vector<int32_t>& first, std::vector<int32_t>& last, uint32_t number, int32_t at)
    {
        if (number >= first.size()) {
            first.resize(number + 1, -1);
            last.resize(number + 1, -1);
        }
        if (first[number] < 0)
            first[number] = at;
        else
            ranges_[static_cast<size_t>(last[number])].next = at;
        last[number] = at;
    }
    void loadChain(System::IniFile& file, int32_t at, const std::wstring& path) const
    {
        for (; at >= 0; at = ranges_[static_cast<size_t>(at)].next)
            loadRange(file, ranges_[static_cast<size_t>(at)], path);
    }
    void loadRange(System::IniFile& file, const Range& range, const std::wstring& path) const
    {
        file.loadFilePart(text_.substr(range.begin, range.end - range.begin), path, range.line);
    }

    std::string_view text_;
    std::vector<Range> ranges_;
    std::unordered_map<std::string_view, std::pair<int32_t, int32_t>> head_;
    std::vector<int32_t> objectFirst_;
    std::vector<int32_t> objectLast_;
    std::vector<EffectRef> effects_;
    std::vector<size_t> effectStart_;
    int64_t finalObject_ = -1;
    int64_t finalEffect_ = -1;
    std::string_view finalName_;
};

// Whether the object that the text ends in stands cut at a line end: every
// object is written with its effect sections, every effect section with its
// name first and then a key for each item in item order, so a cut leaves the
// first items' keys without the rest. A section with no item key at all may
// be written by hand, and failures of any other kind (a missing plug-in's
// effect) are the object's own.
bool cutAtLineEnd(const System::IniFile& file, int64_t finalEffect, const std::string& finalSection,
                  const Object* object)
{
    if (finalEffect < 0) return true;
    const auto section = file.getSection(finalSection);
    const auto& keys = section.keys();
    const auto name = keys.find("effect.name");
    if (name == keys.end()) return true;
    if (!object) return false;
    const Effect::EffectBase* read = nullptr;
    for (const auto& effect : object->effects)
        if (System::String::wideToUtf8(std::wstring(effect->name)) == name->second.text) read = effect.get();
    if (!read) return false;
    size_t present = 0;
    while (present < read->items.size() && keys.count(System::String::wideToUtf8(read->items[present]->name)))
        ++present;
    if (present == 0 || present == read->items.size()) return false;
    for (size_t i = present; i < read->items.size(); ++i)
        if (keys.count(System::String::wideToUtf8(read->items[i]->name))) return false;
    return true;
}

// Every section of a numbered series, up to its first gap.
void loadSeries(System::IniFile& file, const SectionIndex& index, const char* name, const std::wstring& path)
{
    for (int32_t n = 0;; ++n) {
        const std::string section = indexedName(name, n);
        if (!index.has(section)) return;
        index.load(file, section, path);
    }
}

// cutInLine: the text does not end with a line break, so the object it ends
// in lost what followed the cut.
LoadResult loadSections(Project& project, const SectionIndex& index, size_t bytes, const std::wstring& path,
                        bool cutInLine)
{
    const bool hasBytes = bytes != 0;
    LoadBudget budget(bytes);
    if (hasBytes && !index.has("project") && !index.has("scene.0"))
        throw System::makeMessageException("Edit::Project::load", "not a project file.");

    System::IniFile file;
    index.load(file, "project", path);
    loadSeries(file, index, "scene", path);
    loadSeries(file, index, "layer", path);
    loadSeries(file, index, "plugin", path);
    const auto head = file.getSection("project");
    project.path = System::FileName::expanded(head.findValue("file").toString(L""));
    project.currentSceneId = head.findValue("display.scene").toInt(0);

    for (int32_t n = 0;; ++n) {
        const std::string name = indexedName("scene", n);
        if (!file.hasSection(name)) break;
        const auto section = file.getSection(name);
        const int32_t id = section.getValue("scene").toInt();
        requireRange(section.getValue("scene"), id, 0, INT32_MAX, "Edit::Project::load", "invalid scene number.");
        const auto scene = project.getScene(id);
        loadScene(*scene, section);
    }
    budget.heap();

    for (int32_t k = 0;; ++k) {
        const std::string name = indexedName("layer", k);
        if (!file.hasSection(name)) break;
        const auto section = file.getSection(name);
        const int32_t sceneId = section.findValue("scene").toInt(0);
        const int32_t index = section.getValue("layer").toInt();
        if (index < 0 || index >= layerCountLimit || sceneId < 0) {
            System::Log::warn("Edit::Project::load", "invalid layer number. section=%s scene=%d layer=%d", name,
                              sceneId, index);
            continue;
        }
        Layer settings(index);
        loadLayer(settings, section);
        // Default settings are no settings: no slot is made for them.
        if (settings.name.empty() && !settings.lock && !settings.hide) continue;
        const auto scene = project.getScene(sceneId);
        budget.layerSlots(*scene, index);
        scene->ensureLayer(index);
        loadLayer(*scene->findLayer(index)->layer, section);
    }
    budget.heap();

    LoadResult result;
    GroupNumbering numbering;
    for (size_t m = 0; index.hasObject(m); ++m) {
        const std::string name = std::to_string(m);
        System::IniFile objectFile;
        index.loadObject(objectFile, m, path);
        const auto section = objectFile.getSection(name);
        if (m % 1024 == 1023) budget.heap();
        int64_t finalEffect = -1;
        std::string finalSection;
        const bool final = index.endsInObject(m, finalEffect, finalSection);
        try {
            const int32_t sceneId = section.findValue("scene").toInt(0);
            if (sceneId < 0) throw System::makeMessageException(objectPlace, "invalid scene number.");
            const auto scene = project.getScene(sceneId);
            const bool focus = section.findValue("focus").toInt(0) != 0;
            int32_t layer = -1;
            if (System::IniFile::parseInt(section.findValue("layer").text, 10, layer) && layer >= 0 &&
                layer < layerCountLimit)
                budget.layerSlots(*scene, layer);
            const auto object = loadObject(*scene, objectFile, section, numbering);
            if (focus) scene->focusObject = object;
            if (final && !cutInLine && cutAtLineEnd(objectFile, finalEffect, finalSection, object.get()))
                result.incomplete = true;
        } catch (const LoadLimitError&) {
            throw;
        } catch (const std::exception& e) {
            System::Log::warn("Edit::Project::load", "object skipped. section=%s\n%s", name, e.what());
            // What the cut took is told once, as the cut.
            if (final && (cutInLine || cutAtLineEnd(objectFile, finalEffect, finalSection, nullptr)))
                result.incomplete = true;
            else
                ++result.failedObjects;
        }
    }

    for (int32_t p = 0;; ++p) {
        const std::string name = indexedName("plugin", p);
        if (!file.hasSection(name)) break;
        const auto section = file.getSection(name);
        const std::string& plugin = section.findValue("plugin.name").text;
        if (plugin.empty()) continue;
        auto& table = project.pluginData[plugin];
        for (const auto& [key, value] : section.keys())
            if (key != "plugin.name") table[key] = value.text;
    }

    for (auto& [id, scene] : project.scenes) scene->updateLayers();
    budget.heap();
    return result;
}

}  // namespace

LoadResult load(Project& project, const std::wstring& path)
{
    // A file that cannot be read is a failed load, never an empty project.
    System::File file;
    file.open(System::FileName::expanded(path), 0);
    const int64_t size = file.size();
    if (size < 0 || size > int64_t{UINT32_MAX})
        throw System::makeMessageException("Edit::Project::load", "not a project file.");
    std::string text(static_cast<size_t>(size), '\0');
    if (!text.empty()) file.readBlock(text.data(), static_cast<uint32_t>(text.size()));
    file.close();
    return loadText(project, text, path);
}

LoadResult loadText(Project& project, const std::string& text, const std::wstring& path)
{
    // The reader stops at a NUL, as every INI text does.
    const std::string_view view(text.c_str());
    // The writer ends every line with CR LF: a file that does not end so was
    // cut, and what followed the cut is missing.
    const bool cutInLine = !text.empty() && text.back() != '\n';
    LoadResult result = loadSections(project, SectionIndex(view), text.size(), path, cutInLine);
    if (cutInLine) result.incomplete = true;
    if (result.incomplete) System::Log::warnW("Edit::Project::load", L"project file may be incomplete. file=%s", path);
    return result;
}

namespace {

bool sameFolderPrefix(const std::wstring& path, const std::wstring& folder)
{
    if (path.size() < folder.size()) return false;
    for (size_t i = 0; i < folder.size(); ++i) {
        wchar_t a = path[i] == L'\\' ? L'/' : path[i];
        wchar_t b = folder[i] == L'\\' ? L'/' : folder[i];
        if (a >= L'A' && a <= L'Z') a = a - L'A' + L'a';
        if (b >= L'A' && b <= L'Z') b = b - L'A' + L'a';
        if (a != b) return false;
    }
    return true;
}

}  // namespace

int32_t updateEffectItemFilePath(Project& project, const std::wstring& newPath, const AskFunction& ask)
{
    const std::wstring oldFolder = System::FileName::expanded(System::FileName::getFolder(project.path) + L"/");
    const std::wstring newFolder = System::FileName::expanded(System::FileName::getFolder(newPath) + L"/");
    bool asked = false;
    int32_t changed = 0;
    for (const auto& scene : project.getSceneList()) {
        for (int32_t i = 0; i <= scene->lastUsedLayer; ++i) {
            for (const auto& object : scene->getLayer(i).objects) {
                for (const auto& effect : object->effects) {
                    for (Effect::EffectItem* item : effect->items) {
                        const std::wstring* current = item->getFilePath();
                        if (!current || !sameFolderPrefix(*current, oldFolder)) continue;
                        if (Platform::Os::fileExists(System::FileName::toNative(System::FileName::expanded(*current))))
                            continue;
                        if (!asked) {
                            if (!ask(L"プロジェクトファイルのパスが変更されています。\n\n以前のプロジェクトパスの配下の"
                                     L"指"
                                     L"定ファイルが存在しない場合は\n現在のプロジェクトパスの配下に変更しますか？"))
                                return changed;
                            asked = true;
                        }
                        std::wstring updated = *current;
                        if (oldFolder == L"/") {
                            // The root folder stands at every separator: only the front is the folder.
                            updated.replace(0, 1, newFolder);
                        } else {
                            for (size_t at = updated.find(oldFolder); at != std::wstring::npos;
                                 at = updated.find(oldFolder, at + newFolder.size())) {
                                updated.replace(at, oldFolder.size(), newFolder);
                            }
                        }
                        if (updated == *current) continue;
                        System::Log::infoW("Edit::Project::updateEffectItemFilePath", L"update file path [%s] -> [%s]",
                                           *current, updated);
                        item->setFilePath(updated);
                        ++changed;
                    }
                }
            }
        }
    }
    return changed;
}

}  // namespace Edit::ProjectFile
