// The script functions that replace or process the object image: obj.load
// with its nine loaders, obj.effect, obj.getaudio and setfont.
//
// As in every body, the arguments are read into plain values before any C++
// object that needs a destructor lives; results are pushed once they are gone.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/FileName.h"
#include "core/Log.h"
#include "core/StringConvert.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectItem.h"
#include "effect/EffectService.h"
#include "media/AudioBuffer.h"
#include "media/ImageBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/TextDraw.h"
#include "media/resource/FigureList.h"
#include "media/resource/RenderBuffer.h"
#include "media/resource/ResourceConvert.h"
#include "media/resource/ResourceService.h"
#include "media/resource/SvgDocument.h"
#include "platform/gpu/GpuLock.h"
#include "platform/os/Files.h"
#include "plugin/InputService.h"
#include "render/CacheService.h"
#include "render/ObjectContext.h"
#include "render/RenderService.h"
#include "render/RenderWorker.h"
#include "render/ResourceCache.h"
#include "script/LuaHost.h"
#include "script/ScriptApi.h"

namespace Plugin {

using namespace Lua;
using Platform::Gpu::GpuLock;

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

// Script numbers that are not finite count as 0.
double finite(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// The low 32 bits of an integer colour (0xRRGGBB) the script gave as a number.
uint32_t colourBits(double value)
{
    return static_cast<uint32_t>(static_cast<int64_t>(std::clamp(finite(value), -9.0e18, 9.0e18)));
}

uint32_t side(double value)
{
    return static_cast<uint32_t>(std::clamp(std::round(value), 0.0, double{Media::ResourceBuffer::maxSide}));
}

// The object's time in seconds at the context's frame, as obj.time gives it.
double objectSeconds(const Render::ObjectContext& ctx)
{
    const Edit::Scene* scene = ctx.scene;
    const double rate = scene && scene->videoRate > 0 ? scene->videoRate : 30;
    const double scale = scene && scene->videoScale > 0 ? scene->videoScale : 1;
    const double start = ctx.object ? ctx.object->start : 0;
    return (ctx.time - start - ctx.individualFrameOffset) * scale / rate;
}

// The extension with its dot, in lower case; empty without one.
std::wstring extensionOf(const std::wstring& path)
{
    const size_t dot = path.find_last_of(L'.');
    const size_t slash = path.find_last_of(L"/\\");
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash) || dot + 1 == path.size()) return {};
    std::wstring ext = path.substr(dot);
    for (wchar_t& c : ext) c = static_cast<wchar_t>(std::towlower(c));
    return ext;
}

bool listed(const std::vector<std::wstring>& extensions, const std::wstring& ext)
{
    if (ext.empty()) return false;
    for (std::wstring e : extensions) {
        for (wchar_t& c : e) c = static_cast<wchar_t>(std::towlower(c));
        if (e == ext || (e.size() + 1 == ext.size() && ext.compare(1, std::wstring::npos, e) == 0)) return true;
    }
    return false;
}

Plugin::InputService* inputService()
{
    Cache::CacheService* caches = Cache::CacheService::find();
    return caches ? caches->image.input : nullptr;
}

const Resource::FigureList::Figure* findFigure(const std::wstring& name)
{
    Resource::ResourceService* resources = Resource::ResourceService::instance();
    if (!resources) return nullptr;
    for (const auto& figure : resources->figureList.entries)
        if (figure.name == name) return &figure;
    return nullptr;
}

// --- obj.load ------------------------------------------------------------------

enum class LoadType { movie, image, text, figure, plane, framebuffer, tempbuffer, layer, before };

struct LoadName {
    const char* name;
    LoadType type;
};
// Built once, in the order of the loader map.
constexpr LoadName loadNames[] = {
    {"movie", LoadType::movie},           {"image", LoadType::image}, {"text", LoadType::text},
    {"figure", LoadType::figure},         {"plane", LoadType::plane}, {"framebuffer", LoadType::framebuffer},
    {"tempbuffer", LoadType::tempbuffer}, {"layer", LoadType::layer}, {"before", LoadType::before},
};

bool loadTypeOf(std::string_view name, LoadType& type)
{
    for (const LoadName& n : loadNames)
        if (name == n.name) {
            type = n.type;
            return true;
        }
    return false;
}

// The type a first argument that names none stands for.
LoadType inferLoadType(std::string_view text)
{
    const std::wstring wide = System::String::utf8ToWide(std::string(text));
    const std::wstring ext = extensionOf(wide);
    if (Plugin::InputService* input = inputService()) {
        if (listed(input->imageExtensions(), ext)) return LoadType::image;
        if (listed(input->videoExtensions(), ext)) return LoadType::movie;
    }
    if (ext == L".svg" || findFigure(wide)) return LoadType::figure;
    return LoadType::text;
}

// The arguments of one load, read before any work.
struct LoadRequest {
    LoadType type = LoadType::text;
    int count = 0;  // arguments after the type
    std::string_view text;
    double numbers[5] = {0, 0, 0, 0, 0};
    bool given[5] = {false, false, false, false, false};
    bool flag = false;
};

LoadRequest readLoad(const LuaModule& m, lua_State* L)
{
    LoadRequest r;
    int first = 1;
    if (m.lua_type(L, 1) == LUA_TSTRING && loadTypeOf(checkText(m, L, 1), r.type)) {
        first = 2;
    } else {
        r.type = inferLoadType(checkText(m, L, 1));
    }
    r.count = std::max(0, m.lua_gettop(L) - first + 1);
    const auto number = [&](int k, int index) {
        r.given[k] = !absent(m, L, index);
        if (r.given[k]) r.numbers[k] = finite(m.luaL_checknumber(L, index));
    };
    switch (r.type) {
        case LoadType::movie:
        case LoadType::image:
        case LoadType::text:
        case LoadType::figure: {
            r.text = absent(m, L, first) ? std::string_view() : checkText(m, L, first);
            // movie: time and a number of no effect; text: speed and time;
            // figure: colour, size and line width, then the flag.
            const int numbers = r.type == LoadType::figure ? 3 : r.type == LoadType::image ? 0 : 2;
            for (int k = 0; k < numbers; ++k) number(k, first + 1 + k);
            if (r.type == LoadType::figure) r.flag = m.lua_toboolean(L, first + 4) != 0;
            break;
        }
        case LoadType::plane:
            for (int k = 0; k < 3; ++k) number(k, first + k);
            break;
        case LoadType::framebuffer:
        case LoadType::tempbuffer:
            for (int k = 0; k < 4; ++k)
                if (r.count >= 4) number(k, first + k);
            if (r.type == LoadType::framebuffer && (r.count == 1 || r.count == 5))
                r.flag = m.lua_toboolean(L, first + r.count - 1) != 0;
            break;
        case LoadType::layer:
            number(0, first);
            r.flag = m.lua_toboolean(L, first + 1) != 0;
            break;
        case LoadType::before:
            break;
    }
    return r;
}

struct Rectangle {
    uint32_t x = 0, y = 0, w = 0, h = 0;
};

// The rectangle of a source W x H: the whole source, or the one asked for
// with x, y clamped into it and w, h cut to what is left.
Rectangle clip(const LoadRequest& r, uint32_t W, uint32_t H)
{
    if (r.count < 4) return {0, 0, W, H};
    Rectangle c;
    c.x = static_cast<uint32_t>(std::clamp(std::round(r.numbers[0]), 0.0, static_cast<double>(W)));
    c.y = static_cast<uint32_t>(std::clamp(std::round(r.numbers[1]), 0.0, static_cast<double>(H)));
    c.w = std::min(W - c.x, side(std::max(r.numbers[2], 0.0)));
    c.h = std::min(H - c.y, side(std::max(r.numbers[3], 0.0)));
    return c;
}

std::unique_ptr<Media::ResourceBuffer> region(const Media::ResourceBuffer& source, const Rectangle& r)
{
    auto image = std::make_unique<Media::ResourceBuffer>(r.w, r.h);
    image->copyRegion(source, r.x, r.y, r.w, r.h);
    return image;
}

void loadText(ScriptPluginInstance& run, const Render::ObjectContext& ctx, const LoadRequest& r)
{
    const ScriptFontState& font = runState().font;
    const Media::TextDecoration& decoration = Media::textDecoration(font.type);
    const auto colourOf = [](uint32_t argb) {
        return Media::ColorF{static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
                             static_cast<float>((argb >> 8) & 0xFF) / 255.0f, static_cast<float>(argb & 0xFF) / 255.0f,
                             static_cast<float>(argb >> 24) / 255.0f};
    };
    const std::u16string text = System::String::toUtf16(System::String::utf8ToWide(std::string(r.text)));
    const double speed = r.given[0] ? r.numbers[0] : 0;
    const double time = r.given[1] ? r.numbers[1] : objectSeconds(ctx);
    const Media::TextAlignment& alignment = Media::textAlignment(0);
    Media::TextDraw draw(text.c_str(), font.name, font.size, decoration.edgeRatio, decoration.shadowAmount,
                         decoration.roundJoins, false, false, false, alignment.lineAlign, 0, 0, time, speed,
                         colourOf(font.color1), colourOf(font.color2));
    draw.drawText(nullptr);
    const int32_t w = draw.pictureWidth(), h = draw.pictureHeight();
    if (w <= 0 || h <= 0) return;
    std::unique_ptr<Media::ResourceBuffer> image;
    {
        GpuLock lock;
        image = std::make_unique<Media::ResourceBuffer>(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    }
    draw.drawToBuffer(*image);
    run.objectImage = std::move(image);
}

void loadFigure(ScriptPluginInstance& run, const Render::ObjectContext& ctx, const LoadRequest& r)
{
    const double size = r.given[1] ? r.numbers[1] : 100;
    if (!(size > 0)) {
        GpuLock lock;
        run.objectImage.reset();
        return;
    }
    const uint32_t s = std::max<uint32_t>(1, side(size));
    const uint32_t c = r.given[0] ? colourBits(r.numbers[0]) : 0xFFFFFFu;
    const float colour[4] = {static_cast<float>((c >> 16) & 0xFF) / 255.0f,
                             static_cast<float>((c >> 8) & 0xFF) / 255.0f, static_cast<float>(c & 0xFF) / 255.0f, 1};
    const auto lineWidth = static_cast<float>(r.given[2] ? r.numbers[2] : 4000);
    const std::wstring name = System::String::utf8ToWide(std::string(r.text));
    if (const Resource::FigureList::Figure* figure = findFigure(name)) {
        Resource::FigureList::SceneSize scene;
        if (ctx.scene) scene = {ctx.scene->width, ctx.scene->height};
        GpuLock lock;
        run.objectImage = figure->draw(scene, s, s, colour, lineWidth, r.flag, 0);
        return;
    }
    if (name.empty() || Platform::Os::pathKind(System::FileName::toNative(name)) != Platform::Os::PathKind::Regular)
        throw std::runtime_error("figure not exist");
    std::unique_ptr<Media::ResourceBuffer> image;
    {
        GpuLock lock;
        image = Media::SvgDocument::createImage(name, s, s, colour, 0);
    }
    if (!image) throw std::runtime_error("not supported figure file");
    GpuLock lock;
    run.objectImage = std::move(image);
}

double loadMovie(ScriptPluginInstance& run, const Render::ObjectContext& ctx, const LoadRequest& r)
{
    const std::wstring path = resolveScriptPath(r.text);
    Cache::CacheService* caches = Cache::CacheService::find();
    double length = 0;
    if (Plugin::InputService* input = inputService())
        if (auto file = input->getInputFile(path, Plugin::InputService::Video); file && file->rate > 0)
            length = static_cast<double>(file->frameCount) * file->scale / file->rate;
    std::shared_ptr<Media::ImageBuffer> frame;
    if (caches) frame = caches->image.getVideoFrame(path, 0, r.given[0] ? r.numbers[0] : objectSeconds(ctx));
    GpuLock lock;
    run.objectImage = frame ? Media::ResourceConvert::createFromImage(*frame, {}) : nullptr;
    return length;
}

// Whether an image is what ResourceBuffer::sharing makes of a cached one: on
// its texture, with nothing written or made for it since.
bool sharesUnchanged(const Media::ResourceBuffer& image, const Media::ResourceBuffer& cached)
{
    if (!image.sharesTexture() || image.texture != cached.texture ||
        image.shaderResourceView != cached.shaderResourceView || image.renderTargetView || image.unorderedAccessView ||
        image.width != cached.width || image.height != cached.height || image.format != cached.format ||
        image.opaque() != cached.opaque())
        return false;
    float a[4], b[4];
    const bool uniform = image.uniformColour(a);
    if (uniform != cached.uniformColour(b)) return false;
    return !uniform || std::memcmp(a, b, sizeof a) == 0;
}

void loadImage(ScriptPluginInstance& run, const LoadRequest& r)
{
    // Scripts load one file over and over (a load and a draw per particle):
    // the path of the last name and folder is kept.
    thread_local std::string lastName;
    thread_local std::wstring lastFolder, path;
    if (r.text != lastName || run.folder != lastFolder || path.empty()) {
        path = resolveScriptPath(run.folder, r.text);
        lastName.assign(r.text);
        lastFolder = run.folder;
    }
    Cache::CacheService* caches = Cache::CacheService::find();
    if (!caches) {
        GpuLock lock;
        run.objectImage.reset();
        return;
    }
    std::shared_ptr<Media::ResourceBuffer> cached;
    const bool fromCache = caches->vram.getCachedImageResource(path, cached);
    // The object already shows that texture untouched: nothing to make or
    // drop, and so no need of the GPU.
    if (fromCache && cached && run.objectImage && sharesUnchanged(*run.objectImage, *cached)) return;
    // The old image goes first (whatever the load gives): its texture is
    // then the one the pool hands the copy.
    GpuLock lock;
    run.objectImage.reset();
    if (fromCache)
        run.objectImage = cached ? Media::ResourceBuffer::sharing(*cached) : nullptr;
    else
        run.objectImage = caches->vram.getImageResource(path);
}

void loadPlane(ScriptPluginInstance& run, const LoadRequest& r)
{
    GpuLock lock;
    if (!(r.numbers[0] >= 1) || !(r.numbers[1] >= 1)) {
        run.objectImage.reset();
        return;
    }
    auto image = std::make_unique<Media::ResourceBuffer>(side(r.numbers[0]), side(r.numbers[1]));
    float colour[4] = {0, 0, 0, 0};
    if (r.given[2]) {
        const uint32_t c = colourBits(r.numbers[2]);
        colour[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
        colour[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
        colour[2] = static_cast<float>(c & 0xFF) / 255.0f;
        colour[3] = 1;
    }
    image->clear(colour);
    run.objectImage = std::move(image);
}

void loadFrameBuffer(ScriptPluginInstance& run, const Render::ObjectContext& ctx, const LoadRequest& r)
{
    Media::RenderBuffer* frame = ctx.view.target;
    if (!frame || !frame->texture) {
        System::Log::script(run.scriptName.c_str(), "invalid framebuffer range");
        return;
    }
    GpuLock lock;
    std::unique_ptr<Media::ResourceBuffer> copy = frame->toResourceBuffer(r.flag);
    const Rectangle c = clip(r, copy->width, copy->height);
    if (c.w == 0 || c.h == 0) {
        System::Log::script(run.scriptName.c_str(), "invalid framebuffer range");
        return;
    }
    if (c.w == copy->width && c.h == copy->height)
        run.objectImage = std::move(copy);
    else
        run.objectImage = region(*copy, c);
}

void loadTempBuffer(ScriptPluginInstance& run, const Render::ObjectContext& ctx, const LoadRequest& r)
{
    std::shared_ptr<Media::ResourceBuffer> temp = ctx.cache ? ctx.cache->find("tempbuffer") : nullptr;
    if (!temp) throw std::runtime_error("tempbuffer not exist");
    const Rectangle c = clip(r, temp->width, temp->height);
    if (c.w == 0 || c.h == 0) {
        System::Log::script(run.scriptName.c_str(), "invalid tempbuffer range");
        return;
    }
    GpuLock lock;
    if (!run.objectImage || run.objectImage->width != c.w || run.objectImage->height != c.h)
        run.objectImage = std::make_unique<Media::ResourceBuffer>(c.w, c.h);
    run.objectImage->copyRegion(*temp, c.x, c.y, c.w, c.h);
}

void loadLayer(ScriptPluginInstance& run, const Render::ObjectContext& ctx, const LoadRequest& r)
{
    Render::ObjectContext copy = ctx;
    const Edit::Scene* scene = ctx.scene;
    const double number = r.numbers[0];
    const Render::ObjectRef* found = nullptr;
    if (scene && number >= 1 && number <= scene->layerCount()) {
        const auto& object =
            scene->getLayerObjectAt(static_cast<int32_t>(number) - 1, ctx.frame, Effect::EffectBase::mediaVideo);
        if (object && !object->effects.empty() && object->effects.front()->kind == Effect::EffectBase::kindInput)
            found = &object;
    }
    std::unique_ptr<Media::ResourceBuffer> image;
    if (found) {
        const Render::ObjectRef target = *found;
        copy.anchors = nullptr;
        copy.setObject(target);
        copy.layer = target->layer;
        copy.targets.reset();
        image = target->effects.front()->inputVideo(copy);
        if (r.flag)
            for (const auto& e : target->effects) {
                if (!image) break;
                if (Render::EffectTest::isVideoFilter(*e)) image = e->filterVideo(copy, std::move(image));
            }
    }
    GpuLock lock;
    run.objectImage = image ? image->clone() : nullptr;
}

void loadBefore(ScriptPluginInstance& run, const Render::ObjectContext& ctx)
{
    std::unique_ptr<Media::ResourceBuffer> before = ctx.worker ? ctx.worker->takeLastObjectImage() : nullptr;
    GpuLock lock;
    run.objectImage = std::move(before);
}

// --- obj.getaudio --------------------------------------------------------------

enum class AudioType { samples, spectrum, fourier };

}  // namespace

namespace Api {

int setfont(lua_State* L)
{
    const LuaModule& m = engine();
    ScriptFontState& font = runState().font;
    const bool named = !absent(m, L, 1);
    const std::string_view name = named ? checkText(m, L, 1) : std::string_view();
    const bool sized = !absent(m, L, 2);
    const double size = sized ? m.luaL_checknumber(L, 2) : 0;
    const bool typed = !absent(m, L, 3);
    const lua_Integer type = typed ? m.luaL_checkinteger(L, 3) : 0;
    const bool coloured = !absent(m, L, 4);
    const lua_Integer colour = coloured ? m.luaL_checkinteger(L, 4) : 0;
    const bool coloured2 = !absent(m, L, 5);
    const lua_Integer colour2 = coloured2 ? m.luaL_checkinteger(L, 5) : 0;
    if (named) font.name = System::String::utf8ToWide(std::string(name));
    if (sized) font.size = static_cast<float>(size);
    if (typed) font.type = static_cast<int32_t>(std::clamp<lua_Integer>(type, INT32_MIN, INT32_MAX));
    if (coloured) font.color1 = 0xFF000000u | (static_cast<uint32_t>(colour) & 0xFFFFFFu);
    if (coloured2) font.color2 = 0xFF000000u | (static_cast<uint32_t>(colour2) & 0xFFFFFFu);
    return 0;
}

int load(lua_State* L)
{
    const LuaModule& m = engine();
    ScriptPluginInstance& run = instance();
    const LoadRequest request = readLoad(m, L);
    double length = 0;
    {
        Render::ObjectContext& ctx = run.getRenderVideoTarget();
        Render::OutputView& v = ctx.view;
        v.x = v.y = v.z = 0;
        v.rx = v.ry = v.rz = 0;
        v.sx = v.sy = v.sz = 1;
        v.cx = v.cy = v.cz = 0;
        v.alpha = 1;
        const bool fileType = request.type == LoadType::movie || request.type == LoadType::image;
        // One hold for the whole load; the caches suspend it while they wait.
        // An image takes it only when it makes or drops one.
        std::optional<GpuLock> lock;
        if (request.type != LoadType::image) lock.emplace();
        if (!(fileType && request.text.empty())) {
            switch (request.type) {
                case LoadType::movie:
                    length = loadMovie(run, ctx, request);
                    break;
                case LoadType::image:
                    loadImage(run, request);
                    break;
                case LoadType::text:
                    loadText(run, ctx, request);
                    break;
                case LoadType::figure:
                    loadFigure(run, ctx, request);
                    break;
                case LoadType::plane:
                    loadPlane(run, request);
                    break;
                case LoadType::framebuffer:
                    loadFrameBuffer(run, ctx, request);
                    break;
                case LoadType::tempbuffer:
                    loadTempBuffer(run, ctx, request);
                    break;
                case LoadType::layer:
                    loadLayer(run, ctx, request);
                    break;
                case LoadType::before:
                    loadBefore(run, ctx);
                    break;
            }
        }
        run.pixels.drop();
        run.writeObjectValues();
    }
    if (request.type != LoadType::movie) return 0;
    m.lua_pushnumber(L, length);
    return 1;
}

int effect(lua_State* L)
{
    const LuaModule& m = engine();
    ScriptPluginInstance& run = instance();
    const int top = m.lua_gettop(L);
    // The pairs' texts stay Lua's while the arguments are on the stack.
    struct Pair {
        std::string_view name, value;
        bool number;
    };
    thread_local std::vector<Pair> pairs;
    pairs.clear();
    const std::string_view name = top >= 1 ? checkText(m, L, 1) : std::string_view();
    for (int i = 2; i + 1 <= top; i += 2) {
        size_t n = 0, v = 0;
        const char* key = m.lua_tolstring(L, i, &n);
        const bool number = m.lua_type(L, i + 1) == LUA_TNUMBER;
        const char* value = m.lua_tolstring(L, i + 1, &v);
        if (!key) continue;
        pairs.push_back({{key, n}, value ? std::string_view(value, v) : std::string_view(), number});
    }
    {
        Render::ObjectContext& ctx = run.getRenderVideoTarget();
        const Effect::ScriptEffect& self = run.getEffect();
        if (isEmptyImage(run.objectImage.get())) return 0;
        if (top < 1) {
            run.readObjectValues();
            run.objectImage = ctx.filterBuffer(std::move(run.objectImage), &self, nullptr);
            run.pixels.drop();
            run.writeObjectValues();
            return 0;
        }
        const std::wstring effectName = System::String::utf8ToWide(std::string(name));
        Effect::EffectService* service = Effect::EffectService::instance();
        std::shared_ptr<Effect::EffectBase> filter;
        {
            // Effects hold GPU resources: made and dropped under the lock.
            GpuLock lock;
            filter = service ? service->createEffect(effectName.c_str()) : nullptr;
            if (filter &&
                (filter->kind != Effect::EffectBase::kindFilter || !(filter->media & Effect::EffectBase::mediaVideo)))
                filter.reset();
        }
        if (!filter) {
            System::Log::script(run.scriptName.c_str(), "invalid filter effect. effect=%s", std::string(name));
            return 0;
        }
        for (const Pair& pair : pairs) {
            const std::wstring key = System::String::utf8ToWide(std::string(pair.name));
            bool applied = false;
            try {
                Effect::EffectItem* item = nullptr;
                for (Effect::EffectItem* candidate : filter->items)
                    if (candidate && candidate->name == key) {
                        item = candidate;
                        break;
                    }
                if (item) {
                    if (pair.number)
                        item->fromNumberString(pair.value);
                    else
                        item->fromString(pair.value);
                    applied = true;
                } else if (Effect::EffectItem* legacy = filter->findKmoItem(key)) {
                    legacy->fromKmoString(pair.value, key, effectName, pair.number);
                    applied = true;
                }
            } catch (const std::exception&) {
                applied = false;
            }
            if (!applied)
                System::Log::script(run.scriptName.c_str(), "invalid filter effect param. effect=%s param=%s",
                                    std::string(name), std::string(pair.name));
        }
        run.readObjectValues();
        std::unique_ptr<Media::ResourceBuffer> image = std::move(run.objectImage);
        run.objectImage = filter->filterVideo(ctx, std::move(image));
        run.pixels.drop();
        run.writeObjectValues();
        GpuLock lock;
        filter.reset();
    }
    return 0;
}

int getaudio(lua_State* L)
{
    const LuaModule& m = engine();
    ScriptPluginInstance& run = instance();
    const bool intoTable = m.lua_type(L, 1) == LUA_TTABLE;
    const std::string_view source = checkText(m, L, 2);
    std::string_view type = absent(m, L, 3) ? std::string_view() : checkText(m, L, 3);
    const lua_Integer size = absent(m, L, 4) ? 65536 : m.luaL_checkinteger(L, 4);
    if (size < 1) return 0;
    int channel = -1;  // the channel kept, -1 both
    if (type.ends_with(".l")) {
        channel = 0;
        type.remove_suffix(2);
    } else if (type.ends_with(".r")) {
        channel = 1;
        type.remove_suffix(2);
    }
    const AudioType kind = type == "spectrum"  ? AudioType::spectrum
                           : type == "fourier" ? AudioType::fourier
                                               : AudioType::samples;
    thread_local std::vector<float> values;
    values.clear();
    int32_t rate = 0;
    {
        Render::ObjectContext& ctx = run.getRenderVideoTarget();
        rate = ctx.scene ? ctx.scene->audioRate : 0;
        std::shared_ptr<Render::RenderAudioWorker::RenderingBuffer> scene;
        std::unique_ptr<Media::AudioBlockBuffer> file;
        Media::AudioBlockBuffer* block = nullptr;
        bool mono = false;
        if (source == "audiobuffer") {
            Render::RenderService* render = Render::RenderService::find();
            if (!render || !ctx.scene) return 0;
            scene = render->audio.requestSceneAudio(*ctx.scene, ctx.frame);
            {
                // The audio worker may draw waveforms meanwhile; the request
                // sets its event however it ends, dropped unrun included.
                Platform::Gpu::GpuLockSuspend suspend;
                scene->event.wait();
            }
            block = &scene->buffer;
        } else {
            Cache::CacheService* caches = Cache::CacheService::find();
            if (!caches) return 0;
            const Render::SampleRange range = ctx.getFrameSampleRange();
            const std::wstring path = resolveScriptPath(source);
            file = caches->audio.readAudio(path, 0,
                                           {range.offsetInObject, static_cast<uint32_t>(std::max(range.sampleRate, 0))},
                                           static_cast<uint32_t>(std::max(range.sampleCount, 0)), 0, 1.0);
            block = file.get();
            // The cache hands out two channels; a one-channel file's are one channel twice.
            if (block && caches->audio.input)
                if (auto source = caches->audio.input->getInputFile(path, Plugin::InputService::Audio))
                    mono = source->channels == 1;
        }
        if (!block || block->samples <= 0 || block->channels <= 0) return 0;
        const int samples = block->samples;
        float* left = block->getChannel(0);
        float* right = block->channels > 1 ? block->getChannel(1) : nullptr;
        const auto silence = [samples](float* channel) {
            if (channel) std::fill(channel, channel + samples, 0.0f);
        };
        if (mono && channel >= 0) {
            // Either choice silences the only channel.
            silence(left);
            silence(right);
        } else if (channel == 0) {
            silence(right ? right : left);
        } else if (channel == 1) {
            silence(left);
        }
        float* first = left;
        float* second = mono ? nullptr : right;
        if (kind == AudioType::spectrum) {
            values = block->getSpectrum(static_cast<int>(std::min<lua_Integer>(size, 1 << 20)));
        } else if (kind == AudioType::fourier) {
            values = block->getFourier();
        } else {
            const int count = static_cast<int>(std::min<lua_Integer>(size, samples));
            values.resize(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i)
                values[static_cast<size_t>(i)] = (first[i] + (second ? second[i] : first[i])) * 32768.0f;
        }
    }
    const auto n = static_cast<int>(values.size());
    if (intoTable) {
        for (int i = 0; i < n; ++i) {
            m.lua_pushinteger(L, i + 1);
            m.lua_pushnumber(L, values[static_cast<size_t>(i)]);
            m.lua_settable(L, 1);
        }
        m.lua_pushinteger(L, n);
        m.lua_pushinteger(L, rate);
        return 2;
    }
    m.lua_pushinteger(L, n);
    m.lua_pushinteger(L, rate);
    m.lua_createtable(L, n, 0);
    for (int i = 0; i < n; ++i) {
        m.lua_pushnumber(L, values[static_cast<size_t>(i)]);
        m.lua_rawseti(L, -2, i + 1);
    }
    return 3;
}

}  // namespace Api

}  // namespace Plugin
