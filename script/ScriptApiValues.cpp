// The script functions that read values and compute: getinfo, getvalue,
// getpoint, the random numbers, interpolation and rotation, the integer and
// colour helpers, mes and debug_print.
//
// Lua 5.1 raises by longjmp, so each body reads its arguments into plain
// values first, does its work where C++ objects may live (and throw), and
// pushes its results only when they are gone.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "core/Curve.h"
#include "core/Log.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/MovementBase.h"
#include "media/Color.h"
#include "output/OutputService.h"
#include "platform/os/Clock.h"
#include "render/ObjectContext.h"
#include "script/LuaHost.h"
#include "script/ScriptApi.h"

namespace Plugin {

using namespace Lua;

namespace {

// The counter when this program started, for "clock" without a settings service.
const int64_t processStartCounter = Platform::Os::performanceCounter();

const LuaModule& engine()
{
    return *runState().engine;
}

ScriptPluginInstance& instance()
{
    return *runState().instance;
}

bool absent(const LuaModule& m, lua_State* L, int index)
{
    return m.lua_type(L, index) <= LUA_TNIL;
}

std::string_view checkText(const LuaModule& m, lua_State* L, int index)
{
    size_t length = 0;
    const char* text = m.luaL_checklstring(L, index, &length);
    return {text, length};
}

// A Lua error with a fixed text, raised by the trampoline.
[[noreturn]] void raise(const char* text)
{
    throw std::runtime_error(text);
}

struct SceneRate {
    double rate = 30;
    double scale = 1;
    double toSeconds(double frames) const { return frames * scale / rate; }
};

SceneRate rateOf(const Edit::Scene* scene)
{
    SceneRate r;
    if (scene && scene->videoRate > 0 && scene->videoScale > 0) {
        r.rate = scene->videoRate;
        r.scale = scene->videoScale;
    }
    return r;
}

// The current object's progress for the two-colour forms, from the object
// context of an effect run or the values of a movement run; the frame-to-time
// conversions cancel.
double objectProgress(const ScriptPluginInstance& run)
{
    double time = 0, start = 0, end = 0;
    if (run.item && run.valueContext) {
        time = run.valueContext->time;
        start = run.valueContext->object.start;
        end = run.valueContext->object.end;
    } else if (run.objectContext && run.objectContext->object) {
        time = run.objectContext->time;
        start = run.objectContext->object->start;
        end = run.objectContext->object->end;
    }
    return (time - start) / (end - start + 1);
}

int32_t clampByte(double value)
{
    if (!(value > 0)) return 0;
    return value >= 255 ? 255 : static_cast<int32_t>(value);
}

// --- getvalue ---------------------------------------------------------------

enum class ViewField { none, x, y, z, rx, ry, rz, cx, cy, cz, alpha, zoom, aspect };

ViewField viewFieldOf(std::string_view name)
{
    static constexpr std::pair<std::string_view, ViewField> fields[] = {
        {"x", ViewField::x},   {"y", ViewField::y},         {"z", ViewField::z},       {"rx", ViewField::rx},
        {"ry", ViewField::ry}, {"rz", ViewField::rz},       {"cx", ViewField::cx},     {"cy", ViewField::cy},
        {"cz", ViewField::cz}, {"alpha", ViewField::alpha}, {"zoom", ViewField::zoom}, {"aspect", ViewField::aspect},
    };
    for (const auto& [text, field] : fields)
        if (text == name) return field;
    return ViewField::none;
}

double viewValue(const Render::OutputView& v, ViewField field)
{
    switch (field) {
        case ViewField::x:
            return v.x;
        case ViewField::y:
            return v.y;
        case ViewField::z:
            return v.z;
        case ViewField::rx:
            return v.rx;
        case ViewField::ry:
            return v.ry;
        case ViewField::rz:
            return v.rz;
        case ViewField::cx:
            return v.cx;
        case ViewField::cy:
            return v.cy;
        case ViewField::cz:
            return v.cz;
        case ViewField::alpha:
            return v.alpha;
        case ViewField::zoom:
            return 100.0 * std::max({v.sx, v.sy, v.sz});
        case ViewField::aspect:
            if (v.sx <= 0 && v.sy <= 0) return 0;
            if (v.sy > v.sx) return 1.0 - static_cast<double>(v.sx) / v.sy;
            return static_cast<double>(v.sy) / v.sx - 1.0;
        case ViewField::none:
            break;
    }
    return 0;
}

bool isSource(const Edit::Object& object)
{
    return !object.effects.empty() && object.effects.front()->kind == Effect::EffectBase::kindInput;
}

// The layer number of a "layer" target: spaces after the word, digits up to
// a control character or ".", trailing spaces. False when it is no decimal
// integer; the value name follows the "." when there is one.
bool parseLayerTarget(std::string_view target, int32_t& layer, std::string_view& name, bool& named)
{
    size_t i = 5;
    while (i < target.size() && target[i] == ' ') ++i;
    size_t end = i;
    while (end < target.size() && static_cast<unsigned char>(target[end]) >= 0x20 && target[end] != '.') ++end;
    named = end < target.size() && target[end] == '.';
    if (named) name = target.substr(end + 1);
    size_t last = end;
    while (last > i && target[last - 1] == ' ') --last;
    const char* first = target.data() + i;
    const char* stop = target.data() + last;
    if (first < stop && *first == '+') ++first;
    if (first == stop) return false;
    const auto [ptr, error] = std::from_chars(first, stop, layer);
    return error == std::errc() && ptr == stop;
}

// Where a lookup evaluates: the object (a reference kept by the scene or
// the targets) and the frame.
struct Evaluation {
    const Render::ObjectRef* object = nullptr;
    int32_t frame = 0;
    double time = 0;
    Render::SectionTime section;

    void switchTo(const Render::ObjectRef& other)
    {
        if (object && object->get() == other.get()) return;
        object = &other;
        if (other) section = Render::computeSectionTime(*other, frame, time);
    }
};

struct Result {
    enum Kind { none, number, boolean } kind = none;
    double value = 0;
};

// Moves the evaluation to the time (seconds) from the section's origin.
void moveToTime(Evaluation& at, const SceneRate& rate, double seconds, bool hasSection, int64_t section)
{
    const Edit::Object* object = at.object ? at.object->get() : nullptr;
    double origin = object ? object->start : 0;
    if (object && hasSection) {
        if (section < 0)
            origin = object->end;
        else if (section > 0)
            origin = section <= object->midPointCount() ? object->start + object->midPoints[section - 1] : object->end;
    }
    const double frame = seconds * rate.rate / rate.scale + origin;
    at.time = frame;
    at.frame = static_cast<int32_t>(std::clamp(std::floor(frame), -2147483648.0, 2147483647.0));
    if (object) at.section = Render::computeSectionTime(*object, at.frame, at.time);
}

struct ValueRequest {
    std::string_view target;
    bool numeric = false;
    lua_Integer number = 0;
    bool hasTime = false;
    double time = 0;
    bool hasSection = false;
    lua_Integer section = 0;
};

Result lookupValue(ScriptPluginInstance& run, Render::ObjectContext& ctx, const ValueRequest& request)
{
    Result result;
    if (request.target == "scenechange") {
        result.kind = Result::number;
        result.value = run.progress;
        return result;
    }
    const SceneRate rate = rateOf(ctx.scene);
    Evaluation at{&ctx.object, ctx.frame, ctx.time, ctx.sectionTime};

    // A number names the script's own "track" item.
    const Effect::EffectItemNumber* track = nullptr;
    if (request.numeric && run.effect) {
        const auto find = [&] {
            char name[32] = "track";
            const auto written = std::to_chars(name + 5, name + sizeof name - 1, request.number);
            *written.ptr = '\0';
            const Effect::EffectItem* item = run.effect->findVariable(name);
            return item && item->type == Effect::EffectItem::typeNumber
                       ? static_cast<const Effect::EffectItemNumber*>(item)
                       : nullptr;
        };
        auto& tracks = run.tracks;
        if (request.number >= 0 && request.number < tracks.count) {
            const auto n = static_cast<size_t>(request.number);
            if (!tracks.looked[n]) {
                tracks.items[n] = find();
                tracks.looked[n] = true;
            }
            track = tracks.items[n];
        } else {
            track = find();
        }
    }

    std::string_view name = request.target;
    if (!track && name.starts_with("layer")) {
        int32_t number = 0;
        std::string_view valueName;
        bool named = false;
        if (!parseLayerTarget(name, number, valueName, named)) {
            System::Log::script(run.scriptName.c_str(), "invalid layer parameter");
            return result;
        }
        const Edit::Scene* scene = ctx.scene;
        const int32_t index = number - 1;
        const Render::ObjectRef* found = nullptr;
        if (scene && index >= 0 && index < scene->layerCount()) {
            const Render::ObjectRef& object = scene->getLayerObjectAt(index, at.frame, Effect::EffectBase::mediaVideo);
            if (object && isSource(*object)) found = &object;
        }
        if (!named) {
            result.kind = Result::boolean;
            result.value = found ? 1 : 0;
            return result;
        }
        if (!found) return result;
        at.switchTo(*found);
        name = valueName;
    } else if (!track) {
        // A filter or control object reads the object it acts on.
        const Edit::Object* current = at.object->get();
        if (current && !isSource(*current) && ctx.targets && !ctx.targets->empty()) at.switchTo(ctx.targets->front());
    }

    const bool isTime = !track && name == "time";
    const ViewField field = track || isTime ? ViewField::none : viewFieldOf(name);
    if (!track && !isTime && field == ViewField::none) raise("invalid get value target");

    if (request.hasTime) moveToTime(at, rate, request.time, request.hasSection, request.section);
    const Edit::Object* object = at.object->get();
    result.kind = Result::number;

    if (track) {
        Effect::ValueContext values = ctx.valueContext();
        values.frame = at.frame;
        values.time = at.time;
        values.sectionTime = at.section;
        if (!request.hasTime) {
            result.value = static_cast<float>(track->getValue(values));
            return result;
        }
        // Movements may read the render context: give them one at that frame.
        Render::ObjectContext copy = ctx;
        copy.frame = at.frame;
        copy.time = at.time;
        copy.sectionTime = at.section;
        values.render = &copy;
        result.value = static_cast<float>(track->getValue(values));
        return result;
    }
    if (isTime) {
        result.value = rate.toSeconds(at.time - (object ? object->start : 0));
        return result;
    }

    Render::OutputView view;
    view.target = ctx.view.target;
    if (object && isSource(*object) && object->effects.size() >= 2) {
        Render::ObjectContext copy = ctx;
        copy.anchors = nullptr;
        copy.object = *at.object;
        copy.layer = object->layer;
        copy.frame = at.frame;
        copy.time = at.time;
        copy.subFrame = 0;
        copy.sectionTime = at.section;
        copy.view = view;
        object->effects[1]->getOutputView(copy, view);
    }
    result.value = viewValue(view, field);
    return result;
}

int pushResult(const LuaModule& m, lua_State* L, const Result& result)
{
    switch (result.kind) {
        case Result::number:
            m.lua_pushnumber(L, result.value);
            return 1;
        case Result::boolean:
            m.lua_pushboolean(L, result.value != 0);
            return 1;
        case Result::none:
            break;
    }
    return 0;
}

// --- getpoint ---------------------------------------------------------------

// Lua keeps this many free slots for a native function's results.
constexpr lua_Integer maxResults = 20;

struct PointRequest {
    bool indexed = false;
    lua_Integer index = 0;
    bool hasOffset = false;
    lua_Integer offset = 0;
    lua_Integer count = 1;
    std::string_view target;
    int secondType = LUA_TNONE;
    double secondNumber = 0;
    std::string_view secondText;
};

struct PointResults {
    int count = 0;
    double values[maxResults] = {};
    bool booleans = false;
};

PointResults lookupPoint(ScriptPluginInstance& run, const PointRequest& request)
{
    run.getMovement();
    const Effect::EffectItemNumber& item = run.getEffectItem();
    static const Effect::ValueContext noValues;
    const Effect::ValueContext& values = run.valueContext ? *run.valueContext : noValues;
    const SceneRate rate = rateOf(values.render ? values.render->scene : nullptr);
    const Effect::KeyFrames& keys = values.object;
    const auto clampIndex = [](lua_Integer i) {
        return static_cast<int32_t>(std::clamp<lua_Integer>(i, INT32_MIN, INT32_MAX));
    };

    PointResults out;
    if (request.indexed) {
        const int32_t key = clampIndex(request.index);
        if (!request.hasOffset) {
            out.values[out.count++] = item.valueAt(key);
            return out;
        }
        if (request.count > maxResults) raise("too many get point values");
        for (lua_Integer j = 0; j < request.count; ++j)
            out.values[out.count++] = item.getGroupSibling(clampIndex(request.offset + j)).valueAt(key);
        return out;
    }

    const std::string_view target = request.target;
    if (target == "index") {
        out.values[out.count++] = item.getSectionPosition(values, values.time);
    } else if (target == "num") {
        out.values[out.count++] = static_cast<double>(item.values.size());
    } else if (target == "param") {
        const std::vector<double>& params = item.getMovementParams();
        if (params.empty()) raise("no set param");
        out.values[out.count++] = params.front();
    } else if (target == "accelerate" || target == "decelerate") {
        const int32_t flag = target == "accelerate" ? Effect::EffectItemNumber::flagAcceleration
                                                    : Effect::EffectItemNumber::flagDeceleration;
        out.booleans = true;
        out.values[out.count++] = (item.flags & flag) ? 1 : 0;
    } else if (target == "time") {
        if (request.secondType != LUA_TNUMBER) {
            out.values[out.count++] = rate.toSeconds(values.time - keys.start);
        } else {
            const double kd = request.secondNumber;
            const int64_t k = !(kd > 0) ? 0 : kd >= 9.0e18 ? INT64_MAX : static_cast<int64_t>(kd);
            const int64_t last = static_cast<int64_t>(item.values.size()) - 1;
            double frames;
            if (k <= 0)
                frames = 0;
            else if (k >= last)
                frames = keys.end - keys.start;
            else if (k <= keys.midPointCount())
                frames = keys.midPoints[static_cast<size_t>(k - 1)];
            else
                frames = static_cast<double>(keys.end) + 1 - keys.start;
            out.values[out.count++] = rate.toSeconds(frames);
        }
    } else if (target == "timecontrol") {
        const double c = item.getCurveValue(run.getTargetSection().progress);
        const double frames = c * (static_cast<double>(keys.end) - keys.start);
        if (request.secondType == LUA_TSTRING && request.secondText == "index")
            out.values[out.count++] = item.getSectionPosition(values, keys.start + frames);
        else if (request.secondType == LUA_TSTRING && request.secondText == "time")
            out.values[out.count++] = rate.toSeconds(frames);
        else
            raise("invalid get point timecontrol option");
    } else if (target == "framerate") {
        out.values[out.count++] = rate.rate / rate.scale;
    } else if (target == "link") {
        // As the group siblings are found: a group that is off binds nothing.
        double position = 0, size = 1;
        if (item.group && item.group->grouped) {
            const auto& members = item.group->members;
            const auto it = std::find(members.begin(), members.end(), &item);
            if (it != members.end()) {
                position = static_cast<double>(it - members.begin());
                size = static_cast<double>(members.size());
            }
        }
        out.values[out.count++] = position;
        out.values[out.count++] = size;
    } else {
        raise("invalid get point target");
    }
    return out;
}

}  // namespace

// --- paths ------------------------------------------------------------------

std::wstring resolveScriptPath(const std::wstring& folder, std::string_view name)
{
    std::wstring path = System::String::utf8ToWide(name);
    const bool absolute =
        (!name.empty() && (name.front() == '/' || name.front() == '\\')) || name.find(":\\") != std::string_view::npos;
    if (absolute) return path;
    std::wstring result = folder;
    result += L'/';
    result += path;
    return result;
}

std::wstring resolveScriptPath(std::string_view name)
{
    const ScriptPluginInstance* run = runState().instance;
    return resolveScriptPath(run ? run->folder : std::wstring(), name);
}

namespace Api {

uint64_t randomHash(int32_t seed, int32_t frame)
{
    constexpr uint64_t k1 = 0x137bd137bd137bd1ULL, k2 = 0x37bd137bd137bd13ULL;
    constexpr uint64_t k3 = 0x7bd137bd137bd137ULL, k4 = 0xbd137bd137bd137bULL;
    const auto s = static_cast<uint64_t>(static_cast<int64_t>(seed));
    const auto f = static_cast<uint64_t>(static_cast<int64_t>(frame));
    uint64_t x = s * 135829u + f * 97553u;
    x = (x ^ (x << 17) ^ k1) + s;
    x = (x ^ (x >> 19) ^ k2) + f;
    x = (x ^ (x << 41) ^ k3) + s;
    x = (x ^ (x >> 47) ^ k4) + f;
    uint64_t y = x * 97555u - (x / 135829u) * 135829u;
    y = y ^ (y << 17) ^ k1;
    y = y ^ (y >> 19) ^ k2;
    y = y ^ (y << 41) ^ k3;
    y = y ^ (y >> 47) ^ k4;
    return y;
}

namespace {

// hash mod d for d up to 2^32 by multiplications (Lemire's direct remainder):
// scripts call rand with the same bounds over and over, so the reciprocal of
// the last divisor is kept.
uint64_t remainder(uint64_t hash, uint64_t d)
{
    using u128 = unsigned __int128;
    thread_local uint64_t divisor = 0;
    thread_local u128 reciprocal = 0;
    if (d != divisor) {
        divisor = d;
        reciprocal = ~u128{0} / d + 1;
    }
    const u128 low = reciprocal * hash;
    const u128 high = (low >> 64) * d + (((low & ~uint64_t{0}) * d) >> 64);
    return static_cast<uint64_t>(high >> 64);
}

}  // namespace

int64_t randomInteger(int64_t min, int64_t max, uint64_t hash)
{
    if (min > max) std::swap(min, max);
    const uint64_t range = static_cast<uint64_t>(max) - static_cast<uint64_t>(min) + 1;
    uint64_t offset;
    if (range == 0)
        offset = hash;
    else if (range == 1)
        offset = 0;
    else if (range <= (uint64_t{1} << 32))
        offset = remainder(hash, range);
    else
        offset = hash % range;
    return static_cast<int64_t>(static_cast<uint64_t>(min) + offset);
}

double randomUnit(uint64_t hash)
{
    return static_cast<double>(hash & 0xFFFFFFFFu) * (1.0 / 4294967296.0);
}

int64_t shiftBits(int64_t a, int64_t n)
{
    const auto low = static_cast<uint32_t>(a);
    if (n >= 0) return static_cast<int32_t>(low << (n % 32));
    const uint64_t count = (0 - static_cast<uint64_t>(n)) % 64;
    return static_cast<int64_t>(static_cast<int32_t>(low)) >> count;
}

namespace {

// The seed and frame of a run.
void runSeed(const ScriptPluginInstance& run, uint32_t& seed, uint32_t& frame)
{
    seed = 0;
    frame = 0;
    if (run.item && run.valueContext) {
        const Effect::ValueContext& v = *run.valueContext;
        seed = (static_cast<uint32_t>(v.layer) * 1913u) ^ static_cast<uint32_t>(run.item->getRandomSeed());
        frame = static_cast<uint32_t>(v.frame);
        if (v.render) frame -= static_cast<uint32_t>(v.render->individualFrameOffset);
    } else if (const Render::ObjectContext* ctx = run.objectContext) {
        seed = (static_cast<uint32_t>(ctx->layer) * 1913u) ^ (static_cast<uint32_t>(ctx->individualIndex) * 757u);
        frame = static_cast<uint32_t>(ctx->frame) - static_cast<uint32_t>(ctx->individualFrameOffset);
    }
}

// The seed and frame of the current run with the optional arguments applied.
uint64_t runHash(const LuaModule& m, const ScriptPluginInstance& run, lua_State* L, int seedIndex)
{
    const int top = m.lua_gettop(L);
    const bool hasSeed = top >= seedIndex && m.lua_type(L, seedIndex) > LUA_TNIL;
    const lua_Integer seedArgument = hasSeed ? m.luaL_checkinteger(L, seedIndex) : 0;
    const bool hasFrame = top > seedIndex && m.lua_type(L, seedIndex + 1) > LUA_TNIL;
    const lua_Integer frameArgument = hasFrame ? m.luaL_checkinteger(L, seedIndex + 1) : 0;

    uint32_t seed, frame;
    runSeed(run, seed, frame);
    if (hasSeed) {
        const auto v = static_cast<int32_t>(seedArgument);
        seed = v < 0 ? 0u - static_cast<uint32_t>(v) : seed + static_cast<uint32_t>(v);
    }
    if (hasFrame) frame = static_cast<uint32_t>(frameArgument);
    return randomHash(static_cast<int32_t>(seed), static_cast<int32_t>(frame));
}

}  // namespace

int getinfo(lua_State* L)
{
    const LuaModule& m = engine();
    const std::string_view name = checkText(m, L, 1);
    const ScriptPluginInstance& run = instance();
    const auto* settings = System::getInstance<Setting::SettingService>();
    const int64_t frequency = settings && settings->performanceFrequency > 0 ? settings->performanceFrequency
                                                                             : Platform::Os::performanceFrequency();
    if (name == "clock") {
        const int64_t start = settings ? settings->startTime : processStartCounter;
        m.lua_pushnumber(L, static_cast<double>(Platform::Os::performanceCounter() - start) / frequency);
        return 1;
    }
    if (name == "script_time") {
        const int64_t elapsed = Platform::Os::performanceCounter() - run.startCounter;
        m.lua_pushnumber(L, static_cast<double>(elapsed) * 1000.0 / frequency);
        return 1;
    }
    if (name == "script_path") {
        thread_local std::string path;
        path.clear();
        System::String::wideToUtf8(run.folder.c_str(), path);
        path += '/';
        m.lua_pushstring(L, path.c_str());
        return 1;
    }
    if (name == "saving") {
        const auto* output = System::getInstance<OutputService>();
        m.lua_pushboolean(L, output && output->saving.load() ? 1 : 0);
        return 1;
    }
    if (name == "image_max") {
        m.lua_pushinteger(L, 16384);
        m.lua_pushinteger(L, 16384);
        return 2;
    }
    if (name == "version") {
        m.lua_pushinteger(L, 2001800);
        return 1;
    }
    raise("invalid get info name");
}

int getvalue(lua_State* L)
{
    const LuaModule& m = engine();
    ValueRequest request;
    if (m.lua_type(L, 1) == LUA_TNUMBER) {
        request.numeric = true;
        request.number = m.lua_tointeger(L, 1);
    } else {
        request.target = checkText(m, L, 1);
        request.numeric = m.lua_isnumber(L, 1) != 0;
        if (request.numeric) request.number = m.lua_tointeger(L, 1);
    }
    request.hasTime = !absent(m, L, 2);
    if (request.hasTime) request.time = m.luaL_checknumber(L, 2);
    request.hasSection = !absent(m, L, 3);
    if (request.hasSection) request.section = m.luaL_checkinteger(L, 3);

    ScriptPluginInstance& run = instance();
    Result result;
    {
        Render::ObjectContext& ctx = run.getRenderVideoTarget();
        result = lookupValue(run, ctx, request);
    }
    return pushResult(m, L, result);
}

int getpoint(lua_State* L)
{
    const LuaModule& m = engine();
    PointRequest request;
    if (m.lua_type(L, 1) == LUA_TNUMBER) {
        request.indexed = true;
        request.index = m.lua_tointeger(L, 1);
        request.hasOffset = !absent(m, L, 2);
        if (request.hasOffset) request.offset = m.luaL_checkinteger(L, 2);
        if (!absent(m, L, 3)) request.count = m.luaL_checkinteger(L, 3);
    } else {
        request.target = checkText(m, L, 1);
        request.secondType = m.lua_type(L, 2);
        if (request.secondType == LUA_TNUMBER) request.secondNumber = m.lua_tonumber(L, 2);
        if (request.secondType == LUA_TSTRING) {
            size_t length = 0;
            const char* text = m.lua_tolstring(L, 2, &length);
            request.secondText = {text, length};
        }
    }
    PointResults out;
    out = lookupPoint(instance(), request);
    for (int i = 0; i < out.count; ++i) {
        if (out.booleans)
            m.lua_pushboolean(L, out.values[i] != 0);
        else if (request.target == "num" || request.target == "link")
            m.lua_pushinteger(L, static_cast<lua_Integer>(out.values[i]));
        else
            m.lua_pushnumber(L, out.values[i]);
    }
    return out.count;
}

int rand(lua_State* L)
{
    const ScriptRunState& state = runState();
    const LuaModule& m = *state.engine;
    const lua_Integer min = m.luaL_checkinteger(L, 1);
    const lua_Integer max = m.luaL_checkinteger(L, 2);
    const uint64_t hash = runHash(m, *state.instance, L, 3);
    m.lua_pushinteger(L, static_cast<lua_Integer>(randomInteger(min, max, hash)));
    return 1;
}

double randomOfRun(double min, double max) noexcept
{
    // What the conversion of a double to a 64-bit integer gives on this
    // machine (luaL_checkinteger's cast): out of range and NaN give the
    // lowest value.
    const auto integer = [](double v) {
        constexpr double limit = 9223372036854775808.0;
        return v >= -limit && v < limit ? static_cast<int64_t>(v) : INT64_MIN;
    };
    uint32_t seed = 0, frame = 0;
    if (const ScriptPluginInstance* run = runState().instance) runSeed(*run, seed, frame);
    const uint64_t hash = randomHash(static_cast<int32_t>(seed), static_cast<int32_t>(frame));
    return static_cast<double>(static_cast<lua_Integer>(randomInteger(integer(min), integer(max), hash)));
}

int rand1(lua_State* L)
{
    const ScriptRunState& state = runState();
    const LuaModule& m = *state.engine;
    m.lua_pushnumber(L, randomUnit(runHash(m, *state.instance, L, 1)));
    return 1;
}

int interpolation(lua_State* L)
{
    const LuaModule& m = engine();
    const int count = m.lua_gettop(L);
    const double t = m.luaL_checknumber(L, 1);
    const int dimensions = count >= 13 ? 3 : count >= 9 ? 2 : 1;
    System::Curve::Point points[4];
    for (int p = 0; p < 4; ++p) {
        double* coordinates[3] = {&points[p].x, &points[p].y, &points[p].z};
        for (int d = 0; d < dimensions; ++d) {
            const int index = 2 + p * dimensions + d;
            if (index <= count) *coordinates[d] = m.luaL_checknumber(L, index);
        }
    }
    System::Curve::Point out;
    System::Curve::interpolateSpline(t, points[0], points[1], points[2], points[3], out);
    const double results[3] = {out.x, out.y, out.z};
    for (int d = 0; d < dimensions; ++d) m.lua_pushnumber(L, results[d]);
    return dimensions;
}

int rotation(lua_State* L)
{
    const LuaModule& m = engine();
    if (m.lua_gettop(L) != 10) return 0;
    float v[10];
    for (int i = 0; i < 10; ++i) v[i] = static_cast<float>(m.luaL_checknumber(L, i + 1));
    const float zoom = v[8];
    const float angle = v[9] * 0.017453292f;
    const float c = std::cos(angle), s = std::sin(angle);
    for (int p = 0; p < 4; ++p) {
        const float x = v[2 * p], y = v[2 * p + 1];
        m.lua_pushnumber(L, zoom * (x * c - y * s));
        m.lua_pushnumber(L, zoom * (x * s + y * c));
    }
    return 8;
}

int bitOr(lua_State* L)
{
    const LuaModule& m = engine();
    const auto a = static_cast<uint64_t>(m.luaL_checkinteger(L, 1));
    const auto b = static_cast<uint64_t>(m.luaL_checkinteger(L, 2));
    m.lua_pushinteger(L, static_cast<lua_Integer>((a | b) & 0xFFFFFFFFu));
    return 1;
}

int bitAnd(lua_State* L)
{
    const LuaModule& m = engine();
    const auto a = static_cast<uint64_t>(m.luaL_checkinteger(L, 1));
    const auto b = static_cast<uint64_t>(m.luaL_checkinteger(L, 2));
    m.lua_pushinteger(L, static_cast<lua_Integer>((a & b) & 0xFFFFFFFFu));
    return 1;
}

int bitXor(lua_State* L)
{
    const LuaModule& m = engine();
    const auto a = static_cast<uint64_t>(m.luaL_checkinteger(L, 1));
    const auto b = static_cast<uint64_t>(m.luaL_checkinteger(L, 2));
    m.lua_pushinteger(L, static_cast<lua_Integer>((a ^ b) & 0xFFFFFFFFu));
    return 1;
}

int shift(lua_State* L)
{
    const LuaModule& m = engine();
    const lua_Integer a = m.luaL_checkinteger(L, 1);
    const lua_Integer n = m.luaL_checkinteger(L, 2);
    m.lua_pushinteger(L, static_cast<lua_Integer>(shiftBits(a, n)));
    return 1;
}

int rgb(lua_State* L)
{
    const LuaModule& m = engine();
    const int count = m.lua_gettop(L);
    if (count <= 2) {
        const auto colour = static_cast<uint64_t>(m.luaL_checkinteger(L, 1));
        m.lua_pushinteger(L, static_cast<lua_Integer>((colour >> 16) & 0xFF));
        m.lua_pushinteger(L, static_cast<lua_Integer>((colour >> 8) & 0xFF));
        m.lua_pushinteger(L, static_cast<lua_Integer>(colour & 0xFF));
        return 3;
    }
    int32_t channel[3];
    if (count <= 5) {
        for (int i = 0; i < 3; ++i) {
            const lua_Integer v = m.luaL_checkinteger(L, i + 1);
            channel[i] = static_cast<int32_t>(std::clamp<lua_Integer>(v, 0, 255));
        }
    } else {
        double first[3], second[3];
        for (int i = 0; i < 3; ++i) first[i] = m.luaL_checknumber(L, i + 1);
        for (int i = 0; i < 3; ++i) second[i] = m.luaL_checknumber(L, i + 4);
        const double k = objectProgress(instance());
        for (int i = 0; i < 3; ++i) channel[i] = clampByte(std::round(first[i] * (1 - k) + second[i] * k));
    }
    m.lua_pushinteger(L, (channel[0] << 16) | (channel[1] << 8) | channel[2]);
    return 1;
}

int hsv(lua_State* L)
{
    const LuaModule& m = engine();
    const int count = m.lua_gettop(L);
    if (count <= 2) {
        const auto colour = static_cast<uint64_t>(m.luaL_checkinteger(L, 1));
        const auto hsvValues = Media::convertRgbToHsv(static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                                                      static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                                                      static_cast<float>(colour & 0xFF) / 255.0f);
        m.lua_pushnumber(L, hsvValues[0] * 360.0);
        m.lua_pushnumber(L, hsvValues[1] * 100.0);
        m.lua_pushnumber(L, hsvValues[2] * 100.0);
        return 3;
    }
    double h, s, v;
    if (count <= 5) {
        h = m.luaL_checknumber(L, 1);
        s = m.luaL_checknumber(L, 2);
        v = m.luaL_checknumber(L, 3);
    } else {
        double first[3], second[3];
        for (int i = 0; i < 3; ++i) first[i] = m.luaL_checknumber(L, i + 1);
        for (int i = 0; i < 3; ++i) second[i] = m.luaL_checknumber(L, i + 4);
        const double k = objectProgress(instance());
        h = first[0] * (1 - k) + second[0] * k;
        s = first[1] * (1 - k) + second[1] * k;
        v = first[2] * (1 - k) + second[2] * k;
    }
    const Media::ColorF c = Media::convertHsvToRgb(static_cast<float>(h / 360.0), static_cast<float>(s / 100.0),
                                                   static_cast<float>(v / 100.0));
    const Media::RGB8 bytes = Media::RGB8::fromFloat(c.r, c.g, c.b);
    m.lua_pushinteger(L, (bytes.r << 16) | (bytes.g << 8) | bytes.b);
    return 1;
}

int mes(lua_State* L)
{
    const LuaModule& m = engine();
    const std::string_view text = checkText(m, L, 1);
    instance().message += System::String::utf8ToWide(text);
    return 0;
}

int debugPrint(lua_State* L)
{
    const LuaModule& m = engine();
    const std::string_view text = checkText(m, L, 1);
    const ScriptPluginInstance& run = instance();
    System::Log::scriptW(run.scriptName.c_str(), L"%s", System::String::utf8ToWide(text));
    return 0;
}

int filter(lua_State*)
{
    raise("unsupported");
}

}  // namespace Api

}  // namespace Plugin
