#include "script/ScriptEffects.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

#include "core/Log.h"
#include "core/StringConvert.h"
#include "edit/Object.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemText.h"
#include "media/ResourceBuffer.h"
#include "render/AnchorEvent.h"
#include "render/ObjectContext.h"
#include "render/PreInputBuffer.h"
#include "render/RenderWorker.h"
#include "script/LuaHost.h"

namespace Effect {

namespace {

template <class T>
std::shared_ptr<T> made(const ScriptClass& c, const std::wstring& name)
{
    auto effect = std::make_shared<T>(name);
    effect->setClassName(c.className);
    return effect;
}

// A filter's run: the image the script hands back, or none when the run
// fails (the input is released with it).
void runFilter(ScriptEffect& effect, Render::ObjectContext& ctx, std::unique_ptr<Media::ResourceBuffer>& image,
               const char* place)
{
    const auto& common = effect.getCommonResource();
    try {
        if (!common || !common->engine) throw std::runtime_error("script engine not available.");
        common->engine->runFilter(effect, ctx, image);
    } catch (const std::exception& e) {
        image.reset();
        System::Log::warn(place, "script exception: %s", e.what());
    }
}

}  // namespace

ScriptInput::ScriptInput(const std::wstring& name)
    : ScriptEffect(name, scriptInputClass.kind, scriptInputClass.media, scriptInputClass.category)
{
}

std::unique_ptr<Media::ResourceBuffer> ScriptInput::inputVideo(Render::ObjectContext& ctx)
{
    if (!common_ || !common_->engine) {
        System::Log::warn("Effect::ScriptInput::inputVideo", "script exception: %s", "script engine not available.");
        return nullptr;
    }
    return common_->engine->runInput(*this, ctx);
}

bool ScriptInput::anchorEvent(Anchor::AnchorEvent& event)
{
    return Script::scriptAnchorEvent(*this, event);
}

bool ScriptInput::command(NotifyParam& param)
{
    return Script::scriptFileCommand(*this, param);
}

bool ScriptInput::isDropFileSupported(const std::wstring&)
{
    return Script::scriptFileDropSupported(*this);
}

std::shared_ptr<EffectBase> ScriptInput::create()
{
    return made<ScriptInput>(scriptInputClass, name);
}

ScriptFilter::ScriptFilter(const std::wstring& name)
    : ScriptEffect(name, scriptFilterClass.kind, scriptFilterClass.media, scriptFilterClass.category)
{
}

std::unique_ptr<Media::ResourceBuffer> ScriptFilter::filterVideo(Render::ObjectContext& ctx,
                                                                 std::unique_ptr<Media::ResourceBuffer> input)
{
    runFilter(*this, ctx, input, "Effect::ScriptFilter::filterVideo");
    return input;
}

bool ScriptFilter::anchorEvent(Anchor::AnchorEvent& event)
{
    return Script::scriptAnchorEvent(*this, event);
}

bool ScriptFilter::command(NotifyParam& param)
{
    return Script::scriptFileCommand(*this, param);
}

bool ScriptFilter::isDropFileSupported(const std::wstring&)
{
    return Script::scriptFileDropSupported(*this);
}

std::shared_ptr<EffectBase> ScriptFilter::create()
{
    return made<ScriptFilter>(scriptFilterClass, name);
}

CameraScript::CameraScript(const std::wstring& name)
    : ScriptEffect(name, cameraScriptClass.kind, cameraScriptClass.media, cameraScriptClass.category)
{
    target = cameraScriptClass.target;
}

void CameraScript::preLoadVideo(Render::ObjectContext& ctx)
{
    // The camera's script acts on the camera, not on an image of its own.
    std::unique_ptr<Media::ResourceBuffer> none;
    runFilter(*this, ctx, none, "Effect::CameraScript::preInputVideo");
}

bool CameraScript::anchorEvent(Anchor::AnchorEvent& event)
{
    return Script::scriptAnchorEvent(*this, event);
}

bool CameraScript::command(NotifyParam& param)
{
    return Script::scriptFileCommand(*this, param);
}

bool CameraScript::isDropFileSupported(const std::wstring&)
{
    return Script::scriptFileDropSupported(*this);
}

std::shared_ptr<EffectBase> CameraScript::create()
{
    return made<CameraScript>(cameraScriptClass, name);
}

SceneChangeScript::SceneChangeScript(const std::wstring& name)
    : ScriptEffect(name, sceneChangeScriptClass.kind, sceneChangeScriptClass.media, sceneChangeScriptClass.category)
{
    target = sceneChangeScriptClass.target;
}

void SceneChangeScript::preLoadVideo(Render::ObjectContext& ctx)
{
    if (!ctx.worker || !ctx.scene || !ctx.object) return;
    const int32_t before = ctx.object->start - 1;
    ctx.preInput = ctx.worker->renderSceneFrame(*ctx.scene, before, ctx.frame - before, ctx.layer - 1);
}

void SceneChangeScript::controlVideo(Render::ObjectContext& ctx)
{
    const char* place = "Effect::SceneChangeScript::controlVideo";
    // The frame before the object is what the script draws its transition
    // from; the scene change's pre-input leaves it in the context.
    if (!ctx.preInput) {
        System::Log::warn(place, "no before frame buffer");
        return;
    }
    if (!dynamic_cast<Render::RenderVideoWorker::RenderingBuffer*>(ctx.preInput.get())) {
        System::Log::warn(place, "invalid before frame buffer");
        return;
    }
    try {
        if (!common_ || !common_->engine) throw std::runtime_error("script engine not available.");
        common_->engine->runControl(*this, ctx);
    } catch (const std::exception& e) {
        System::Log::warn(place, "script exception: %s", e.what());
    }
}

void SceneChangeScript::getOutputView(Render::ObjectContext&, Render::OutputView&) {}

bool SceneChangeScript::anchorEvent(Anchor::AnchorEvent& event)
{
    return Script::scriptAnchorEvent(*this, event);
}

bool SceneChangeScript::command(NotifyParam& param)
{
    return Script::scriptFileCommand(*this, param);
}

bool SceneChangeScript::isDropFileSupported(const std::wstring&)
{
    return Script::scriptFileDropSupported(*this);
}

std::shared_ptr<EffectBase> SceneChangeScript::create()
{
    return made<SceneChangeScript>(sceneChangeScriptClass, name);
}

ScriptEdit::ScriptEdit() : BuiltinEffect(Catalogue::effectOfClass(typeName))
{
    EffectItem* item = findItem(L"スクリプト");
    if (item && item->type == EffectItem::typeText) script_ = static_cast<EffectItemText*>(item);
}

std::unique_ptr<Media::ResourceBuffer> ScriptEdit::filterVideo(Render::ObjectContext& ctx,
                                                               std::unique_ptr<Media::ResourceBuffer> input)
{
    try {
        if (!script_) throw std::runtime_error("invalid effect item type.");
        auto* engine = dynamic_cast<Plugin::LuaBase*>(ScriptEffect::findEngine(L"").get());
        if (!engine) throw std::runtime_error("script engine not available.");
        auto run = engine->createEditInstance(&ctx);
        run->setObjectBuffer(std::move(input));
        run->executeEffect(System::String::wideToUtf8(script_->text));
        return run->takeObjectBuffer();
    } catch (const std::exception& e) {
        System::Log::warn("Effect::ScriptEdit::filterVideo", "script exception: %s", e.what());
        return nullptr;
    }
}

std::shared_ptr<EffectBase> ScriptEdit::create()
{
    return std::make_shared<ScriptEdit>();
}

}  // namespace Effect

namespace Script {

void readTableNumbers(std::wstring_view text, size_t count, std::vector<double>& out)
{
    size_t position = 0;
    while (position <= text.size() && out.size() < count) {
        const size_t comma = std::min(text.find(L',', position), text.size());
        size_t i = position;
        while (i < comma && (text[i] == L' ' || text[i] == L'\t' || text[i] == L'\r' || text[i] == L'\n')) ++i;
        if (i < comma && text[i] == L'+') ++i;
        // The text is Lua source: numbers are ASCII and never in the locale's form.
        char field[64];
        size_t length = 0;
        while (i < comma && length < sizeof field && text[i] > 0 && text[i] < 0x80)
            field[length++] = static_cast<char>(text[i++]);
        double v = 0;
        if (std::from_chars(field, field + length, v).ec != std::errc()) return;
        out.push_back(v);
        position = comma + 1;
    }
}

bool dragScriptAnchor(Effect::ScriptEffect& effect, const AnchorDrag& drag)
{
    using Effect::EffectItem;
    const int32_t dimensions = drag.dimensions == 3 ? 3 : 2;
    if (drag.target == "track") {
        bool moved = false;
        for (int32_t d = 0; d < dimensions; ++d) {
            EffectItem* item = effect.findVariable("track" + std::to_string(d));
            if (!item || item->type != EffectItem::typeNumber) continue;
            moved = static_cast<Effect::EffectItemNumber*>(item)->addValueBySection(drag.sectionKey, drag.midPointCount,
                                                                                    drag.delta[d]) ||
                    moved;
        }
        return moved;
    }
    EffectItem* item = effect.findVariable(drag.target);
    if (!item || item->type != 101) item = effect.findVariable("@local " + drag.target);
    if (!item || item->type != 101) return false;
    auto& table = static_cast<Effect::EffectItemString&>(*item);
    const size_t count = static_cast<size_t>(std::max(drag.points, 0)) * dimensions;
    std::vector<double> values;
    readTableNumbers(table.text, count, values);
    values.resize(count, 0.0);
    const size_t first = static_cast<size_t>(drag.index) * dimensions;
    if (drag.index < 0 || first + dimensions > values.size()) return false;
    for (int32_t d = 0; d < dimensions; ++d) values[first + d] += drag.delta[d];
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) {
        char number[64];
        std::snprintf(number, sizeof number, "%1.2f", values[i]);
        for (char* c = number; *c; ++c)
            if (*c == ',') *c = '.';
        if (i) out += ',';
        out += number;
    }
    table.text = System::String::utf8ToWide(out);
    return true;
}

bool scriptAnchorEvent(Effect::ScriptEffect& effect, Anchor::AnchorEvent& event)
{
    if (event.code != Anchor::AnchorEvent::codeDrag) return false;
    Platform::Math::Vector4 moved;
    if (!event.getMovedPosition(moved, event.data0, event.matrix, static_cast<float>(event.lastX),
                                static_cast<float>(event.lastY)))
        return true;
    AnchorDrag drag;
    drag.target = event.label;
    drag.dimensions = (event.flags & 0x1000000) ? 3 : 2;
    drag.points = std::max(event.tag, 0) / drag.dimensions;
    drag.index = event.index;
    drag.delta[0] = moved.x - event.data1.x;
    drag.delta[1] = moved.y - event.data1.y;
    drag.delta[2] = drag.dimensions == 3 ? moved.z - event.data1.z : 0.0;
    // A point's key: the track numbers keep one value per key point.
    drag.sectionKey = event.index;
    drag.midPointCount = event.object ? event.object->midPointCount() : 0;
    event.data1 = moved;
    dragScriptAnchor(effect, drag);
    return true;
}

Effect::BuiltinConstructorTable builtinConstructors()
{
    return {{Effect::ScriptEdit::typeName, [] { return std::make_shared<Effect::ScriptEdit>(); }}};
}

namespace {

FileTooltipHook fileTooltipHook;

Effect::EffectItemFile* firstFileItem(const Effect::ScriptEffect& effect)
{
    for (Effect::EffectItem* item : effect.items)
        if (item && item->type == Effect::EffectItem::typeFile) return static_cast<Effect::EffectItemFile*>(item);
    return nullptr;
}

}  // namespace

void setFileTooltipHook(FileTooltipHook hook)
{
    fileTooltipHook = std::move(hook);
}

bool scriptFileCommand(Effect::ScriptEffect& effect, Effect::EffectBase::NotifyParam& param)
{
    Effect::EffectItemFile* file = firstFileItem(effect);
    if (!file) return false;
    if (param.code == Effect::EffectBase::notifyFileDropped) {
        file->path = param.path;
        return true;
    }
    if (param.code == Effect::EffectBase::notifyMediaInfo) {
        if (fileTooltipHook) fileTooltipHook(file->path);
        return true;
    }
    return false;
}

bool scriptFileDropSupported(const Effect::ScriptEffect& effect)
{
    return firstFileItem(effect) != nullptr;
}

float sceneChangeProgress(const Render::ObjectContext& ctx)
{
    if (!ctx.object) return 0.0f;
    const double length = static_cast<double>(ctx.object->end) - ctx.object->start + 1;
    if (length <= 0) return 0.0f;
    const double p = (static_cast<double>(ctx.frame) - ctx.object->start + 1) / length;
    return static_cast<float>(std::clamp(p, 0.0, 1.0));
}

Effect::ScriptEffect::ConstructorTable scriptEffectConstructors()
{
    using namespace Effect;
    return {
        {scriptInputClass.className, [](const std::wstring& n) { return made<ScriptInput>(scriptInputClass, n); }},
        {scriptFilterClass.className, [](const std::wstring& n) { return made<ScriptFilter>(scriptFilterClass, n); }},
        {cameraScriptClass.className, [](const std::wstring& n) { return made<CameraScript>(cameraScriptClass, n); }},
        {sceneChangeScriptClass.className,
         [](const std::wstring& n) { return made<SceneChangeScript>(sceneChangeScriptClass, n); }},
    };
}

}  // namespace Script
