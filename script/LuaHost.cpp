#include "script/LuaHost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "core/Failure.h"
#include "core/Log.h"
#include "core/StringConvert.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectItemText.h"
#include "media/ResourceBuffer.h"
#include "platform/gpu/GpuLock.h"
#include "platform/os/Clock.h"
#include "platform/os/StructuredGuard.h"
#include "render/ObjectContext.h"
#include "render/RenderWorker.h"
#include "script/ScriptApi.h"
#include "script/ScriptEffects.h"

namespace Plugin {

using namespace Lua;

namespace {

thread_local ScriptRunState threadRunState;
thread_local char nativeError[1024];
// How many times this thread holds each engine's lock, by lock order.
thread_local int heldLocks[8];

const LuaModule& api()
{
    return *threadRunState.engine;
}

// The host's access to obj and the variables, kept in each state's registry.
int hostAccess(lua_State* L);
constexpr const char* hostAccessKey = "toriva.hostAccess";
constexpr const char* chunksKey = "toriva.chunks";
// The fields setObjectValues writes, in its order, as two Lua functions that
// take obj and the values: a compiled field store costs a fraction of a
// lua_setfield, which interns its key every time. Two, so that neither call
// needs more than the 20 stack slots a native function is given.
constexpr const char* objectWritersKey[2] = {"toriva.objectWriter1", "toriva.objectWriter2"};
constexpr const char* objectWriters[2] = {
    "return function(o, w, h, index, num, id, frame, time, totalframe, totaltime, framerate, screen_w, screen_h, "
    "layer)\n"
    "o.w = w o.h = h o.index = index o.num = num o.id = id o.frame = frame o.time = time\n"
    "o.totalframe = totalframe o.totaltime = totaltime o.framerate = framerate\n"
    "o.screen_w = screen_w o.screen_h = screen_h o.layer = layer end\n",
    "return function(o, x, y, z, ox, oy, oz, rx, ry, rz, cx, cy, cz, zoom, aspect, alpha)\n"
    "o.x = x o.y = y o.z = z o.ox = ox o.oy = oy o.oz = oz o.rx = rx o.ry = ry o.rz = rz\n"
    "o.cx = cx o.cy = cy o.cz = cz o.zoom = zoom o.aspect = aspect o.alpha = alpha end\n",
};

// rand where LuaJIT's FFI is at hand: two numbers and no seed or frame go
// straight to a C function, a call LuaJIT's traces compile (a native function
// ends the trace at every call); anything else goes on to the native rand by
// a tail call, which leaves its errors naming the caller's line and name.
constexpr const char* randomWrapper =
    "local native, direct = ...\n"
    "local preload = package and package.preload\n"
    "if not (preload and preload.ffi) then return native end\n"
    "local call, type = require('ffi').cast('double (*)(double, double)', direct), type\n"
    "return function(a, b, c, d)\n"
    "  if c == nil and d == nil and type(a) == 'number' and type(b) == 'number' then return call(a, b) end\n"
    "  return native(a, b, c, d)\n"
    "end\n";

const luaL_Reg globalFunctions[] = {
    {"OR", native<Api::bitOr>},
    {"AND", native<Api::bitAnd>},
    {"XOR", native<Api::bitXor>},
    {"SHIFT", native<Api::shift>},
    {"RGB", native<Api::rgb>},
    {"HSV", native<Api::hsv>},
    {"mes", native<Api::mes>},
    {"rand", native<Api::rand>},
    {"rand1", native<Api::rand1>},
    {"rotation", native<Api::rotation>},
    {"setfont", native<Api::setfont>},
    {"debug_print", native<Api::debugPrint>},
    {nullptr, nullptr},
};

const luaL_Reg objectFunctions[] = {
    {"getpoint", native<Api::getpoint>},
    {"mes", native<Api::mes>},
    {"rand", native<Api::rand>},
    {"rand1", native<Api::rand1>},
    {"interpolation", native<Api::interpolation>},
    {"effect", native<Api::effect>},
    {"draw", native<Api::draw>},
    {"load", native<Api::load>},
    {"setfont", native<Api::setfont>},
    {"drawpoly", native<Api::drawpoly>},
    {"pixelshader", native<Api::pixelshader>},
    {"computeshader", native<Api::computeshader>},
    {"setoption", native<Api::setoption>},
    {"getoption", native<Api::getoption>},
    {"getvalue", native<Api::getvalue>},
    {"setanchor", native<Api::setanchor>},
    {"getaudio", native<Api::getaudio>},
    {"copybuffer", native<Api::copybuffer>},
    {"clearbuffer", native<Api::clearbuffer>},
    {"getpixel", native<Api::getpixel>},
    {"putpixel", native<Api::putpixel>},
    {"copypixel", native<Api::copypixel>},
    {"pixeloption", native<Api::pixeloption>},
    {"getpixeldata", native<Api::getpixeldata>},
    {"putpixeldata", native<Api::putpixeldata>},
    {"getinfo", native<Api::getinfo>},
    {"module", native<Api::module>},
    {"filter", native<Api::filter>},
    {nullptr, nullptr},
};

// "%f" without the locale's decimal comma.
void appendNumber(std::string& out, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    for (char* c = text; *c; ++c)
        if (*c == ',') *c = '.';
    out += text;
}

// A Lua string literal of a text: backslash, quote and line breaks escaped.
void appendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '"') {
            out += "\\\"";
        } else if (c == '\r') {
            out += "\\n";
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    out += '"';
}

std::string utf8(const std::wstring& text)
{
    return System::String::wideToUtf8(text);
}

// Values of a variable-map entry as Lua source.
void appendItemSource(std::string& out, const Effect::EffectItem& item, const Render::ObjectContext* ctx)
{
    using Effect::EffectItem;
    switch (item.type) {
        case EffectItem::typeNumber: {
            const auto& number = static_cast<const Effect::EffectItemNumber&>(item);
            appendNumber(out, ctx ? number.getValue(ctx->valueContext()) : number.getValue(Effect::ValueContext{}));
            return;
        }
        case EffectItem::typeCheck:
            out += static_cast<const Effect::EffectItemCheck&>(item).value ? "true" : "false";
            return;
        case 21:
            appendNumber(out, static_cast<const Effect::EffectItemCheck&>(item).value ? 1.0 : 0.0);
            return;
        case EffectItem::typeText:
            appendQuoted(out, utf8(static_cast<const Effect::EffectItemText&>(item).text));
            return;
        case EffectItem::typeString:
            // Written by the script's own header, as the script wrote it.
            out += '"';
            out += utf8(static_cast<const Effect::EffectItemString&>(item).text);
            out += '"';
            return;
        case EffectItem::typeFile:
            appendQuoted(out, utf8(static_cast<const Effect::EffectItemFile&>(item).path));
            return;
        case EffectItem::typeColor:
        case EffectItem::typeScriptColor: {
            const auto& colour = static_cast<const Effect::EffectItemColor&>(item);
            if (item.type == EffectItem::typeScriptColor && colour.unset) {
                out += "nil";
                return;
            }
            appendNumber(out, static_cast<double>((colour.red << 16) | (colour.green << 8) | colour.blue));
            return;
        }
        case EffectItem::typeSelect:
            appendNumber(out, static_cast<const Effect::EffectItemSelect&>(item).value);
            return;
        case EffectItem::typeFontSelect:
        case 17:
            appendQuoted(out, item.toString());
            return;
        case 100:
            out += utf8(static_cast<const Effect::EffectItemString&>(item).text);
            return;
        case 101:
            out += '{';
            out += utf8(static_cast<const Effect::EffectItemString&>(item).text);
            out += '}';
            return;
        default:
            throw System::makeMessageException("Plugin::LuaInstance::setScriptVariables", "not implement.");
    }
}

}  // namespace

ScriptRunState& runState()
{
    return threadRunState;
}

namespace {
thread_local std::optional<Platform::Gpu::GpuLock> pixelGpuLock;
}  // namespace

void holdGpuForPixels()
{
    if (!pixelGpuLock) pixelGpuLock.emplace();
}

void releaseGpuForPixels() noexcept
{
    pixelGpuLock.reset();
}

bool storeNativeError(const char* text) noexcept
{
    std::snprintf(nativeError, sizeof nativeError, "%s", text ? text : "");
    return true;
}

int raiseNativeError(lua_State* L)
{
    return api().luaL_error(L, "%s", nativeError);
}

// --- runs -------------------------------------------------------------------

ScriptPluginInstance::~ScriptPluginInstance() = default;

void ScriptPluginInstance::executeEffect(const std::string&)
{
    throw System::makeMessageException("Plugin::ScriptPluginInstance::executeEffect", "not implement.");
}

double ScriptPluginInstance::executeMovement(const std::string&)
{
    throw System::makeMessageException("Plugin::ScriptPluginInstance::executeMovement", "not implement.");
}

Render::ObjectContext& ScriptPluginInstance::getRenderVideoTarget() const
{
    if (!renderTarget)
        throw System::makeMessageException("Plugin::ScriptPluginInstance::getRenderVideoTarget", "not effect script.");
    return *renderTarget;
}

Effect::ScriptEffect& ScriptPluginInstance::getEffect() const
{
    if (!effect) throw System::makeMessageException("Plugin::ScriptPluginInstance::getEffect", "not effect script.");
    return *effect;
}

const Effect::ScriptMovement& ScriptPluginInstance::getMovement() const
{
    if (!movement)
        throw System::makeMessageException("Plugin::ScriptPluginInstance::getMovement", "not movement script.");
    return *movement;
}

const Effect::EffectItemNumber& ScriptPluginInstance::getEffectItem() const
{
    if (!item)
        throw System::makeMessageException("Plugin::ScriptPluginInstance::getEffectItem", "not movement script.");
    return *item;
}

const Render::SectionTime& ScriptPluginInstance::getTargetSection() const
{
    if (!sectionTime)
        throw System::makeMessageException("Plugin::ScriptPluginInstance::getTargetSection", "not movement script.");
    return *sectionTime;
}

Effect::EffectItemNumber* ScriptPluginInstance::findNumberItem(const std::string& name) const
{
    if (!effect || name.empty()) return nullptr;
    const bool digit = name[0] >= '0' && name[0] <= '9';
    Effect::EffectItem* item = effect->findVariable(digit ? "track" + name : "@local " + name);
    if (!item || item->type != Effect::EffectItem::typeNumber) return nullptr;
    return static_cast<Effect::EffectItemNumber*>(item);
}

// The engine adapters of the effect framework: one run per call.

std::unique_ptr<Media::ResourceBuffer> ScriptPlugin::runInput(Effect::ScriptEffect& effect,
                                                              Render::ObjectContext& ctx) noexcept
{
    try {
        auto run = createEffectInstance(effect, &ctx);
        run->executeEffect(effect.getCommonResource()->script);
        return run->takeObjectBuffer();
    } catch (const std::exception& e) {
        System::Log::warn("Effect::ScriptInput::inputVideo", "script exception: %s", e.what());
        return nullptr;
    }
}

void ScriptPlugin::runFilter(Effect::ScriptEffect& effect, Render::ObjectContext& ctx,
                             std::unique_ptr<Media::ResourceBuffer>& image)
{
    auto run = createEffectInstance(effect, &ctx);
    run->setObjectBuffer(std::move(image));
    run->executeEffect(effect.getCommonResource()->script);
    image = run->takeObjectBuffer();
}

void ScriptPlugin::runControl(Effect::ScriptEffect& effect, Render::ObjectContext& ctx)
{
    auto run = createEffectInstance(effect, &ctx);
    if (effect.getClassName() == Effect::sceneChangeScriptClass.className) {
        run->progress = Script::sceneChangeProgress(ctx);
        if (auto* before = dynamic_cast<Render::RenderVideoWorker::RenderingBuffer*>(ctx.preInput.get());
            before && before->texture) {
            Platform::Gpu::GpuLock lock;
            run->setObjectBuffer(before->toResourceBuffer(true));
        }
    }
    run->executeEffect(effect.getCommonResource()->script);
}

void ScriptPlugin::runText(Effect::ScriptEffect& effect, Render::ObjectContext& ctx,
                           std::unique_ptr<Media::ResourceBuffer>& image, const std::string& script)
{
    auto run = createEffectInstance(effect, &ctx);
    run->setObjectBuffer(std::move(image));
    run->executeEffect(script);
    image = run->takeObjectBuffer();
}

std::wstring ScriptPlugin::runMessage(Effect::ScriptEffect& effect, Render::ObjectContext& ctx,
                                      const std::string& chunk)
{
    auto run = createEffectInstance(effect, &ctx);
    run->executeEffect(chunk);
    return std::move(run->message);
}

double ScriptPlugin::runMovement(const Effect::ScriptMovement& movement, const Effect::EffectItemNumber& number,
                                 const Render::SectionTime& time, const Effect::ValueContext& context)
{
    auto run = createMovementInstance(movement, number, time, context);
    return run->executeMovement(movement.getScript());
}

// --- engines ----------------------------------------------------------------

LuaBase::LuaBase(std::wstring name, std::string key, std::string libraryFile, int lockOrder)
    : ScriptPlugin(std::move(name), std::move(key), std::move(libraryFile)), lockOrder_(lockOrder & 7)
{
}

LuaBase::~LuaBase()
{
    closeStates();
}

void LuaBase::closeStates()
{
    std::lock_guard lock(mutex_);
    for (lua_State* L : pool_)
        if (L) lua_close(L);
    pool_.clear();
    chunks_.clear();
    depth_ = 0;
    try {
        freeModule();
    } catch (const std::exception&) {
        // Logged when built.
    }
}

void LuaBase::lock()
{
    bool higherHeld = false;
    for (int order = lockOrder_ + 1; order < 8; ++order) higherHeld = higherHeld || heldLocks[order] > 0;
    if (higherHeld && heldLocks[lockOrder_] == 0) {
        // Against the order: wait a bounded time rather than risk a deadlock
        // with a thread that holds this engine and waits for ours.
        if (!mutex_.try_lock_for(std::chrono::seconds(2)))
            throw System::makeMessageException("Plugin::LuaBase::lock", "script engine busy.");
    } else {
        mutex_.lock();
    }
    ++heldLocks[lockOrder_];
}

void LuaBase::unlock()
{
    --heldLocks[lockOrder_];
    mutex_.unlock();
}

void LuaBase::registerFunctions(lua_State* L)
{
    luaL_register(L, "_G", globalFunctions);
    luaL_register(L, "obj", objectFunctions);
    for (const int table : {LUA_GLOBALSINDEX, 0}) {
        if (table == 0) getglobal(L, "obj");
        if (luaL_loadstring(L, randomWrapper) != 0)
            throw System::makeMessageException("Plugin::LuaBase::registerFunctions", "luaL_loadstring() failed.");
        lua_pushcclosure(L, native<Api::rand>, 0);
        lua_pushlightuserdata(L, reinterpret_cast<void*>(&Api::randomOfRun));
        lua_call(L, 2, 1);
        lua_setfield(L, table == 0 ? -2 : LUA_GLOBALSINDEX, "rand");
        if (table == 0) pop(L, 1);
    }
    lua_pushcclosure(L, hostAccess, 0);
    lua_setfield(L, LUA_REGISTRYINDEX, hostAccessKey);
    lua_createtable(L, chunkSlots, 0);
    lua_setfield(L, LUA_REGISTRYINDEX, chunksKey);
    for (int i = 0; i < 2; ++i) {
        if (luaL_loadstring(L, objectWriters[i]) != 0)
            throw System::makeMessageException("Plugin::LuaBase::registerFunctions", "luaL_loadstring() failed.");
        lua_call(L, 0, 1);
        lua_setfield(L, LUA_REGISTRYINDEX, objectWritersKey[i]);
    }
    lua_settop(L, 0);
}

lua_State* LuaBase::createLuaState()
{
    if (depth_ >= maxDepth)
        throw System::makeMessageException("Plugin::LuaBase::createLuaState", "lua recursive call limit exceeded.");
    if (depth_ < static_cast<int>(pool_.size()) && pool_[depth_]) return pool_[depth_++];
    loadModule(libraryFile);
    lua_State* L = luaL_newstate();
    if (!L) throw System::makeMessageException("Plugin::LuaBase::createLuaState", "luaL_newstate() failed.");
    ++statesMade_;
    luaL_openlibs(L);
    registerFunctions(L);
    if (depth_ < static_cast<int>(pool_.size())) {
        pool_[depth_] = L;
        chunks_[depth_] = ChunkCache{};
    } else {
        pool_.push_back(L);
        chunks_.emplace_back();
    }
    return pool_[depth_++];
}

lua_State* LuaBase::createLuaStateRestricted()
{
    loadModule(libraryFile);
    lua_State* L = luaL_newstate();
    if (!L) throw System::makeMessageException("Plugin::LuaBase::createLuaStateRestricted", "luaL_newstate() failed.");
    const std::pair<lua_CFunction, const char*> libraries[] = {
        {luaopen_base, ""}, {luaopen_table, "table"}, {luaopen_string, "string"}, {luaopen_math, "math"}};
    for (const auto& [open, name] : libraries) {
        lua_pushcclosure(L, open, 0);
        lua_pushstring(L, name);
        lua_call(L, 1, 0);
    }
    registerFunctions(L);
    return L;
}

int LuaBase::findChunk(int depth, const std::string& text) const
{
    if (depth < 0 || depth >= static_cast<int>(chunks_.size())) return 0;
    const ChunkCache& cache = chunks_[depth];
    for (int i = 0; i < chunkSlots; ++i)
        if (cache.texts[i].size() == text.size() && cache.texts[i] == text && !text.empty()) return i + 1;
    return 0;
}

int LuaBase::storeChunk(int depth, const std::string& text)
{
    if (depth < 0 || depth >= static_cast<int>(chunks_.size())) return 0;
    ChunkCache& cache = chunks_[depth];
    const int slot = cache.next;
    cache.next = (cache.next + 1) % chunkSlots;
    cache.texts[slot] = text;
    return slot + 1;
}

void LuaBase::releaseLuaState(bool faulted)
{
    if (depth_ <= 0) return;
    --depth_;
    // A state a fault left behind may be inconsistent: dropped unclosed, its
    // slot made again by the next run at this depth.
    if (faulted) pool_[depth_] = nullptr;
}

std::unique_ptr<ScriptPluginInstance> LuaBase::createMovementInstance(const Effect::ScriptMovement& movement,
                                                                      const Effect::EffectItemNumber& item,
                                                                      const Render::SectionTime& time,
                                                                      const Effect::ValueContext& context)
{
    auto run = std::make_unique<LuaInstance>(*this, false);
    run->movement = &movement;
    run->item = &item;
    run->sectionTime = &time;
    run->valueContext = &context;
    run->scriptName = movement.getName();
    run->folder = movement.getFolder();
    return run;
}

std::unique_ptr<ScriptPluginInstance> LuaBase::createEffectInstance(Effect::ScriptEffect& effect,
                                                                    Render::ObjectContext* ctx)
{
    const bool restricted = effect.name && std::wcscmp(effect.name, L"スクリプト制御") == 0;
    auto run = std::make_unique<LuaInstance>(*this, restricted);
    run->effect = &effect;
    run->objectContext = ctx;
    run->renderTarget = ctx;
    run->videoValues = effect.media == 1;
    if (const auto& common = effect.getCommonResource()) {
        run->scriptName = common->name;
        run->folder = common->folder;
    }
    return run;
}

std::unique_ptr<ScriptPluginInstance> LuaBase::createEditInstance(Render::ObjectContext* ctx)
{
    auto run = std::make_unique<LuaInstance>(*this, true);
    run->objectContext = ctx;
    run->renderTarget = ctx;
    run->videoValues = true;
    run->scriptName = L"スクリプト制御";
    return run;
}

std::unique_ptr<LuaInstance> LuaBase::createPlainInstance(bool restricted)
{
    return std::make_unique<LuaInstance>(*this, restricted);
}

LuaScript::LuaScript() : LuaBase(L"Lua5.1.4", "lua", "liblua5.1.so.0", 0) {}

LuaJitScript::LuaJitScript() : LuaBase(L"LuaJIT2.1", "luaJIT", "libluajit-5.1.so.2", 1) {}

// --- one run ----------------------------------------------------------------

class LuaInstance::VariableAccessSection {
public:
    explicit VariableAccessSection(lua_State* L) : L_(L)
    {
        api().getglobal(L, "obj");
        if (api().lua_type(L, -1) != LUA_TTABLE) {
            api().pop(L, 1);
            throw System::makeMessageException("Plugin::LuaInstance::VariableAccessSection::VariableAccessSection",
                                               "obj table not defined");
        }
    }
    ~VariableAccessSection() { api().pop(L_, 1); }

private:
    lua_State* L_;
};

LuaInstance::LuaInstance(LuaBase& engine, bool restricted) : engine_(engine), restricted_(restricted)
{
    engine_.lock();
    try {
        state_ = restricted ? engine_.createLuaStateRestricted() : engine_.createLuaState();
        if (!restricted) depth_ = engine_.getDepth() - 1;
    } catch (...) {
        engine_.unlock();
        throw;
    }
    previousEngine_ = threadRunState.engine;
    previousInstance_ = threadRunState.instance;
    threadRunState.engine = &engine_;
    threadRunState.instance = this;
}

LuaInstance::~LuaInstance()
{
    releaseGpuForPixels();
    if (restricted_) {
        if (!faulted_) engine_.lua_close(state_);
    } else {
        engine_.releaseLuaState(faulted_);
    }
    threadRunState.engine = previousEngine_;
    threadRunState.instance = previousInstance_;
    engine_.unlock();
}

void LuaInstance::setSearchPaths()
{
    if (restricted_) return;
    lua_State* L = state_;
    engine_.getglobal(L, "package");
    if (engine_.lua_type(L, -1) == LUA_TTABLE) {
        // Buffers kept per thread: no allocation per run once warm.
        thread_local std::string folderText;
        thread_local std::string path;
        folderText.clear();
        System::String::wideToUtf8(folder.c_str(), folderText);
        path.assign(folderText).append("/?.lua");
        engine_.lua_pushstring(L, path.c_str());
        engine_.lua_setfield(L, -2, "path");
        path.assign(folderText).append("/?.so");
        engine_.lua_pushstring(L, path.c_str());
        engine_.lua_setfield(L, -2, "cpath");
    }
    engine_.pop(L, 1);
}

double LuaInstance::getFieldNumber(const char* name)
{
    engine_.lua_getfield(state_, -1, name);
    const double value = engine_.lua_tonumber(state_, -1);
    engine_.pop(state_, 1);
    return value;
}

void LuaInstance::setFieldNumber(const char* name, double value)
{
    engine_.lua_pushnumber(state_, value);
    engine_.lua_setfield(state_, -2, name);
}

void LuaInstance::setFieldBoolean(const char* name, bool value)
{
    engine_.lua_pushboolean(state_, value ? 1 : 0);
    engine_.lua_setfield(state_, -2, name);
}

void LuaInstance::setScriptVariables()
{
    std::string& prefix = threadRunState.prefix;
    prefix.clear();
    VariableAccessSection section(state_);
    Effect::ScriptEffect& e = getEffect();
    // Scratch kept per thread: a raise inside lua_setfield skips this frame.
    thread_local std::string value;
    for (const auto& [name, item] : e.getVariables()) {
        if (!item) continue;
        if (name.starts_with("@")) {
            value.clear();
            appendItemSource(value, *item, objectContext);
            prefix.append(name, 1, std::string::npos);
            prefix += '=';
            prefix += value.empty() ? "nil" : value;
            prefix += ';';
            continue;
        }
        switch (item->type) {
            case Effect::EffectItem::typeNumber: {
                const auto& number = static_cast<const Effect::EffectItemNumber&>(*item);
                setFieldNumber(name.c_str(), objectContext ? number.getValue(objectContext->valueContext())
                                                           : number.getValue(Effect::ValueContext{}));
                break;
            }
            case Effect::EffectItem::typeCheck:
            case 21:
                setFieldBoolean(name.c_str(), static_cast<const Effect::EffectItemCheck&>(*item).value);
                break;
            case Effect::EffectItem::typeText:
            case Effect::EffectItem::typeString:
            case 100:
            case 101:
                // Lua source under the full name, evaluated with the chunk.
                prefix += name;
                prefix += '=';
                appendItemSource(prefix, *item, objectContext);
                prefix += ';';
                break;
            default:
                break;
        }
    }
}

void LuaInstance::setObjectValues()
{
    VariableAccessSection section(state_);
    const double width = objectImage ? objectImage->width : 0;
    const double height = objectImage ? objectImage->height : 0;
    const Render::ObjectContext* ctx = objectContext;
    if (!ctx) {
        setFieldNumber("w", width);
        setFieldNumber("h", height);
        return;
    }
    const Edit::Object* object = ctx->object.get();
    const Edit::Scene* scene = ctx->scene;
    const double rate = scene ? scene->videoRate : 30;
    const double scale = scene ? std::max(scene->videoScale, 1) : 1;
    const int32_t start = object ? object->start : 0;
    const int32_t end = object ? object->end : 0;
    const int32_t offset = ctx->individualFrameOffset;
    const double total = end - start - offset + 1;
    const Render::OutputView& v = ctx->view;
    double aspect = 0;
    if (v.sx > 0 || v.sy > 0) aspect = v.sx < v.sy ? 1.0 - v.sx / v.sy : v.sy / v.sx - 1.0;
    const double first[] = {width,
                            height,
                            static_cast<double>(ctx->individualIndex),
                            static_cast<double>(ctx->individualCount),
                            object ? static_cast<double>(object->serial) : 0,
                            static_cast<double>(ctx->frame - start - offset),
                            (ctx->time - start - offset) * scale / rate,
                            total,
                            total * scale / rate,
                            rate / scale,
                            scene ? static_cast<double>(scene->width) : 0,
                            scene ? static_cast<double>(scene->height) : 0,
                            static_cast<double>(ctx->layer + 1)};
    const double second[] = {
        0, 0, 0, v.x, v.y, v.z, v.rx, v.ry, v.rz, v.cx, v.cy, v.cz, std::max({v.sx, v.sy, v.sz}), aspect, v.alpha};
    lua_State* L = state_;
    const auto write = [&](int writer, const double* values, int count) {
        engine_.lua_getfield(L, LUA_REGISTRYINDEX, objectWritersKey[writer]);
        engine_.getglobal(L, "obj");
        for (int i = 0; i < count; ++i) engine_.lua_pushnumber(L, values[i]);
        engine_.lua_call(L, count + 1, 0);
    };
    write(0, first, static_cast<int>(std::size(first)));
    write(1, second, static_cast<int>(std::size(second)));
}

void LuaInstance::getObjectValues()
{
    Render::ObjectContext* ctx = objectContext;
    if (!ctx || !videoValues) return;
    VariableAccessSection section(state_);
    Render::OutputView& v = ctx->view;
    v.x = static_cast<float>(getFieldNumber("ox"));
    v.y = static_cast<float>(getFieldNumber("oy"));
    v.z = static_cast<float>(getFieldNumber("oz"));
    v.rx = static_cast<float>(getFieldNumber("rx"));
    v.ry = static_cast<float>(getFieldNumber("ry"));
    v.rz = static_cast<float>(getFieldNumber("rz"));
    v.cx = static_cast<float>(getFieldNumber("cx"));
    v.cy = static_cast<float>(getFieldNumber("cy"));
    v.cz = static_cast<float>(getFieldNumber("cz"));
    const float zoom = static_cast<float>(getFieldNumber("zoom"));
    const float largest = std::max({v.sx, v.sy, v.sz});
    if (largest <= 0) {
        v.sx = v.sy = zoom;
    } else {
        v.sx *= zoom / largest;
        v.sy *= zoom / largest;
        v.sz *= zoom / largest;
    }
    const float aspect = static_cast<float>(getFieldNumber("aspect"));
    const float m = std::max(v.sx, v.sy);
    if (aspect < 0) {
        v.sx = m;
        v.sy = m * (1 + aspect);
    } else {
        v.sx = m * (1 - aspect);
        v.sy = m;
    }
    v.alpha = static_cast<float>(getFieldNumber("alpha"));
}

namespace {

// The host's own access to a state runs as a protected native function, so
// that a raise (a metamethod of obj, memory) lands in lua_pcall and nothing
// of ours is skipped.
enum class Access { prepare, readBack, refresh, write };
thread_local Access pendingAccess;

int accessBody(lua_State*)
{
    auto* run = static_cast<LuaInstance*>(threadRunState.instance);
    if (pendingAccess == Access::prepare) {
        if (run->effect) run->setScriptVariables();
        run->setObjectValues();
    } else if (pendingAccess == Access::readBack) {
        run->getObjectValues();
    } else if (pendingAccess == Access::write) {
        run->setObjectValues();
    } else {
        run->getObjectValues();
        run->setObjectValues();
    }
    return 0;
}

int hostAccess(lua_State* L)
{
    return native<accessBody>(L);
}

}  // namespace

void LuaInstance::refreshObjectValues()
{
    accessFromNative(static_cast<int>(Access::refresh));
}

void LuaInstance::readObjectValues()
{
    accessFromNative(static_cast<int>(Access::readBack));
}

void LuaInstance::writeObjectValues()
{
    accessFromNative(static_cast<int>(Access::write));
}

void LuaInstance::accessFromNative(int access)
{
    // Called from a native function of this run: the state is running, so
    // the access runs as a protected call on top of the script's frame.
    lua_State* L = state_;
    pendingAccess = static_cast<Access>(access);
    engine_.lua_getfield(L, LUA_REGISTRYINDEX, hostAccessKey);
    if (engine_.lua_pcall(L, 0, 0, 0) == 0) return;
    std::string text = engine_.lua_type(L, -1) == LUA_TSTRING ? engine_.tostring(L, -1) : "obj values not readable";
    engine_.pop(L, 1);
    throw std::runtime_error(text);
}

template <class F>
void LuaInstance::runGuardedSteps(const char* place, F&& steps)
{
    Platform::Os::GuardFault fault;
    if (!Platform::Os::runGuarded(steps, fault)) {
        faulted_ = true;
        System::StructuredExceptionInfo info;
        System::captureStructuredException(fault.address, fault.code, info);
        throw System::makeStructuredException("lua.pcall", place, info);
    }
}

bool LuaInstance::protectedCall(int results, const char* place)
{
    Platform::Os::GuardFault fault;
    int status = 0;
    lua_State* L = state_;
    LuaModule& m = engine_;
    const bool completed = Platform::Os::runGuarded([&] { status = m.lua_pcall(L, 0, results, 0); }, fault);
    if (!completed) {
        faulted_ = true;
        System::StructuredExceptionInfo info;
        System::captureStructuredException(fault.address, fault.code, info);
        throw System::makeStructuredException("lua.pcall", place, info);
    }
    return status == 0;
}

void LuaInstance::fail(const char* place)
{
    (void)place;
    lua_State* L = state_;
    std::string text;
    if (engine_.lua_type(L, -1) == LUA_TSTRING || engine_.lua_type(L, -1) == LUA_TNUMBER) {
        size_t length = 0;
        const char* message = engine_.lua_tolstring(L, -1, &length);
        text.assign(message, length);
    } else {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "(error object is a %s value)", typeName(engine_.lua_type(L, -1)));
        text = buffer;
    }
    engine_.pop(L, 1);
    throw std::runtime_error(System::String::toAnsi(System::String::utf8ToWide(text)));
}

void LuaInstance::executeEffect(const std::string& script)
{
    struct GpuRelease {
        ~GpuRelease() { releaseGpuForPixels(); }
    } releaseGpu;
    lua_State* L = state_;
    engine_.lua_settop(L, 0);
    threadRunState.font = ScriptFontState{};
    setSearchPaths();

    // The three calls share one guard: entering one costs a signal-mask
    // system call.
    enum Step { done, prepare, compile, call, readBack };
    Step failed = done;
    LuaModule& m = engine_;
    runGuardedSteps("Plugin::LuaInstance::executeEffect", [&] {
        pendingAccess = Access::prepare;
        m.lua_getfield(L, LUA_REGISTRYINDEX, hostAccessKey);
        if (m.lua_pcall(L, 0, 0, 0) != 0) {
            failed = prepare;
            return;
        }
        const std::string& prefix = threadRunState.prefix;
        thread_local std::string chunk;
        if (!prefix.empty()) chunk.assign(prefix).append(script);
        const std::string& text = prefix.empty() ? script : chunk;
        // A text this state compiled before is called again; a new one is
        // compiled and kept in the state's table in place of the oldest.
        int slot = engine_.findChunk(depth_, text);
        m.lua_getfield(L, LUA_REGISTRYINDEX, chunksKey);
        if (slot == 0) {
            if (m.luaL_loadstring(L, text.c_str()) != 0) {
                failed = compile;
                return;
            }
            slot = engine_.storeChunk(depth_, text);
            if (slot != 0) {
                m.lua_rawseti(L, -2, slot);
                m.lua_rawgeti(L, -1, slot);
            }
        } else {
            m.lua_rawgeti(L, -1, slot);
        }
        startCounter = Platform::Os::performanceCounter();
        if (m.lua_pcall(L, 0, 0, 0) != 0) {
            failed = call;
            return;
        }
        pendingAccess = Access::readBack;
        m.lua_getfield(L, LUA_REGISTRYINDEX, hostAccessKey);
        if (m.lua_pcall(L, 0, 0, 0) != 0) failed = readBack;
    });
    if (failed == compile || failed == call) {
        if (engine_.lua_type(L, -1) == LUA_TSTRING)
            System::Log::scriptW(scriptName.c_str(), L"%s",
                                 System::String::utf8ToWide(scriptErrorReport(engine_.tostring(L, -1), script)));
    }
    if (failed != done) fail("Plugin::LuaInstance::executeEffect");
    if (drawState && objectImage && objectContext) {
        objectContext->collectOutputAnchors(static_cast<int32_t>(objectImage->width),
                                            static_cast<int32_t>(objectImage->height));
        objectImage.reset();
    }
}

double LuaInstance::executeMovement(const std::string& script)
{
    lua_State* L = state_;
    engine_.lua_settop(L, 0);
    setSearchPaths();
    const bool compiled = engine_.luaL_loadstring(L, script.c_str()) == 0;
    startCounter = Platform::Os::performanceCounter();
    if (!compiled || !protectedCall(1, "Plugin::LuaInstance::executeMovement")) {
        if (engine_.lua_type(L, -1) == LUA_TSTRING)
            System::Log::scriptW(scriptName.c_str(), L"%s",
                                 System::String::utf8ToWide(scriptErrorReport(engine_.tostring(L, -1), script)));
        fail("Plugin::LuaInstance::executeMovement");
    }
    return engine_.lua_tonumber(L, 1);
}

// --- service ----------------------------------------------------------------

ScriptService::ScriptService()
{
    registerPlugin<LuaScript>();
    registerPlugin<LuaJitScript>();
}

ScriptService::~ScriptService() = default;

template <class T>
void ScriptService::registerPlugin()
{
    try {
        auto plugin = std::make_shared<T>();
        const std::wstring name = plugin->name;
        plugins_.emplace(plugin->key, std::move(plugin));
        System::Log::infoW("Plugin::ScriptService::registerPlugin", L"register script plugin [%s]", name);
    } catch (const std::exception& e) {
        System::Log::error("Plugin::ScriptService::registerPlugin", "failed to register script plugin. [%s]\n\n%s",
                           typeid(T).name(), e.what());
    }
}

std::shared_ptr<ScriptPlugin> ScriptService::findScriptPlugin(const std::string& key) const
{
    const std::string& wanted = key.empty() ? std::string("luaJIT") : key;
    const auto found = plugins_.find(wanted);
    if (found == plugins_.end())
        throw System::makeMessageException("Plugin::ScriptService::findScriptPlugin", "not found script plugin.",
                                           wanted.c_str());
    return found->second;
}

std::shared_ptr<ScriptPlugin> ScriptService::findScriptPlugin(const std::wstring& key) const
{
    return findScriptPlugin(System::String::wideToUtf8(key));
}

// --- error report -----------------------------------------------------------

std::string scriptErrorReport(const std::string& message, const std::string& chunk)
{
    size_t i = 0;
    if (i < message.size() && message[i] == '[') {
        int nesting = 0;
        for (; i < message.size(); ++i) {
            if (message[i] == '[') ++nesting;
            if (message[i] == ']' && --nesting == 0) {
                ++i;
                break;
            }
        }
    }
    if (i >= message.size() || message[i] != ':') return message;
    ++i;
    const size_t digits = i;
    long line = 0;
    while (i < message.size() && message[i] >= '0' && message[i] <= '9' && i - digits < 9)
        line = line * 10 + (message[i++] - '0');
    if (i == digits || i >= message.size() || message[i] != ':') return message;
    ++i;
    if (i < message.size() && message[i] == ' ') ++i;
    if (i >= message.size()) return message;
    std::string report = message.substr(i);
    const long first = line <= 2 ? 1 : line - 1;
    long current = 1;
    size_t position = 0;
    int shown = 0;
    while (position <= chunk.size() && shown < 3) {
        size_t end = chunk.find_first_of("\r\n", position);
        if (end == std::string::npos) end = chunk.size();
        if (current >= first) {
            report += "\r\n> ";
            report.append(chunk, position, end - position);
            ++shown;
        }
        if (end == chunk.size()) break;
        position = end + (chunk.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        ++current;
    }
    return report;
}

}  // namespace Plugin
