#include "edit/Scene.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cwchar>

#include "core/IniFile.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "core/TranslateService.h"
#include "edit/Group.h"
#include "edit/GroupNumbering.h"
#include "edit/Object.h"
#include "edit/UndoItem.h"
#include "effect/EffectBase.h"

namespace Edit {

namespace {

const Setting::SettingService* sceneSettings = nullptr;

// A number with its trailing zeros (and a bare point) dropped.
std::wstring numberText(double v)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 6);
    std::string text(buffer, result.ptr);
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return System::String::utf8ToWide(text);
}

std::wstring timeText(double seconds)
{
    const bool negative = seconds < 0;
    auto total = static_cast<int64_t>(std::floor(std::fabs(seconds)));
    wchar_t buffer[64];
    std::swprintf(buffer, 64, L"%s%02lld:%02lld:%02lld", negative ? L"-" : L"", static_cast<long long>(total / 3600),
                  static_cast<long long>(total / 60 % 60), static_cast<long long>(total % 60));
    return buffer;
}

// The frame-rate table's entries in file order: key text, rate, scale.
struct FrameRateEntry {
    std::string key;
    int32_t rate;
    int32_t scale;
};

std::vector<FrameRateEntry> frameRateTable()
{
    std::vector<FrameRateEntry> table;
    const Setting::SettingService* s = sceneSettings ? sceneSettings : System::getInstance<Setting::SettingService>();
    if (!s) return table;
    const auto& keys = s->frameRate.get().keys();
    std::vector<std::string> names = System::IniFile::sortedKeys(keys);
    std::stable_sort(names.begin(), names.end(),
                     [&keys](const std::string& a, const std::string& b) { return keys.at(a).line < keys.at(b).line; });
    for (const auto& key : names) {
        const std::string& value = keys.at(key).text;
        const size_t slash = value.find('/');
        int32_t r = 0, sc = 1;
        if (!System::IniFile::parseInt(std::string_view(value).substr(0, slash), 10, r)) continue;
        if (slash != std::string::npos && !System::IniFile::parseInt(std::string_view(value).substr(slash + 1), 10, sc))
            continue;
        table.push_back({key, r, sc});
    }
    return table;
}

bool sameDefinition(const Effect::EffectBase& a, const Effect::EffectBase& b)
{
    return a.name == b.name || (a.name && b.name && std::wcscmp(a.name, b.name) == 0);
}

}  // namespace

UndoHistory::UndoHistory() = default;
UndoHistory::~UndoHistory() = default;

void Scene::useSettings(const Setting::SettingService* settings)
{
    sceneSettings = settings;
}

std::wstring Scene::getDefaultName(int32_t id)
{
    const auto word = [](const wchar_t* text) -> std::wstring {
        const Translate::TranslateService* translate = Translate::translateService();
        if (!Translate::translationActive || !translate) return text;
        return translate->translateText(Translate::Table::Name, text);
    };
    if (id == 0) return word(L"Root");
    return word(L"Scene") + std::to_wstring(id);
}

const std::shared_ptr<Object>& Scene::getLayerObjectAt(int32_t layer, int32_t frame, uint8_t media) const
{
    static const std::shared_ptr<Object> none;
    const LayerEntry& entry = getLayer(layer);
    if (entry.layer->hide) return none;
    const std::shared_ptr<Object>& object = entry.getObjectAt(frame);
    if (!object || object->effects.empty()) return none;
    const Effect::EffectBase& first = *object->effects.front();
    if (first.kind == EffectManager::kindFilter) {
        if (std::none_of(object->effects.begin(), object->effects.end(),
                         [](const std::shared_ptr<Effect::EffectBase>& e) { return e && !e->disable; }))
            return none;
    } else if (first.disable) {
        return none;
    }
    const uint8_t b = first.media;
    const bool match = media == b || media == 0 || ((b == 1 || b == 2) && media == 3) || (b == 3 && media != 4);
    return match ? object : none;
}

Scene::Scene(int32_t id, int32_t displayOrder) : name(getDefaultName(id)), id(id), displayOrder(displayOrder)
{
    ensureLayer(0);
    const Setting::SettingService* s = sceneSettings ? sceneSettings : System::getInstance<Setting::SettingService>();
    if (s) {
        width = s->projectWidth;
        height = s->projectHeight;
        videoRate = s->projectVideoRate;
        videoScale = s->projectVideoScale;
        audioRate = s->projectAudioRate;
        gridX = parseIntList(s->gridX);
        gridY = parseIntList(s->gridY);
        gridWidth = s->gridWidth;
        gridHeight = s->gridHeight;
        gridStep = s->gridStep;
        gridRange = s->gridRange;
        tempoBeatPerMinute = s->tempoBeatPerMinute;
        tempoBeatTime = s->tempoBeatTime;
        tempoOffset = s->tempoOffsetTime;
    } else {
        // The settings' own defaults.
        audioRate = 44100;
        gridX = gridY = {16, -16};
    }
}

Scene::~Scene()
{
    clearSelection();
}

void Scene::copyFrom(const Scene& source)
{
    videoRate = source.videoRate;
    videoScale = source.videoScale;
    width = source.width;
    height = source.height;
    audioRate = source.audioRate;
    cursorFrame = source.cursorFrame;
    playing = source.playing.load();
    playStartFrame = source.playStartFrame.load();
    frameRangeStart = source.frameRangeStart;
    frameRangeEnd = source.frameRangeEnd;
    frameRangeAnchor = source.frameRangeAnchor;
    tempoBeatPerMinute = source.tempoBeatPerMinute;
    tempoBeatTime = source.tempoBeatTime;
    tempoOffset = source.tempoOffset;
    gridX = source.gridX;
    gridY = source.gridY;
    gridWidth = source.gridWidth;
    gridHeight = source.gridHeight;
    gridStep = source.gridStep;
    gridRange = source.gridRange;
    cameraView = source.cameraView;
    displayFrame = source.displayFrame;
    displayFrameCount = source.displayFrameCount;
    displayLayer = source.displayLayer;
    zoom = source.zoom;
    focusObject.reset();
    clearSelection();
    clear();

    GroupNumbering numbering;
    for (int32_t l = 0; l <= source.lastUsedLayer; ++l) {
        for (const auto& from : source.getLayer(l).objects) {
            if (from->layer != l) continue;
            std::shared_ptr<Object>& copy = createObject(l, from->start, from->end);
            copy->clipping = from->clipping;
            copy->camera = from->camera;
            copy->midPoints = from->midPoints;
            from->copyEffectsTo(*copy);
            if (from->group) copy->joinGroup(numbering.groupOf(numbering.numberOf(from->group.get())));
        }
    }
    updateLayers();
}

bool Scene::addSelectionStep(const std::shared_ptr<Object>& object)
{
    if (object->selected) {
        selection.lastHit = object.get();
        return false;
    }
    if (getLayer(object->layer).layer->lock) return false;
    if (object->actsOnLayersBelow) selection.holdsControl = true;
    selection.highestLayer = std::max(selection.highestLayer, object->layer);
    selection.lastHit = nullptr;
    object->selected = true;
    selection.objects.push_back(object);
    return true;
}

void Scene::addSelection(const std::shared_ptr<Object>& object)
{
    addSelectionStep(object);
}

bool Scene::selectObjectWithGroup(const std::shared_ptr<Object>& object)
{
    if (object->selected) return false;
    if (!object->group) {
        addSelectionStep(object);
        return true;
    }
    for (const auto& member : object->group->getObjectList(*this)) addSelectionStep(member);
    return true;
}

void Scene::clearSelection()
{
    for (const auto& object : selection.objects) object->selected = false;
    selection.objects.clear();
    selection.lastHit = nullptr;
    selection.holdsControl = false;
    selection.highestLayer = 0;
}

bool Scene::anyTargetObject(const ObjectPredicate& predicate) const
{
    if (!selection.objects.empty()) {
        for (const auto& object : selection.objects)
            if (predicate(object)) return true;
        return false;
    }
    return focusObject && focusObject->layer != -1 && predicate(focusObject);
}

std::vector<std::pair<std::shared_ptr<Object>, std::shared_ptr<Effect::EffectBase>>>
Scene::getSelectedSameEffectObjects(const Object& object, const Effect::EffectBase& effect) const
{
    std::vector<std::pair<std::shared_ptr<Object>, std::shared_ptr<Effect::EffectBase>>> result;
    const int32_t k = findEffectIndex(object.effects, &effect);
    if (k < 0) return result;
    for (const auto& other : selection.objects) {
        if (other.get() == &object || static_cast<int32_t>(other->effects.size()) <= k) continue;
        const auto& candidate = other->effects[k];
        if (sameDefinition(*candidate, effect)) result.emplace_back(other, candidate);
    }
    return result;
}

std::vector<std::shared_ptr<Effect::EffectBase>> Scene::getSelectedSameEffects(const Object& object,
                                                                               const Effect::EffectBase& effect) const
{
    std::vector<std::shared_ptr<Effect::EffectBase>> result;
    for (auto& [o, e] : getSelectedSameEffectObjects(object, effect)) result.push_back(std::move(e));
    return result;
}

std::wstring Scene::getToolTipText() const
{
    const double seconds =
        videoRate == 0 ? 0.0 : (static_cast<double>(lastFrame) + 1.0) * videoScale / static_cast<double>(videoRate);
    const double fps = toFrameRate(videoRate, videoScale);
    return name + L"\nTotalTime: " + timeText(seconds) + L"\nVideo: " + std::to_wstring(width) + L" x " +
           std::to_wstring(height) + L" / " + numberText(fps) + L"fps\nAudio: " + numberText(audioRate / 1000.0) +
           L"khz\n";
}

double toFrameRate(int32_t rate, int32_t scale)
{
    for (const auto& entry : frameRateTable()) {
        double fps = 0;
        if (entry.rate == rate && entry.scale == scale && System::IniFile::parseDouble(entry.key, fps)) return fps;
    }
    return scale == 0 ? 0.0 : static_cast<double>(rate) / scale;
}

void fromFrameRate(double frameRate, int32_t& rate, int32_t& scale)
{
    for (const auto& entry : frameRateTable()) {
        double fps = 0;
        if (System::IniFile::parseDouble(entry.key, fps) && fps == frameRate) {
            rate = entry.rate;
            scale = entry.scale;
            return;
        }
    }
    // The scene dialog keeps rates within 0.001 to 1000, so the millionths fit.
    const double millionths = std::clamp(std::round(frameRate * 1000000.0), -2147483648.0, 2147483647.0);
    int64_t r = static_cast<int64_t>(millionths);
    int64_t sc = 1000000;
    while (sc > 1 && r % 10 == 0) {
        r /= 10;
        sc /= 10;
    }
    rate = static_cast<int32_t>(r);
    scale = static_cast<int32_t>(sc);
}

std::vector<std::shared_ptr<Scene>> filterSceneList(const std::vector<std::shared_ptr<Scene>>& scenes,
                                                    const std::function<bool(const Scene&)>& predicate)
{
    std::vector<std::shared_ptr<Scene>> list;
    for (const auto& scene : scenes)
        if (scene && predicate(*scene)) list.push_back(scene);
    return list;
}

std::vector<int32_t> parseIntList(const std::wstring& text)
{
    std::vector<int32_t> values;
    if (text.empty()) return values;
    const std::string narrow = System::String::wideToUtf8(text);
    size_t begin = 0;
    while (true) {
        const size_t comma = narrow.find(',', begin);
        const size_t stop = comma == std::string::npos ? narrow.size() : comma;
        const char* p = narrow.data() + begin;
        const char* e = narrow.data() + stop;
        while (p < e && (*p == ' ' || *p == '\t')) ++p;
        if (p < e && *p == '+') ++p;
        int32_t v = 0;
        const auto result = std::from_chars(p, e, v);
        if (result.ec != std::errc() || result.ptr == p) break;
        values.push_back(v);
        if (comma == std::string::npos) break;
        begin = comma + 1;
    }
    return values;
}

std::wstring formatIntList(const std::vector<int32_t>& values)
{
    std::wstring text;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) text += L',';
        text += std::to_wstring(values[i]);
    }
    return text;
}

}  // namespace Edit
