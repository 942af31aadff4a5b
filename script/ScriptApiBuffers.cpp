// The script functions on GPU images: buffer names, copy and clear, and the
// pixel reads and writes. Reads go through a CPU copy of the buffer kept in
// the run, so reading every pixel of an object costs one read-back.
//
// As in every body, arguments are read into plain values first and the GPU
// work (with its lock, which must never be skipped by a Lua raise) happens
// in a scope of its own before the results are pushed.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "core/Log.h"
#include "core/StringConvert.h"
#include "media/Direct3DService.h"
#include "media/PixelFormat.h"
#include "media/ResourceBuffer.h"
#include "media/resource/FrameDraw.h"
#include "media/resource/RenderBuffer.h"
#include "media/resource/ResourceConvert.h"
#include "media/resource/ResourceService.h"
#include "media/resource/ShaderBufferInstance.h"
#include "platform/gpu/GpuLock.h"
#include "render/CacheService.h"
#include "render/ObjectContext.h"
#include "render/ResourceCache.h"
#include "script/LuaHost.h"
#include "script/ScriptApi.h"
#include "script/ScriptShaders.h"

namespace Plugin {

using namespace Lua;
using Platform::Gpu::GpuLock;

namespace {

enum class Kind { none, object, cache, frame, image };

// A name with its short forms spelled out.
std::string_view longName(std::string_view name, bool frameShort)
{
    if (name == "tmp") return "tempbuffer";
    if (name == "obj") return "object";
    if (frameShort && name == "frm") return "framebuffer";
    return name;
}

Kind kindOf(std::string_view name)
{
    if (name == "object") return Kind::object;
    if (name == "tempbuffer" || name.starts_with("cache:")) return Kind::cache;
    if (name == "framebuffer") return Kind::frame;
    if (name.starts_with("image:")) return Kind::image;
    return Kind::none;
}

// One of the run's images: the object image or a cache entry, or the frame.
struct Buffer {
    Media::ResourceBuffer* image = nullptr;
    Media::RenderBuffer* frame = nullptr;
    std::shared_ptr<Media::ResourceBuffer> hold;

    explicit operator bool() const { return image || frame; }
    uint32_t width() const { return image ? image->width : frame ? frame->width : 0; }
    uint32_t height() const { return image ? image->height : frame ? frame->height : 0; }
    bool empty() const { return width() == 0 || height() == 0; }
    const void* identity() const { return image ? static_cast<const void*>(image) : frame; }
    std::shared_ptr<Platform::Gpu::ShaderResourceView> view() const
    {
        if (image) {
            if (!image->shaderResourceView) image->createShaderResourceView();
            return image->shaderResourceView;
        }
        return frame->createShaderResourceView();
    }
    std::shared_ptr<Platform::Gpu::UnorderedAccessView> access() const
    {
        if (image) {
            if (!image->unorderedAccessView) image->createUnorderedAccessView();
            return image->unorderedAccessView;
        }
        return frame->createUnorderedAccessView();
    }
};

Resource::ResourceService& resources()
{
    return Resource::ResourceService::Get();
}

Media::PixelShader& builtinShader(int entry)
{
    return resources().shaders.pixelShaders[entry];
}

void logInvalidBuffer(const ScriptPluginInstance& run, std::string_view name)
{
    const std::string text = name.empty() ? std::string("unknown") : std::string(name);
    System::Log::script(run.scriptName.c_str(), "invalid buffer type. name=%s", text);
}

// A name resolved for reading; logs and gives nothing when it does not resolve.
Buffer resolveForReading(ScriptPluginInstance& run, std::string_view name)
{
    Buffer b;
    switch (kindOf(name)) {
        case Kind::object:
            b.image = run.objectImage.get();
            break;
        case Kind::cache:
            if (Render::ResourceCache* cache = run.getRenderVideoTarget().cache) {
                b.hold = cache->find(std::string(name));
                b.image = b.hold.get();
            }
            break;
        case Kind::frame:
            b.frame = run.getRenderVideoTarget().view.target;
            break;
        default:
            break;
    }
    if (!b) logInvalidBuffer(run, name);
    return b;
}

Buffer objectOrFrame(ScriptPluginInstance& run, bool frame)
{
    Buffer b;
    if (frame)
        b.frame = run.getRenderVideoTarget().view.target;
    else
        b.image = run.objectImage.get();
    return b;
}

// target <- source through the plain copy, replacing the target's content.
void drawCopy(const Buffer& target, const Buffer& source)
{
    GpuLock lock;
    Media::PixelShader& copy = builtinShader(Resource::ShaderList::copy);
    if (target.image && source.image)
        copy.draw(*target.image, *source.image, nullptr);
    else if (target.image)
        Media::FrameDraw::draw(copy, *target.image, *source.frame);
    else if (source.image)
        Media::FrameDraw::draw(copy, *target.frame, *source.image, nullptr, nullptr);
}

std::atomic<uint64_t> readBackCount{0};

// The buffer as straight BGRA words in the run's read-back cache.
const std::vector<uint32_t>& readBack(ScriptPluginInstance::PixelState& pixels, const Buffer& b)
{
    const uint32_t w = b.width(), h = b.height();
    if (pixels.cachedSource == b.identity() && pixels.cachedWidth == w && pixels.cachedHeight == h)
        return pixels.cached;
    pixels.drop();
    pixels.cached.resize(static_cast<size_t>(w) * h);
    readBackCount.fetch_add(1, std::memory_order_relaxed);
    {
        GpuLock lock;
        Media::RenderBuffer& converted = resources().convertPool.target(Media::PixelFormat::B8G8R8A8_UNORM, w, h);
        Media::FrameDraw::draw(builtinShader(Resource::ShaderList::unpremultiply), converted, b.view(), nullptr);
        converted.copyToRGBA(pixels.cached.data());
    }
    pixels.cachedSource = b.identity();
    pixels.cachedWidth = w;
    pixels.cachedHeight = h;
    return pixels.cached;
}

int32_t roundHalfAway(float v)
{
    return static_cast<int32_t>(std::lround(v));
}

int32_t pixelTypeOf(std::string_view text, int32_t fallback)
{
    if (text == "rgb") return 1;
    if (text == "yc") return 2;
    if (text == "col") return 0;
    return fallback;
}

// The constants of the one-pixel compute shaders.
struct PixelWriteConstants {
    float color[4];
    int32_t position[2];
    int32_t blend;
    int32_t padding;
};
static_assert(sizeof(PixelWriteConstants) == 32);

struct PixelCopyConstants {
    int32_t destination[2];
    int32_t source[2];
    int32_t blend;
    int32_t padding[3];
};
static_assert(sizeof(PixelCopyConstants) == 32);

void dispatchPixel(int shader, const void* constants, const Buffer& target, const Buffer* source)
{
    GpuLock lock;
    auto& d3d = Media::Direct3DService::Get();
    Resource::ResourceService& r = resources();
    d3d.context->csSetConstantBuffer(0, r.convertPool.constants(constants, 32));
    d3d.context->csSetUnorderedAccessView(0, target.access());
    if (source) d3d.context->csSetShaderResource(0, source->view());
    r.shaders.computeShaders[shader].dispatch(1, 1, 1);
    if (source) d3d.context->csSetShaderResource(0, nullptr);
    d3d.context->csSetUnorderedAccessView(0, nullptr);
}

int32_t formatOf(std::string_view text)
{
    if (text == "rgba") return Media::PixelFormat::R8G8B8A8_UNORM;
    if (text == "bgra") return Media::PixelFormat::B8G8R8A8_UNORM;
    return 0;
}

std::string_view optionalText(const LuaModule& m, lua_State* L, int index, std::string_view fallback)
{
    if (m.lua_type(L, index) <= LUA_TNIL) return fallback;
    size_t length = 0;
    const char* text = m.luaL_checklstring(L, index, &length);
    return {text, length};
}

std::string_view checkText(const LuaModule& m, lua_State* L, int index)
{
    size_t length = 0;
    const char* text = m.luaL_checklstring(L, index, &length);
    return {text, length};
}

// The buffer names of a shader argument: a name or a table of names in
// traversal order. The texts stay Lua's while the arguments are on the stack.
void collectNames(const LuaModule& m, lua_State* L, int index, std::vector<std::string_view>& names)
{
    names.clear();
    const int type = m.lua_type(L, index);
    if (type == LUA_TSTRING) {
        names.push_back(checkText(m, L, index));
    } else if (type == LUA_TTABLE) {
        m.lua_pushnil(L);
        while (m.lua_next(L, index) != 0) {
            if (m.lua_type(L, -1) == LUA_TSTRING) {
                size_t length = 0;
                const char* text = m.lua_tolstring(L, -1, &length);
                names.emplace_back(text, length);
            }
            m.pop(L, 1);
        }
    }
}

// A constants table as floats padded to whole groups of four.
void collectConstants(const LuaModule& m, lua_State* L, int index, std::vector<float>& constants)
{
    constants.clear();
    if (m.lua_type(L, index) != LUA_TTABLE) return;
    const size_t count = m.lua_objlen(L, index);
    // A constant buffer holds at most 4096 groups.
    if (count > 4096 * 4) throw std::runtime_error("too many shader constants");
    for (size_t i = 1; i <= count; ++i) {
        m.lua_rawgeti(L, index, static_cast<int>(i));
        constants.push_back(static_cast<float>(m.lua_tonumber(L, -1)));
        m.pop(L, 1);
    }
    while (constants.size() % 4 != 0) constants.push_back(0.0f);
}

std::unique_ptr<Media::ShaderBufferInstance> wrap(const Buffer& b)
{
    if (b.image) return std::make_unique<Media::ShaderResourceBuffer>(*b.image);
    return std::make_unique<Media::ShaderRenderBuffer>(*b.frame);
}

// An input of a pass: through a private copy when the pass also writes it.
std::shared_ptr<Platform::Gpu::ShaderResourceView> inputView(
    const Buffer& input, Media::ShaderBufferInstance& wrapper,
    const std::vector<std::pair<Buffer, std::unique_ptr<Media::ShaderBufferInstance>>>& outputs)
{
    for (const auto& [buffer, output] : outputs)
        if (buffer.identity() == input.identity()) return output->getCopyView();
    return wrapper.getShaderResourceView();
}

int blendEntryOf(std::string_view name)
{
    if (name == "copy") return 4;
    if (name == "draw") return 0;
    if (name == "mask") return 8;
    if (name == "add") return 12;
    return -1;
}

int samplerEntryOf(std::string_view name)
{
    if (name == "clip") return 0;
    if (name == "clamp") return 1;
    if (name == "loop") return 2;
    if (name == "mirror") return 3;
    if (name == "dot") return 5;
    return -1;
}

using Bound = std::vector<std::pair<Buffer, std::unique_ptr<Media::ShaderBufferInstance>>>;

void bindInputs(ScriptPluginInstance& run, const std::vector<std::string_view>& names, const Bound& outputs,
                Bound& inputs, std::vector<std::shared_ptr<Platform::Gpu::ShaderResourceView>>& views)
{
    for (std::string_view name : names) {
        Buffer b = resolveForReading(run, name);
        if (!b) continue;
        auto wrapper = wrap(b);
        views.push_back(inputView(b, *wrapper, outputs));
        inputs.emplace_back(std::move(b), std::move(wrapper));
    }
}

}  // namespace

namespace Api {

uint64_t pixelReadBacks()
{
    return readBackCount.load(std::memory_order_relaxed);
}

int copybuffer(lua_State* L)
{
    const ScriptRunState& state = runState();
    const LuaModule& m = *state.engine;
    ScriptPluginInstance& run = *state.instance;
    const std::string_view destination = longName(checkText(m, L, 1), false);
    const std::string_view source = longName(checkText(m, L, 2), true);

    bool copied = false;
    {
        Render::ObjectContext& ctx = run.getRenderVideoTarget();
        const Kind to = kindOf(destination);
        const Kind from = kindOf(source);
        if (to == Kind::none || to == Kind::image || from == Kind::none || (to == Kind::frame && from == Kind::frame) ||
            (to == Kind::object && from == Kind::object) || (to == Kind::frame && from == Kind::image))
            throw std::runtime_error("invalid buffer type");

        // The source, or false without an error when it is missing or empty.
        Buffer src;
        std::unique_ptr<Media::ResourceBuffer> loaded;
        if (from == Kind::object) {
            src.image = run.objectImage.get();
        } else if (from == Kind::frame) {
            src.frame = ctx.view.target;
        } else if (from == Kind::cache) {
            if (ctx.cache) src.hold = ctx.cache->find(std::string(source));
            src.image = src.hold.get();
        } else {
            const std::wstring path = resolveScriptPath(source.substr(6));
            if (auto* caches = Cache::CacheService::find())
                if (auto picture = caches->image.getImage(path)) {
                    GpuLock lock;
                    loaded = Media::ResourceConvert::createFromImage(*picture, {});
                }
            src.image = loaded.get();
        }
        if (src && !src.empty()) {
            if (to == Kind::object) {
                GpuLock lock;
                if (from == Kind::frame)
                    run.objectImage = src.frame->toResourceBuffer(true);
                else if (loaded)
                    run.objectImage = std::move(loaded);
                else
                    run.objectImage = src.image->clone();
            } else if (to == Kind::cache) {
                if (!ctx.cache) throw std::runtime_error("invalid buffer type");
                const std::string name(destination);
                if (loaded) {
                    ctx.cache->insert(name, std::shared_ptr<Media::ResourceBuffer>(std::move(loaded)));
                } else {
                    // A copy of an entry onto itself reads a private copy.
                    std::unique_ptr<Media::ResourceBuffer> own;
                    if (src.image && destination == source) {
                        own = src.image->clone();
                        src.image = own.get();
                    }
                    Buffer dst;
                    dst.hold = ctx.cache->getOrCreate(name, src.width(), src.height());
                    dst.image = dst.hold.get();
                    drawCopy(dst, src);
                }
                // Drawing into the temporary buffer goes on in its new entry.
                if (run.drawTarget && name == "tempbuffer") run.drawTarget = ctx.cache->find(name);
            } else {
                Buffer dst;
                dst.frame = ctx.view.target;
                if (!dst) throw std::runtime_error("invalid buffer type");
                if (dst.width() != src.width() || dst.height() != src.height())
                    throw std::runtime_error("different buffer size");
                drawCopy(dst, src);
            }
            copied = true;
            if (to == Kind::object) {
                run.pixels.drop();
                run.refreshObjectValues();
            }
        }
    }
    m.lua_pushboolean(L, copied ? 1 : 0);
    return 1;
}

int clearbuffer(lua_State* L)
{
    const ScriptRunState& state = runState();
    const LuaModule& m = *state.engine;
    ScriptPluginInstance& run = *state.instance;
    const std::string_view name = checkText(m, L, 1);
    const bool coloured = m.lua_type(L, 2) > LUA_TNIL;
    const auto c = coloured ? static_cast<uint32_t>(m.luaL_checkinteger(L, 2)) : 0u;
    const float color[4] = {coloured ? static_cast<float>((c >> 16) & 0xFF) / 255.0f : 0.0f,
                            coloured ? static_cast<float>((c >> 8) & 0xFF) / 255.0f : 0.0f,
                            coloured ? static_cast<float>(c & 0xFF) / 255.0f : 0.0f, coloured ? 1.0f : 0.0f};
    {
        Render::ObjectContext& ctx = run.getRenderVideoTarget();
        Buffer b;
        switch (kindOf(name)) {
            case Kind::object:
                b.image = run.objectImage.get();
                break;
            case Kind::cache:
                if (ctx.cache) b.hold = ctx.cache->find(std::string(name));
                b.image = b.hold.get();
                break;
            case Kind::frame:
                b.frame = ctx.view.target;
                break;
            default:
                throw std::runtime_error("invalid buffer type. target");
        }
        if (b && !b.empty()) {
            GpuLock lock;
            if (b.image) {
                b.image->clear(color);
            } else {
                if (!b.frame->renderTargetView) b.frame->createRenderTargetView();
                Media::Direct3DService::Get().context->clearRenderTargetView(b.frame->renderTargetView, color);
            }
        }
    }
    return 0;
}

int pixeloption(lua_State* L)
{
    const ScriptRunState& state = runState();
    const LuaModule& m = *state.engine;
    ScriptPluginInstance::PixelState& pixels = state.instance->pixels;
    const std::string_view option = checkText(m, L, 1);
    if (option == "blend") {
        pixels.blend = m.lua_type(L, 2) <= LUA_TNIL ? -1 : static_cast<int32_t>(m.luaL_checkinteger(L, 2));
        return 0;
    }
    const std::string_view value = optionalText(m, L, 2, {});
    if (option == "type") {
        pixels.type = pixelTypeOf(value, 0);
    } else if (option == "get") {
        pixels.getFrame = value == "framebuffer" || value == "frm";
        pixels.drop();
    } else if (option == "put") {
        pixels.putFrame = value == "framebuffer" || value == "frm";
    } else {
        throw std::runtime_error("unsupported");
    }
    return 0;
}

int getpixel(lua_State* L)
{
    const ScriptRunState& state = runState();
    const LuaModule& m = *state.engine;
    ScriptPluginInstance& run = *state.instance;
    const int top = m.lua_gettop(L);
    const lua_Integer x = top >= 1 && m.lua_type(L, 1) > LUA_TNIL ? m.luaL_checkinteger(L, 1) : 0;
    const lua_Integer y = top >= 2 && m.lua_type(L, 2) > LUA_TNIL ? m.luaL_checkinteger(L, 2) : 0;
    const int32_t type = pixelTypeOf(optionalText(m, L, 3, {}), run.pixels.type);

    uint32_t width = 0, height = 0, pixel = 0;
    bool found = false;
    {
        const Buffer b = objectOrFrame(run, run.pixels.getFrame);
        width = b.width();
        height = b.height();
        if (top > 0 && b && !b.empty()) {
            const std::vector<uint32_t>& words = readBack(run.pixels, b);
            const auto px = static_cast<uint32_t>(std::clamp<lua_Integer>(x, 0, width - 1));
            const auto py = static_cast<uint32_t>(std::clamp<lua_Integer>(y, 0, height - 1));
            pixel = words[static_cast<size_t>(py) * width + px];
            found = true;
        }
    }
    if (top == 0) {
        m.lua_pushinteger(L, width);
        m.lua_pushinteger(L, height);
        return 2;
    }
    if (!found) return 0;
    const uint32_t a = pixel >> 24, r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    if (type == 0) {
        m.lua_pushinteger(L, pixel & 0xFFFFFF);
        m.lua_pushnumber(L, static_cast<double>(a) / 255.0);
        return 2;
    }
    if (type == 1) {
        const uint32_t values[4] = {r, g, b, a};
        for (uint32_t v : values) m.lua_pushinteger(L, v);
        return 4;
    }
    constexpr float scale = 16.062746f;
    const float R = static_cast<float>(r) * scale, G = static_cast<float>(g) * scale, B = static_cast<float>(b) * scale;
    const int32_t values[4] = {
        roundHalfAway(0.299f * R + 0.587f * G + 0.114f * B), roundHalfAway(-0.169f * R - 0.331f * G + 0.5f * B),
        roundHalfAway(0.5f * R - 0.419f * G - 0.081f * B), roundHalfAway(static_cast<float>(a) * scale)};
    for (int32_t v : values) m.lua_pushinteger(L, v);
    return 4;
}

int putpixel(lua_State* L)
{
    const ScriptRunState& state = runState();
    const LuaModule& m = *state.engine;
    ScriptPluginInstance& run = *state.instance;
    const int top = m.lua_gettop(L);
    if (top == 0) {
        uint32_t width = 0, height = 0;
        {
            const Buffer b = objectOrFrame(run, run.pixels.putFrame);
            width = b.width();
            height = b.height();
        }
        m.lua_pushinteger(L, width);
        m.lua_pushinteger(L, height);
        return 2;
    }
    PixelWriteConstants c{};
    c.position[0] = static_cast<int32_t>(m.luaL_checkinteger(L, 1));
    c.position[1] = static_cast<int32_t>(m.luaL_checkinteger(L, 2));
    c.blend = run.pixels.blend;
    float rgba[4];
    if (run.pixels.type == 0) {
        const auto colour = static_cast<uint32_t>(m.luaL_checkinteger(L, 3));
        rgba[0] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
        rgba[1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
        rgba[2] = static_cast<float>(colour & 0xFF) / 255.0f;
        rgba[3] = static_cast<float>(m.luaL_checknumber(L, 4));
    } else if (run.pixels.type == 1) {
        for (int i = 0; i < 4; ++i) rgba[i] = static_cast<float>(m.luaL_checkinteger(L, 3 + i)) / 255.0f;
    } else {
        const double yv = static_cast<double>(m.luaL_checkinteger(L, 3));
        const double cb = static_cast<double>(m.luaL_checkinteger(L, 4));
        const double cr = static_cast<double>(m.luaL_checkinteger(L, 5));
        const auto av = static_cast<float>(m.luaL_checkinteger(L, 6));
        constexpr double k = 255.0 / 4096.0;
        rgba[2] = static_cast<float>(std::round((cb * 1.772 + yv) * k)) / 255.0f;
        rgba[1] = static_cast<float>(std::round((yv - cb * 0.344 - cr * 0.714) * k)) / 255.0f;
        rgba[0] = static_cast<float>(std::round((cr * 1.402 + yv) * k)) / 255.0f;
        rgba[3] = static_cast<float>(std::lround(av * static_cast<float>(k))) / 255.0f;
    }
    c.color[0] = rgba[0] * rgba[3];
    c.color[1] = rgba[1] * rgba[3];
    c.color[2] = rgba[2] * rgba[3];
    c.color[3] = rgba[3];
    {
        const Buffer b = objectOrFrame(run, run.pixels.putFrame);
        if (b && !b.empty()) {
            holdGpuForPixels();
            dispatchPixel(0, &c, b, nullptr);
        }
    }
    return 0;
}

int copypixel(lua_State* L)
{
    const ScriptRunState& state = runState();
    const LuaModule& m = *state.engine;
    ScriptPluginInstance& run = *state.instance;
    PixelCopyConstants c{};
    c.destination[0] = static_cast<int32_t>(m.luaL_checkinteger(L, 1));
    c.destination[1] = static_cast<int32_t>(m.luaL_checkinteger(L, 2));
    c.source[0] = static_cast<int32_t>(m.luaL_checkinteger(L, 3));
    c.source[1] = static_cast<int32_t>(m.luaL_checkinteger(L, 4));
    c.blend = run.pixels.blend;
    {
        const Buffer target = objectOrFrame(run, run.pixels.putFrame);
        const Buffer source = objectOrFrame(run, run.pixels.getFrame);
        if (target && !target.empty() && source && !source.empty()) {
            holdGpuForPixels();
            if (run.pixels.putFrame == run.pixels.getFrame)
                dispatchPixel(1, &c, target, nullptr);
            else
                dispatchPixel(2, &c, target, &source);
        }
    }
    return 0;
}

int getpixeldata(lua_State* L)
{
    const ScriptRunState& state = runState();
    const LuaModule& m = *state.engine;
    ScriptPluginInstance& run = *state.instance;
    const std::string_view name = checkText(m, L, 1);
    const std::string_view formatText = optionalText(m, L, 2, "rgba");
    const int32_t format = formatOf(formatText);
    if (format == 0) {
        System::Log::script(run.scriptName.c_str(), "invalid format type. name=%s", std::string(formatText));
        return 0;
    }
    uint32_t width = 0, height = 0;
    {
        const Buffer b = resolveForReading(run, name);
        width = b.width();
        height = b.height();
    }
    if (width == 0 || height == 0) return 0;
    // The userdata first: nothing of ours is alive if Lua cannot make it.
    void* data = m.lua_newuserdata(L, static_cast<size_t>(width) * height * 4);
    {
        const Buffer b = resolveForReading(run, name);
        GpuLock lock;
        Media::RenderBuffer& converted = resources().convertPool.target(format, width, height);
        Media::FrameDraw::draw(builtinShader(Resource::ShaderList::unpremultiply), converted, b.view(), nullptr);
        converted.copyToRGBA(data);
    }
    m.lua_pushinteger(L, width);
    m.lua_pushinteger(L, height);
    return 3;
}

int putpixeldata(lua_State* L)
{
    const ScriptRunState& state = runState();
    const LuaModule& m = *state.engine;
    ScriptPluginInstance& run = *state.instance;
    const std::string_view name = checkText(m, L, 1);
    const int dataType = m.lua_type(L, 2);
    if (dataType != LUA_TUSERDATA && dataType != LUA_TLIGHTUSERDATA) throw std::runtime_error("invalid userdata");
    const void* data = m.lua_touserdata(L, 2);
    const lua_Integer w = m.luaL_checkinteger(L, 3);
    const lua_Integer h = m.luaL_checkinteger(L, 4);
    const std::string_view formatText = optionalText(m, L, 5, "rgba");
    // A full userdata knows its size: one too small for the picture would
    // be read past its end.
    const bool sized = dataType == LUA_TUSERDATA;
    const size_t available = sized ? m.lua_objlen(L, 2) : 0;
    if (!data || w < 1 || h < 1 || w > Media::ResourceBuffer::maxSide || h > Media::ResourceBuffer::maxSide ||
        (sized && available < static_cast<size_t>(w) * static_cast<size_t>(h) * 4))
        throw std::runtime_error("invalid userdata");
    const int32_t format = formatOf(formatText);
    if (format == 0) {
        System::Log::script(run.scriptName.c_str(), "invalid format type. name=%s", std::string(formatText));
        return 0;
    }
    const auto width = static_cast<uint32_t>(w), height = static_cast<uint32_t>(h);
    {
        Render::ObjectContext& ctx = run.getRenderVideoTarget();
        Buffer target;
        const Kind kind = kindOf(name);
        if (kind == Kind::object) {
            GpuLock lock;
            if (!run.objectImage || run.objectImage->width != width || run.objectImage->height != height)
                run.objectImage = std::make_unique<Media::ResourceBuffer>(width, height);
            target.image = run.objectImage.get();
        } else if (kind == Kind::cache && ctx.cache) {
            target.hold = ctx.cache->getOrCreate(std::string(name), width, height);
            target.image = target.hold.get();
        } else if (kind == Kind::frame && ctx.view.target) {
            target.frame = ctx.view.target;
            if (target.width() != width || target.height() != height) {
                System::Log::script(run.scriptName.c_str(), "different buffer size");
                return 0;
            }
        } else {
            logInvalidBuffer(run, name);
            return 0;
        }
        {
            GpuLock lock;
            auto upload = Media::ResourceBuffer::create(0, 0, format);
            upload->copyFromRGBA(format, data, width, height);
            Media::PixelShader& premultiply = builtinShader(Resource::ShaderList::premultiply);
            if (target.image)
                premultiply.draw(*target.image, *upload, nullptr);
            else
                Media::FrameDraw::draw(premultiply, *target.frame, *upload, nullptr, nullptr);
        }
        if (kind == Kind::object) {
            run.pixels.drop();
            run.refreshObjectValues();
        }
    }
    return 0;
}

int pixelshader(lua_State* L)
{
    const ScriptRunState& state = runState();
    const LuaModule& m = *state.engine;
    ScriptPluginInstance& run = *state.instance;
    const std::string_view name = checkText(m, L, 1);
    thread_local std::vector<std::string_view> outputNames, inputNames;
    thread_local std::vector<float> constants;
    collectNames(m, L, 2, outputNames);
    collectNames(m, L, 3, inputNames);
    collectConstants(m, L, 4, constants);
    const bool blended = m.lua_type(L, 5) > LUA_TNIL;
    const std::string_view blendName = blended ? checkText(m, L, 5) : std::string_view();
    const bool sampled = m.lua_type(L, 6) > LUA_TNIL;
    const std::string_view samplerName = sampled ? checkText(m, L, 6) : std::string_view();
    {
        Media::PixelShader* shader = Script::findPixelShader(run.getEffect(), name);
        if (!shader) throw std::runtime_error("invalid shader name");
        Buffer out;
        if (outputNames.size() == 1) out = resolveForReading(run, outputNames.front());
        if (!out) throw std::runtime_error("invalid shader output parameter");
        const int blendEntry = blended ? blendEntryOf(blendName) : -1;
        if (blended && blendEntry < 0) throw std::runtime_error("invalid shader blend mode");
        const int samplerEntry = sampled ? samplerEntryOf(samplerName) : -1;
        if (sampled && samplerEntry < 0) throw std::runtime_error("invalid shader sampler type");
        if (out.identity() == run.pixels.cachedSource) run.pixels.drop();

        GpuLock lock;
        auto& d3d = Media::Direct3DService::Get();
        Resource::ResourceService& r = resources();
        Bound outputs;
        outputs.emplace_back(out, wrap(out));
        Bound inputs;
        std::vector<std::shared_ptr<Platform::Gpu::ShaderResourceView>> views;
        bindInputs(run, inputNames, outputs, inputs, views);
        if (!constants.empty())
            d3d.context->psSetConstantBuffer(
                0, r.convertPool.constants(constants.data(), static_cast<uint32_t>(constants.size() * sizeof(float))));
        if (sampled) d3d.setSamplerState(r.samplerStates.get(samplerEntry));
        const std::shared_ptr<Platform::Gpu::BlendState> none;
        const std::shared_ptr<Platform::Gpu::BlendState>& blend = blended ? r.blendStates.get(blendEntry) : none;
        outputs.front().second->bindRenderTarget();
        for (size_t i = 0; i < views.size(); ++i) d3d.context->psSetShaderResource(static_cast<uint32_t>(i), views[i]);
        shader->drawFunction(shader, blend, nullptr);
        for (size_t i = 0; i < views.size(); ++i) d3d.context->psSetShaderResource(static_cast<uint32_t>(i), nullptr);
        d3d.context->omSetRenderTargets(0, nullptr);
    }
    return 0;
}

int computeshader(lua_State* L)
{
    const ScriptRunState& state = runState();
    const LuaModule& m = *state.engine;
    ScriptPluginInstance& run = *state.instance;
    const std::string_view name = checkText(m, L, 1);
    thread_local std::vector<std::string_view> outputNames, inputNames;
    thread_local std::vector<float> constants;
    collectNames(m, L, 2, outputNames);
    collectNames(m, L, 3, inputNames);
    collectConstants(m, L, 4, constants);
    // Group counts past the device's limit (or negative) would hang the GPU.
    uint32_t groups[3] = {1, 1, 1};
    for (int i = 0; i < 3; ++i)
        if (m.lua_type(L, 5 + i) > LUA_TNIL)
            groups[i] = static_cast<uint32_t>(std::clamp<lua_Integer>(m.luaL_checkinteger(L, 5 + i), 0, 65535));
    {
        Media::ComputeShader* shader = Script::findComputeShader(run.getEffect(), name);
        if (!shader) throw std::runtime_error("invalid shader name");
        Bound outputs;
        for (std::string_view output : outputNames) {
            Buffer b = resolveForReading(run, output);
            if (!b) continue;
            if (b.identity() == run.pixels.cachedSource) run.pixels.drop();
            auto wrapper = wrap(b);
            outputs.emplace_back(std::move(b), std::move(wrapper));
        }
        if (outputs.empty()) throw std::runtime_error("invalid shader output parameter");

        GpuLock lock;
        auto& d3d = Media::Direct3DService::Get();
        Resource::ResourceService& r = resources();
        Bound inputs;
        std::vector<std::shared_ptr<Platform::Gpu::ShaderResourceView>> views;
        bindInputs(run, inputNames, outputs, inputs, views);
        if (!constants.empty())
            d3d.context->csSetConstantBuffer(
                0, r.convertPool.constants(constants.data(), static_cast<uint32_t>(constants.size() * sizeof(float))));
        for (size_t i = 0; i < outputs.size(); ++i)
            d3d.context->csSetUnorderedAccessView(static_cast<uint32_t>(i),
                                                  outputs[i].second->getUnorderedAccessView());
        for (size_t i = 0; i < views.size(); ++i) d3d.context->csSetShaderResource(static_cast<uint32_t>(i), views[i]);
        shader->dispatch(groups[0], groups[1], groups[2]);
        for (size_t i = 0; i < views.size(); ++i) d3d.context->csSetShaderResource(static_cast<uint32_t>(i), nullptr);
        for (size_t i = 0; i < outputs.size(); ++i)
            d3d.context->csSetUnorderedAccessView(static_cast<uint32_t>(i), nullptr);
    }
    return 0;
}

}  // namespace Api

}  // namespace Plugin
