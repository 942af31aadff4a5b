// obj.setanchor: a script's draggable points and connecting lines in the
// preview. The points come from the script effect's track items, from a
// Lua-table parameter or from a plain table; a point anchor remembers the
// parameter it came from, so that a drag can write the point back.
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "core/SettingService.h"
#include "core/Singleton.h"
#include "edit/Layer.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemText.h"
#include "render/AnchorList.h"
#include "render/ObjectContext.h"
#include "script/LuaHost.h"
#include "script/ScriptApi.h"
#include "script/ScriptEffects.h"

namespace Plugin {

using namespace Lua;

namespace {

enum class Lines { none, line, loop, star, arm };

struct AnchorRequest {
    bool table = false;
    std::string_view name;
    lua_Integer num = 0;
    int32_t dimensions = 2;
    bool inOut = false;
    float color[4] = {1, 1, 1, 1};
    Lines lines = Lines::none;
};

// Beyond this many points a call is refused rather than filling memory.
constexpr lua_Integer maxPoints = 65536;

const Effect::EffectItemNumber* trackItem(const Effect::ScriptEffect& effect, int32_t d)
{
    static const char* const names[] = {"track0", "track1", "track2"};
    const Effect::EffectItem* item = effect.findVariable(names[d]);
    if (!item || item->type != Effect::EffectItem::typeNumber) return nullptr;
    return static_cast<const Effect::EffectItemNumber*>(item);
}

// The coordinates of point i of the track items.
double trackCoordinate(const Effect::EffectItemNumber& n, int32_t i, const Effect::ValueContext& values)
{
    const auto count = static_cast<int32_t>(n.values.size());
    const int32_t midPoints = values.object.midPointCount();
    if (i == 0 || count < 2) return n.valueAt(0);
    if (i > midPoints) return n.valueAt(count - 1);
    if (count == midPoints + 2) return n.valueAt(i);
    return n.getValueAtFrame(values, values.object.keyFrame(i));
}

// Adds the anchors of a call whose anchors are wanted; the values are padded.
void addAnchors(const AnchorRequest& request, int32_t num, Render::ObjectContext& ctx,
                const std::shared_ptr<Effect::EffectBase>& effect, const std::vector<double>& values)
{
    Anchor::AnchorList& anchors = *ctx.anchors;
    const int32_t dims = request.dimensions;
    const Render::OutputView view = ctx.getOutputView();
    const Platform::Math::Matrix4 matrix = view.getWorldMatrix() * view.getViewMatrix();
    const auto pointOf = [&](int32_t k) {
        const size_t at = static_cast<size_t>(k) * dims;
        return Anchor::Point3{static_cast<float>(values[at]), static_cast<float>(values[at + 1]),
                              dims == 3 ? static_cast<float>(values[at + 2]) : 0.0f};
    };

    const int32_t half = num / 2;
    if (!request.table) {
        const int32_t kind = dims == 3 ? 0x1000000 : 0x800000;
        for (int32_t k = 0; k < num; ++k) {
            const Anchor::Point3 p = pointOf(k);
            const int32_t group = request.inOut ? (k < half ? 1 : 2) : 0;
            Anchor::AnchorItem& item = anchors.addPoint(ctx.object, effect, k, p, matrix, kind | group);
            if (&item == &Anchor::AnchorList::placeholder()) continue;
            item.matrix = matrix;
            item.data0 = {p.x, p.y, p.z, 1};
            item.data1 = item.data0;
            item.label.assign(request.name);
            item.tag = dims * num;
        }
    }

    if (request.lines == Lines::none) return;
    const int32_t groups = request.inOut ? 2 : 1;
    const int32_t size = request.inOut ? half : num;
    float colors[2][4];
    if (request.inOut) {
        Anchor::styleColour("AnchorIn", colors[0]);
        Anchor::styleColour("AnchorOut", colors[1]);
    } else {
        std::memcpy(colors[0], request.color, sizeof request.color);
    }
    const Anchor::Point3 origin{};
    const auto segment = [&](const Anchor::Point3& a, const Anchor::Point3& b, const float* color) {
        const Platform::Math::Vector4 ends[2] = {Platform::Math::transform({a.x, a.y, a.z, 1}, matrix),
                                                 Platform::Math::transform({b.x, b.y, b.z, 1}, matrix)};
        anchors.addPath(effect.get(), ends, 2, color);
    };
    for (int32_t g = 0; g < groups; ++g) {
        const int32_t first = g * size;
        const int32_t last = first + size - 1;
        for (int32_t k = first; k <= last; ++k) {
            const Anchor::Point3 p = pointOf(k);
            switch (request.lines) {
                case Lines::line:
                    if (k < last) segment(p, pointOf(k + 1), colors[g]);
                    break;
                case Lines::loop:
                    segment(p, pointOf(k < last ? k + 1 : first), colors[g]);
                    break;
                case Lines::star:
                    segment(p, origin, colors[g]);
                    break;
                case Lines::arm:
                    if (k < last)
                        segment(p, pointOf(k + 1), colors[g]);
                    else
                        segment(p, origin, colors[g]);
                    break;
                case Lines::none:
                    break;
            }
        }
    }
}

}  // namespace

namespace Api {

int setanchor(lua_State* L)
{
    const ScriptRunState& state = runState();
    const LuaModule& m = *state.engine;
    ScriptPluginInstance& run = *state.instance;

    AnchorRequest request;
    const int top = m.lua_gettop(L);
    request.table = m.lua_type(L, 1) == LUA_TTABLE;
    if (!request.table) {
        size_t length = 0;
        const char* text = m.luaL_checklstring(L, 1, &length);
        request.name = {text, length};
    }
    request.num = m.luaL_checkinteger(L, 2);
    for (int i = 3; i <= top; ++i) {
        size_t length = 0;
        const char* text = m.luaL_checklstring(L, i, &length);
        const std::string_view option(text, length);
        if (option == "xyz") {
            request.dimensions = 3;
        } else if (option == "inout") {
            request.inOut = true;
        } else if (option == "color") {
            const auto c = static_cast<uint32_t>(m.luaL_checkinteger(L, ++i));
            request.color[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
            request.color[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
            request.color[2] = static_cast<float>(c & 0xFF) / 255.0f;
            request.color[3] = 1;
        } else if (option == "line") {
            request.lines = Lines::line;
        } else if (option == "loop") {
            request.lines = Lines::loop;
        } else if (option == "star") {
            request.lines = Lines::star;
        } else if (option == "arm") {
            request.lines = Lines::arm;
        }
    }
    // Kept per thread: no allocation per call once warm, and nothing with a
    // destructor on this frame while Lua may raise.
    thread_local std::vector<double> values;
    values.clear();
    if (request.table) {
        m.lua_pushnil(L);
        while (m.lua_next(L, 1) != 0) {
            if (m.lua_type(L, -1) == LUA_TNUMBER) values.push_back(m.lua_tonumber(L, -1));
            m.pop(L, 1);
        }
    }

    bool found = false;
    bool anchored = false;
    lua_Integer num = request.num;
    {
        Render::ObjectContext& ctx = run.getRenderVideoTarget();
        Effect::ScriptEffect& effect = run.getEffect();
        const std::shared_ptr<Effect::EffectBase>* effectRef = nullptr;
        if (ctx.object)
            for (const auto& e : ctx.object->effects)
                if (e.get() == &effect) effectRef = &e;
        found = effectRef != nullptr;
        const bool track = !request.table && request.name == "track";
        if (found && track) {
            size_t most = 0;
            for (int32_t d = 0; d < request.dimensions; ++d)
                if (const auto* n = trackItem(effect, d)) most = std::max(most, n->values.size());
            num = static_cast<lua_Integer>(most);
        }
        const Edit::Object* object = ctx.object.get();
        const Edit::Scene* scene = ctx.scene;
        const bool wanted = found && ctx.anchors && !effect.lock && scene && object &&
                            !scene->getLayer(object->layer).layer->lock && scene->focusObject.get() == object;
        if (wanted && num > 0) {
            if (num > maxPoints) throw std::runtime_error("too many anchor points");
            const auto points = static_cast<int32_t>(num);
            const size_t count = static_cast<size_t>(points) * request.dimensions;
            if (track) {
                values.assign(count, 0.0);
                const Effect::ValueContext valueContext = ctx.valueContext();
                for (int32_t d = 0; d < request.dimensions; ++d) {
                    const Effect::EffectItemNumber* n = trackItem(effect, d);
                    if (!n) continue;
                    for (int32_t i = 0; i < points; ++i)
                        values[static_cast<size_t>(i) * request.dimensions + d] = trackCoordinate(*n, i, valueContext);
                }
            } else if (!request.table) {
                const std::string name(request.name);
                const Effect::EffectItem* item = effect.findVariable(name);
                if (!item || item->type != 101) item = effect.findVariable("@local " + name);
                if (item && item->type == 101)
                    Script::readTableNumbers(static_cast<const Effect::EffectItemString&>(*item).text, count, values);
            }
            if (values.size() > count) values.resize(count);
            values.resize(count, 0.0);
            addAnchors(request, points, ctx, *effectRef, values);
            anchored = true;
        }
    }
    if (!found) return 0;
    if (anchored && !request.table) {
        // The padded values go back into a global table of that name.
        thread_local std::string name;
        name.assign(request.name);
        m.getglobal(L, name.c_str());
        if (m.lua_type(L, -1) == LUA_TTABLE)
            for (size_t i = 0; i < values.size(); ++i) {
                m.lua_pushnumber(L, values[i]);
                m.lua_rawseti(L, -2, static_cast<int>(i + 1));
            }
        m.pop(L, 1);
    }
    m.lua_pushinteger(L, num);
    return 1;
}

}  // namespace Api

}  // namespace Plugin
