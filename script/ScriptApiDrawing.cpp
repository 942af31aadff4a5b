// The script functions that draw the object image: obj.draw, obj.drawpoly,
// and the options that steer the drawing (obj.setoption, obj.getoption).
//
// As in every body, the arguments are read into plain values (the vertex
// numbers into a buffer of the thread's) before any C++ object that needs a
// destructor lives, and the results are pushed once they are gone.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <stdexcept>
#include <vector>

#include "core/Log.h"
#include "core/StringConvert.h"
#include "edit/EffectManager.h"
#include "edit/Object.h"
#include "effect/EffectItemNumber.h"
#include "effect/MovementBase.h"
#include "media/ResourceBuffer.h"
#include "media/resource/ResourceService.h"
#include "media/resource/ShaderList.h"
#include "media/resource/StateLists.h"
#include "media/resource/VertexList.h"
#include "objects/Outputs.h"
#include "platform/gpu/GpuLock.h"
#include "render/ControlState.h"
#include "render/ObjectContext.h"
#include "render/OutputView.h"
#include "render/ResourceCache.h"
#include "script/LuaHost.h"
#include "script/ScriptApi.h"
#include "script/ScriptEffects.h"

namespace Plugin {

using namespace Lua;

namespace {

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

double optionalNumber(const LuaModule& m, lua_State* L, int index, double fallback)
{
    return absent(m, L, index) ? fallback : m.luaL_checknumber(L, index);
}

// Script numbers that are not finite count as 0 where they become integers.
double finite(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

std::string_view checkText(const LuaModule& m, lua_State* L, int index)
{
    size_t length = 0;
    const char* text = m.luaL_checklstring(L, index, &length);
    return {text, length};
}

bool isEmptyImage(const Media::ResourceBuffer* image)
{
    return !image || image->width == 0 || image->height == 0;
}

// The object's first effect when it is a scripted scene change: the script
// then draws through the scene change's own drawing part.
Effect::SceneChangeScript* sceneChangeOf(const Render::ObjectContext& ctx)
{
    if (!ctx.object || ctx.object->effects.empty()) return nullptr;
    return dynamic_cast<Effect::SceneChangeScript*>(ctx.object->effects.front().get());
}

// What draws into the temporary buffer: the scene change's drawing part, or
// the output of the first target object when it is a standard drawing or a
// movie output; none for any other output.
Effect::OutputShaderEffect* bufferDrawer(const Render::ObjectContext& ctx)
{
    if (Effect::SceneChangeScript* sceneChange = sceneChangeOf(ctx)) return sceneChange;
    const Edit::Object* first = ctx.targets && !ctx.targets->empty() ? ctx.targets->front().get() : ctx.object.get();
    if (!first || first->effects.size() < 2) return nullptr;
    return dynamic_cast<Effect::BasicOutput*>(first->effects[1].get());
}

// The placement of a drawing into the temporary buffer: its own arguments only.
Render::OutputView drawRecord(const Render::ObjectContext& ctx, const float (&position)[3], const float (&rotation)[3],
                              float zoom, float alpha)
{
    Render::OutputView v;
    v.x = position[0], v.y = position[1], v.z = position[2];
    v.rx = rotation[0], v.ry = rotation[1], v.rz = rotation[2];
    v.sx = v.sy = v.sz = zoom;
    v.alpha = alpha;
    v.shine = 0.7f;
    v.blend = ctx.view.blend;
    v.samplerOverride = ctx.view.samplerOverride;
    return v;
}

// Draws the image (possibly none, for coloured geometry) into the frame
// through the copy of the context.
void drawIntoFrame(ScriptPluginInstance& run, const Render::ObjectContext& ctx, Render::ObjectContext& copy,
                   std::unique_ptr<Media::ResourceBuffer>& image)
{
    if (Effect::SceneChangeScript* sceneChange = sceneChangeOf(ctx)) {
        if (ctx.view.target) {
            if (image) {
                sceneChange->drawObject(copy, *ctx.view.target, *image);
            } else {
                Media::ResourceBuffer none;
                sceneChange->drawObject(copy, *ctx.view.target, none);
            }
        }
    } else {
        copy.outputVideo(image);
    }
    run.drawState = true;
}

// Draws through the copy with a geometry that the caller owns for the call.
void drawGeometry(ScriptPluginInstance& run, Render::ObjectContext& ctx, Media::VertexList& geometry,
                  std::shared_ptr<Media::VertexList> owned, float alpha)
{
    if (run.drawTarget) {
        Effect::OutputShaderEffect* drawer = bufferDrawer(ctx);
        if (!drawer) return;
        const float origin[3] = {0, 0, 0};
        const Render::OutputView record = drawRecord(ctx, origin, origin, 1.0f, alpha);
        if (run.objectImage) {
            drawer->drawToBuffer(record, *run.drawTarget, *run.objectImage, &geometry);
        } else {
            Media::ResourceBuffer none;
            drawer->drawToBuffer(record, *run.drawTarget, none, &geometry);
        }
        return;
    }
    Render::ObjectContext copy = ctx;
    copy.view.alpha *= alpha;
    copy.customGeometry = std::move(owned);
    drawIntoFrame(run, ctx, copy, run.objectImage);
}

// --- vertex tables ------------------------------------------------------------

// How the numbers of one table element are laid out.
enum class Layout { uv, uvNormal, colour, colourNormal };

struct PolygonTable {
    bool quads = false;  // one element per quadrilateral
    int vertices = 4;    // per polygon, for the per-vertex form
    Layout layout = Layout::uv;
    size_t numbers = 0;  // per element
    size_t elements = 0;
};

bool layoutOfVertex(size_t n, Layout& layout)
{
    switch (n) {
        case 5:
            layout = Layout::uv;
            return true;
        case 7:
            layout = Layout::colour;
            return true;
        case 8:
            layout = Layout::uvNormal;
            return true;
        case 10:
            layout = Layout::colourNormal;
            return true;
        default:
            return false;
    }
}

bool layoutOfQuad(size_t n, Layout& layout)
{
    switch (n) {
        case 20:
            layout = Layout::uv;
            return true;
        case 28:
            layout = Layout::colour;
            return true;
        case 32:
            layout = Layout::uvNormal;
            return true;
        case 40:
            layout = Layout::colourNormal;
            return true;
        default:
            return false;
    }
}

[[noreturn]] void invalidVertexNum(size_t elements, int vertices)
{
    char text[64];
    std::snprintf(text, sizeof text, "invalid vertex num (%d/%d)", static_cast<int>(elements), vertices);
    throw std::runtime_error(text);
}

// Reads the table at index 1 into numbers, element after element. Calls
// only Lua functions that do not raise on a table.
PolygonTable readPolygonTable(const LuaModule& m, lua_State* L, std::vector<float>& numbers)
{
    PolygonTable t;
    m.lua_rawgeti(L, 1, 1);
    const bool firstIsTable = m.lua_type(L, -1) == LUA_TTABLE;
    t.numbers = firstIsTable ? m.lua_objlen(L, -1) : 0;
    m.pop(L, 1);
    if (!firstIsTable) throw std::runtime_error("argument not table");
    t.elements = m.lua_objlen(L, 1);
    t.quads = t.numbers >= 20;
    if (!t.quads) {
        const double vertices = optionalNumber(m, L, 2, 4);
        t.vertices = static_cast<int>(std::clamp(finite(vertices), -2147483648.0, 2147483647.0));
        if ((t.vertices != 3 && t.vertices != 4) || t.elements % static_cast<size_t>(t.vertices) != 0)
            invalidVertexNum(t.elements, t.vertices);
    }
    if (!(t.quads ? layoutOfQuad(t.numbers, t.layout) : layoutOfVertex(t.numbers, t.layout)))
        throw std::runtime_error("invalid number of argument");
    numbers.clear();
    numbers.reserve(t.numbers * t.elements);
    for (size_t i = 1; i <= t.elements; ++i) {
        m.lua_rawgeti(L, 1, static_cast<int>(i));
        if (m.lua_type(L, -1) != LUA_TTABLE) {
            m.pop(L, 1);
            throw std::runtime_error("invalid number of argument");
        }
        size_t count = 0;
        m.lua_pushnil(L);
        while (m.lua_next(L, -2) != 0) {
            if (count++ < t.numbers) numbers.push_back(static_cast<float>(m.lua_tonumber(L, -1)));
            m.pop(L, 1);
        }
        m.pop(L, 1);
        if (count != t.numbers) throw std::runtime_error("invalid number of argument");
    }
    return t;
}

bool isTextured(Layout layout)
{
    return layout == Layout::uv || layout == Layout::uvNormal;
}

// One vertex of the stored kinds from its position, its texture position or
// colour, and its normal.
Media::XYZ_UV uvVertex(const float* p, float u, float v)
{
    return {p[0], p[1], p[2], u, v, 1.0f, 0.0f};
}

Media::XYZ_UV_NORM uvNormalVertex(const float* p, float u, float v, const float* n)
{
    return {p[0], p[1], p[2], n[0], n[1], n[2], u, v, 1.0f, 0.0f};
}

Media::XYZ_COL colourVertex(const float* p, const float* c)
{
    return {p[0], p[1], p[2], c[0], c[1], c[2], c[3]};
}

Media::XYZ_COL_NORM colourNormalVertex(const float* p, const float* c, const float* n)
{
    return {p[0], p[1], p[2], n[0], n[1], n[2], c[0], c[1], c[2], c[3]};
}

template <class Quad, class Triangle, class Make>
std::shared_ptr<Media::VertexList> buildList(const PolygonTable& t, size_t vertexCount, Make make)
{
    if (t.quads || t.vertices == 4) {
        auto list = std::make_shared<Quad>();
        list->vertices.reserve(vertexCount);
        for (size_t i = 0; i < vertexCount; ++i) list->vertices.push_back(make(i));
        return list;
    }
    auto list = std::make_shared<Triangle>();
    list->vertices.reserve(vertexCount);
    for (size_t i = 0; i < vertexCount; ++i) list->vertices.push_back(make(i));
    return list;
}

// The list of the table's kind; texture positions of the quad forms are
// pixels of the image (width w, height h), of the vertex forms 0 to 1.
std::shared_ptr<Media::VertexList> buildPolygons(const PolygonTable& t, const std::vector<float>& numbers, float w,
                                                 float h)
{
    const size_t n = t.numbers;
    const size_t vertexCount = t.quads ? t.elements * 4 : t.elements;
    // Element and corner of vertex i.
    const auto element = [&](size_t i) { return numbers.data() + (t.quads ? i / 4 : i) * n; };
    const auto corner = [&](size_t i) { return t.quads ? i % 4 : 0; };
    switch (t.layout) {
        case Layout::uv:
            return buildList<Media::VertexListQuadPosUv, Media::VertexListTrianglePosUv>(t, vertexCount, [&](size_t i) {
                const float* e = element(i);
                if (!t.quads) return uvVertex(e, e[3], e[4]);
                const size_t k = corner(i);
                return uvVertex(e + k * 3, e[12 + k * 2] / w, e[13 + k * 2] / h);
            });
        case Layout::uvNormal:
            return buildList<Media::VertexListQuadPosUvNorm, Media::VertexListTrianglePosUvNorm>(
                t, vertexCount, [&](size_t i) {
                    const float* e = element(i);
                    if (!t.quads) return uvNormalVertex(e, e[3], e[4], e + 5);
                    const size_t k = corner(i);
                    return uvNormalVertex(e + k * 3, e[12 + k * 2] / w, e[13 + k * 2] / h, e + 20 + k * 3);
                });
        case Layout::colour:
            return buildList<Media::VertexListQuadPosColor, Media::VertexListTrianglePosColor>(
                t, vertexCount, [&](size_t i) {
                    const float* e = element(i);
                    if (!t.quads) return colourVertex(e, e + 3);
                    const size_t k = corner(i);
                    return colourVertex(e + k * 3, e + 12 + k * 4);
                });
        case Layout::colourNormal:
            return buildList<Media::VertexListQuadPosColorNorm, Media::VertexListTrianglePosColorNorm>(
                t, vertexCount, [&](size_t i) {
                    const float* e = element(i);
                    if (!t.quads) return colourNormalVertex(e, e + 3, e + 7);
                    const size_t k = corner(i);
                    return colourNormalVertex(e + k * 3, e + 12 + k * 4, e + 28 + k * 3);
                });
    }
    return nullptr;
}

// --- options ------------------------------------------------------------------

struct BlendName {
    const char* name;
    int32_t mode;
};
// Built once, as the options read it.
constexpr BlendName blendNames[] = {
    {"none", 0},  {"add", 1},        {"sub", 2},         {"mul", 3},        {"screen", 4},     {"overlay", 5},
    {"light", 6}, {"dark", 7},       {"brightness", 8},  {"chroma", 9},     {"shadow", 10},    {"light_dark", 11},
    {"diff", 12}, {"alpha_add", 20}, {"alpha_add2", 21}, {"alpha_max", 22}, {"alpha_sub", 23},
};

Render::CameraControlState* cameraOf(const Render::ObjectContext& ctx)
{
    const auto& camera = ctx.view.camera;
    if (!camera || camera->effects.empty()) return nullptr;
    return dynamic_cast<Render::CameraControlState*>(camera->effects.front().get());
}

Render::CameraControlState& governingCamera(const Render::ObjectContext& ctx)
{
    Render::CameraControlState* camera = cameraOf(ctx);
    if (!camera) throw std::runtime_error("no camera control");
    return *camera;
}

// The camera fields in the order scripts read and write them; the up
// direction is seen negated.
constexpr const char* cameraKeys[11] = {"x", "y", "z", "d", "tx", "ty", "tz", "rz", "ux", "uy", "uz"};
constexpr int cameraSlots[11] = {0, 1, 2, 13, 4, 5, 6, 12, 8, 9, 10};

float cameraSign(int key)
{
    return key >= 8 ? -1.0f : 1.0f;
}

// The object whose effect list holds the run's effect.
const Edit::Object* ownerOf(const Render::ObjectContext& ctx, const Effect::EffectBase* effect)
{
    if (ctx.object && Edit::findEffectIndex(ctx.object->effects, effect) >= 0) return ctx.object.get();
    if (ctx.targets)
        for (const auto& t : *ctx.targets)
            if (t && Edit::findEffectIndex(t->effects, effect) >= 0) return t.get();
    return nullptr;
}

// The name of the script filter n places from the effect (counting only
// enabled ones when skip is set); empty outside the list or on another kind.
std::string scriptNameAt(const Edit::Object* owner, const Effect::EffectBase* effect, int64_t n, bool skip)
{
    if (!owner) return {};
    const auto& effects = owner->effects;
    int64_t i = Edit::findEffectIndex(effects, effect);
    if (i < 0) return {};
    const int64_t size = static_cast<int64_t>(effects.size());
    while (n != 0) {
        const int64_t step = n > 0 ? 1 : -1;
        i += step;
        if (i < 0 || i >= size) return {};
        if (!skip || !effects[static_cast<size_t>(i)]->disable) n -= step;
    }
    const auto* filter = dynamic_cast<const Effect::ScriptFilter*>(effects[static_cast<size_t>(i)].get());
    if (!filter || !filter->name) return {};
    return System::String::wideToUtf8(filter->name);
}

}  // namespace

namespace Api {

int draw(lua_State* L)
{
    const LuaModule& m = engine();
    ScriptPluginInstance& run = instance();
    const float position[3] = {static_cast<float>(optionalNumber(m, L, 1, 0)),
                               static_cast<float>(optionalNumber(m, L, 2, 0)),
                               static_cast<float>(optionalNumber(m, L, 3, 0))};
    const auto zoom = static_cast<float>(optionalNumber(m, L, 4, 1));
    const auto alpha = static_cast<float>(optionalNumber(m, L, 5, 1));
    const float rotation[3] = {static_cast<float>(optionalNumber(m, L, 6, 0)),
                               static_cast<float>(optionalNumber(m, L, 7, 0)),
                               static_cast<float>(optionalNumber(m, L, 8, 0))};
    {
        Render::ObjectContext& ctx = run.getRenderVideoTarget();
        if (isEmptyImage(run.objectImage.get())) return 0;
        if (run.drawTarget) {
            if (Effect::OutputShaderEffect* drawer = bufferDrawer(ctx))
                drawer->drawToBuffer(drawRecord(ctx, position, rotation, zoom, alpha), *run.drawTarget,
                                     *run.objectImage);
            return 0;
        }
        run.readObjectValues();
        Render::ObjectContext copy = ctx;
        Render::OutputView& v = copy.view;
        v.x += position[0], v.y += position[1], v.z += position[2];
        v.sx *= zoom, v.sy *= zoom, v.sz *= zoom;
        v.alpha *= alpha;
        v.rx += rotation[0], v.ry += rotation[1], v.rz += rotation[2];
        drawIntoFrame(run, ctx, copy, run.objectImage);
    }
    return 0;
}

int drawpoly(lua_State* L)
{
    const LuaModule& m = engine();
    ScriptPluginInstance& run = instance();
    if (m.lua_type(L, 1) == LUA_TTABLE) {
        thread_local std::vector<float> numbers;
        {
            Render::ObjectContext& ctx = run.getRenderVideoTarget();
            run.readObjectValues();
            const PolygonTable t = readPolygonTable(m, L, numbers);
            const float alpha = static_cast<float>(optionalNumber(m, L, t.quads ? 2 : 3, 1));
            const Media::ResourceBuffer* image = run.objectImage.get();
            if (isTextured(t.layout) && isEmptyImage(image)) return 0;
            const float w = image ? static_cast<float>(image->width) : 1.0f;
            const float h = image ? static_cast<float>(image->height) : 1.0f;
            std::shared_ptr<Media::VertexList> list = buildPolygons(t, numbers, w, h);
            if (!list || list->isEmpty()) return 0;
            Media::VertexList& geometry = *list;
            drawGeometry(run, ctx, geometry, std::move(list), alpha);
        }
        return 0;
    }

    // The four corners, then optionally their texture positions and alpha.
    float corners[12];
    for (int i = 0; i < 12; ++i) corners[i] = static_cast<float>(m.luaL_checknumber(L, 1 + i));
    const bool mapped = !absent(m, L, 13);
    float uv[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    if (mapped)
        for (int i = 0; i < 8; ++i) uv[i] = static_cast<float>(m.luaL_checknumber(L, 13 + i));
    const auto alpha = static_cast<float>(optionalNumber(m, L, 21, 1));
    {
        Render::ObjectContext& ctx = run.getRenderVideoTarget();
        run.readObjectValues();
        const Media::ResourceBuffer* image = run.objectImage.get();
        if (isEmptyImage(image)) return 0;
        static constexpr float unit[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        const float size[2] = {static_cast<float>(image->width), static_cast<float>(image->height)};
        // The shared quad of the drawing resources: no list is made.
        Media::VertexListQuadPosUvCommon& quad = *Resource::ResourceService::Get().shaders.centeredQuad;
        quad.vertices.resize(4);
        for (int k = 0; k < 4; ++k) {
            const float u = mapped ? std::clamp(uv[k * 2] / size[0], 0.0f, 1.0f) : unit[k * 2];
            const float v = mapped ? std::clamp(uv[k * 2 + 1] / size[1], 0.0f, 1.0f) : unit[k * 2 + 1];
            quad.vertices[k] = {corners[k * 3], corners[k * 3 + 1], corners[k * 3 + 2], u, v, 1.0f, 0.0f};
        }
        // A reference without ownership: the resource service keeps the quad.
        drawGeometry(run, ctx, quad, std::shared_ptr<Media::VertexList>(std::shared_ptr<void>(), &quad), alpha);
    }
    return 0;
}

int setoption(lua_State* L)
{
    const LuaModule& m = engine();
    ScriptPluginInstance& run = instance();
    const std::string_view name = checkText(m, L, 1);
    if (name == "drawtarget" || name == "dst") {
        std::string_view target = checkText(m, L, 2);
        if (target == "tmp") target = "tempbuffer";
        if (target == "frm") target = "framebuffer";
        if (target != "tempbuffer" && target != "framebuffer") throw std::runtime_error("invalid drawtarget type");
        const bool sized = target == "tempbuffer" && !absent(m, L, 3);
        double w = 0, h = 0;
        if (sized) {
            w = m.luaL_checknumber(L, 3);
            h = m.luaL_checknumber(L, 4);
        }
        {
            Render::ObjectContext& ctx = run.getRenderVideoTarget();
            if (target == "framebuffer") {
                run.drawTarget.reset();
            } else if (!ctx.cache) {
                run.drawTarget.reset();
            } else if (!sized) {
                run.drawTarget = ctx.cache->find("tempbuffer");
            } else {
                const double side = Media::ResourceBuffer::maxSide;
                const auto width = static_cast<uint32_t>(std::clamp(std::round(finite(w)), 1.0, side));
                const auto height = static_cast<uint32_t>(std::clamp(std::round(finite(h)), 1.0, side));
                Platform::Gpu::GpuLock lock;
                run.drawTarget = ctx.cache->getOrCreate("tempbuffer", width, height);
                const float clear[4] = {0, 0, 0, 0};
                run.drawTarget->clear(clear);
            }
            if (run.drawTarget && run.drawTarget.get() == run.pixels.cachedSource) run.pixels.drop();
        }
        return 0;
    }
    if (name == "focus_mode") {
        const bool fixed = !absent(m, L, 2) && m.lua_type(L, 2) == LUA_TSTRING && checkText(m, L, 2) == "fixed_size";
        Render::ObjectContext& ctx = run.getRenderVideoTarget();
        if (fixed) ctx.fixedSize = true;
        return 0;
    }
    if (name == "sampler") {
        const std::string_view value = m.lua_type(L, 2) == LUA_TSTRING ? checkText(m, L, 2) : std::string_view();
        const int entry = value == "clip"    ? Effect::OutputShaderEffect::samplerClip
                          : value == "clamp" ? Effect::OutputShaderEffect::samplerClamp
                          : value == "loop"  ? Effect::OutputShaderEffect::samplerLoop
                                             : -1;
        {
            Render::ObjectContext& ctx = run.getRenderVideoTarget();
            if (entry < 0) {
                ctx.view.samplerOverride.reset();
            } else {
                Platform::Gpu::GpuLock lock;
                ctx.view.samplerOverride = Resource::ResourceService::Get().samplerStates.get(entry);
            }
        }
        return 0;
    }
    if (name == "blend") {
        int32_t mode = 0;
        if (m.lua_type(L, 2) == LUA_TNUMBER) {
            mode = Effect::OutputShaderEffect::clampBlend(
                static_cast<int32_t>(std::clamp(finite(m.lua_tonumber(L, 2)), -1.0, 24.0)));
        } else {
            const std::string_view text = checkText(m, L, 2);
            const auto* found = std::find_if(std::begin(blendNames), std::end(blendNames),
                                             [&](const BlendName& b) { return text == b.name; });
            if (found == std::end(blendNames)) throw std::runtime_error("invalid blend type");
            mode = found->mode;
        }
        run.getRenderVideoTarget().view.blend = mode;
        return 0;
    }
    if (name == "culling") {
        const lua_Integer value = m.luaL_checkinteger(L, 2);
        run.getRenderVideoTarget().view.hideBackFace = value != 0;
        return 0;
    }
    if (name == "billboard") {
        const lua_Integer value = m.luaL_checkinteger(L, 2);
        run.getRenderVideoTarget().view.orientation =
            static_cast<int32_t>(std::clamp<lua_Integer>(value, INT32_MIN, INT32_MAX));
        return 0;
    }
    if (name == "draw_state") {
        run.drawState = m.lua_toboolean(L, 2) != 0;
        return 0;
    }
    if (name == "camera_param") {
        if (m.lua_type(L, 2) != LUA_TTABLE) throw std::runtime_error("camera_param needs a table");
        float values[11];
        for (int k = 0; k < 11; ++k) {
            m.lua_getfield(L, 2, cameraKeys[k]);
            values[k] = static_cast<float>(m.lua_tonumber(L, -1));
            m.pop(L, 1);
        }
        Render::CameraControlState& camera = governingCamera(run.getRenderVideoTarget());
        // Adding 0 keeps a negated 0 from reading back as -0.
        for (int k = 0; k < 11; ++k) camera.effectCamera.values[cameraSlots[k]] = values[k] * cameraSign(k) + 0.0f;
        return 0;
    }
    if (name == "antialias" || name == "shadow") return 0;
    System::Log::script(run.scriptName.c_str(), "invalid set option name=%s", std::string(name));
    return 0;
}

int getoption(lua_State* L)
{
    const LuaModule& m = engine();
    ScriptPluginInstance& run = instance();
    const std::string_view name = checkText(m, L, 1);
    if (name == "track_mode") {
        size_t length = 0;
        const char* text = m.lua_tolstring(L, 2, &length);
        thread_local std::string movement;
        movement.clear();
        {
            const Effect::EffectItemNumber* item = text ? run.findNumberItem(std::string(text, length)) : nullptr;
            if (!item) throw std::runtime_error("invalid track name");
            if (item->movement && item->movement->name && std::wcscmp(item->movement->name, L"移動無し") != 0)
                movement = System::String::wideToUtf8(item->movement->name);
        }
        if (movement.empty()) {
            m.lua_pushinteger(L, 0);
        } else {
            m.lua_pushstring(L, movement.c_str());
        }
        return 1;
    }
    if (name == "section_num") {
        int32_t sections = 1;
        if (run.objectContext && run.objectContext->object)
            sections = run.objectContext->object->midPointCount() + 1;
        else if (run.valueContext)
            sections = run.valueContext->object.midPointCount() + 1;
        m.lua_pushinteger(L, sections);
        return 1;
    }
    if (name == "multi_object" || name == "camera_mode" || name == "gui") {
        bool value = false;
        {
            const Render::ObjectContext& ctx = run.getRenderVideoTarget();
            value = name == "multi_object"  ? ctx.individualCount != 1
                    : name == "camera_mode" ? cameraOf(ctx) != nullptr
                                            : ctx.anchors != nullptr;
        }
        m.lua_pushboolean(L, value ? 1 : 0);
        return 1;
    }
    if (name == "camera_param") {
        float values[11];
        {
            const Render::CameraControlState& camera = governingCamera(run.getRenderVideoTarget());
            for (int k = 0; k < 11; ++k) values[k] = camera.effectCamera.values[cameraSlots[k]] * cameraSign(k) + 0.0f;
        }
        m.lua_createtable(L, 0, 11);
        for (int k = 0; k < 11; ++k) {
            m.lua_pushnumber(L, values[k]);
            m.lua_setfield(L, -2, cameraKeys[k]);
        }
        return 1;
    }
    if (name == "script_name") {
        const double offset = optionalNumber(m, L, 2, 0);
        const bool skip = m.lua_toboolean(L, 3) != 0;
        thread_local std::string found;
        {
            const Render::ObjectContext& ctx = run.getRenderVideoTarget();
            const Effect::ScriptEffect& effect = run.getEffect();
            const auto n = static_cast<int64_t>(std::clamp(finite(offset), -1e9, 1e9));
            found = scriptNameAt(ownerOf(ctx, &effect), &effect, n, skip);
        }
        m.lua_pushstring(L, found.c_str());
        return 1;
    }
    throw std::runtime_error("invalid get option name");
}

}  // namespace Api

}  // namespace Plugin
