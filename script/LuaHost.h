#pragma once
// The Lua script host: the engines kept by key, their pooled states and the
// runs of one script call each.
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "effect/ScriptEffect.h"
#include "effect/ScriptMovement.h"
#include "media/ResourceBuffer.h"
#include "script/LuaApi.h"

namespace Render {
class ObjectContext;
struct SectionTime;
}  // namespace Render

namespace Media {
class ResourceBuffer;
}

namespace Effect {
class EffectItemNumber;
struct ValueContext;
}  // namespace Effect

namespace Plugin {

class LuaInstance;
class LuaBase;

// The font state of setfont, reset at the start of every effect run.
struct ScriptFontState {
    std::wstring name;
    float size = 40.0f;
    int32_t type = 0;
    uint32_t color1 = 0xFFFFFFFF;
    uint32_t color2 = 0xFF000000;
};

// What the running script sees of its host, kept per thread: runs of the
// two engines may go on at once on different threads.
struct ScriptRunState {
    LuaModule* engine = nullptr;
    LuaInstance* instance = nullptr;
    std::string prefix;
    ScriptFontState font;
};
ScriptRunState& runState();

// The native-function rule: Lua 5.1 raises by longjmp, so the body runs in a
// try block and the raise happens here, after every C++ object of the body
// is gone. Bodies read their arguments into plain values first; a raise of
// luaL_check* then skips nothing with a destructor. LuaJIT's own errors pass
// through the catch, which takes standard exceptions only.
using NativeBody = int (*)(Lua::lua_State*);
int raiseNativeError(Lua::lua_State* L);
bool storeNativeError(const char* text) noexcept;
// A run's pixel writes keep the GPU lock from the first to the end of the
// run, as a render thread holds it over its whole task: handing the context
// over per write costs more than the write.
void holdGpuForPixels();
void releaseGpuForPixels() noexcept;
template <NativeBody Body>
int native(Lua::lua_State* L)
{
    bool failed = false;
    int results = 0;
    try {
        results = Body(L);
    } catch (const std::exception& e) {
        failed = storeNativeError(e.what());
    }
    if (failed) return raiseNativeError(L);
    return results;
}

// One script run as both kinds of caller make it.
class ScriptPluginInstance {
public:
    virtual ~ScriptPluginInstance();
    virtual void executeEffect(const std::string& script);
    virtual double executeMovement(const std::string& script);

    void setObjectBuffer(std::unique_ptr<Media::ResourceBuffer> image) { objectImage = std::move(image); }
    // After the object image changed size: the obj values are read back
    // into the context and set again ("w" and "h" show the new size).
    virtual void refreshObjectValues() {}
    // Each half of that alone: obj into the context, the context into obj.
    virtual void readObjectValues() {}
    virtual void writeObjectValues() {}
    std::unique_ptr<Media::ResourceBuffer> takeObjectBuffer() { return std::move(objectImage); }
    Render::ObjectContext& getRenderVideoTarget() const;
    Effect::ScriptEffect& getEffect() const;
    const Effect::ScriptMovement& getMovement() const;
    const Effect::EffectItemNumber& getEffectItem() const;
    const Render::SectionTime& getTargetSection() const;
    // A script-side number name: "0" is "track0", "size" is "@local size".
    Effect::EffectItemNumber* findNumberItem(const std::string& name) const;

    Render::ObjectContext* objectContext = nullptr;
    std::unique_ptr<Media::ResourceBuffer> objectImage;
    std::wstring message;
    float progress = 0.0f;
    bool drawState = false;
    // Where obj.draw and obj.drawpoly draw: the temporary buffer, or the frame when empty.
    std::shared_ptr<Media::ResourceBuffer> drawTarget;
    std::wstring scriptName;
    std::wstring folder;
    // The performance counter just before the chunk was called.
    int64_t startCounter = 0;
    Render::ObjectContext* renderTarget = nullptr;
    Effect::ScriptEffect* effect = nullptr;
    const Effect::ScriptMovement* movement = nullptr;
    const Effect::EffectItemNumber* item = nullptr;
    const Render::SectionTime* sectionTime = nullptr;
    const Effect::ValueContext* valueContext = nullptr;
    // The obj values of a video effect are read back after the run.
    bool videoValues = false;

    // The script's own "track" items by number, as obj.getvalue finds them,
    // each looked up once a run.
    struct TrackItems {
        static constexpr int count = 8;
        const Effect::EffectItemNumber* items[count] = {};
        bool looked[count] = {};
    } tracks;

    // The pixel functions' state, reset with every run: the pixel type (0
    // "col", 1 "rgb", 2 "yc"), whether reads and writes go to the frame
    // buffer instead of the object image, the pixel blend, and the CPU copy
    // (straight BGRA words) of the buffer last read.
    struct PixelState {
        int32_t type = 0;
        bool getFrame = false;
        bool putFrame = false;
        int32_t blend = -1;
        const void* cachedSource = nullptr;
        uint32_t cachedWidth = 0;
        uint32_t cachedHeight = 0;
        std::vector<uint32_t> cached;
        void drop() { cachedSource = nullptr; }
    } pixels;
};

// The engine interface the effect framework and the service see.
class ScriptPlugin : public Effect::ScriptEffectEngine, public Effect::MovementScriptEngine {
public:
    ScriptPlugin(std::wstring name, std::string key, std::string libraryFile)
        : name(std::move(name)), key(std::move(key)), libraryFile(std::move(libraryFile))
    {
    }
    virtual std::unique_ptr<ScriptPluginInstance> createMovementInstance(const Effect::ScriptMovement& movement,
                                                                         const Effect::EffectItemNumber& item,
                                                                         const Render::SectionTime& time,
                                                                         const Effect::ValueContext& context) = 0;
    virtual std::unique_ptr<ScriptPluginInstance> createEffectInstance(Effect::ScriptEffect& effect,
                                                                       Render::ObjectContext* ctx) = 0;

    // The effect framework's calls: one run each.
    std::unique_ptr<Media::ResourceBuffer> runInput(Effect::ScriptEffect& effect,
                                                    Render::ObjectContext& ctx) noexcept override;
    void runFilter(Effect::ScriptEffect& effect, Render::ObjectContext& ctx,
                   std::unique_ptr<Media::ResourceBuffer>& image) override;
    void runControl(Effect::ScriptEffect& effect, Render::ObjectContext& ctx) override;
    void runText(Effect::ScriptEffect& effect, Render::ObjectContext& ctx,
                 std::unique_ptr<Media::ResourceBuffer>& image, const std::string& script) override;
    std::wstring runMessage(Effect::ScriptEffect& effect, Render::ObjectContext& ctx,
                            const std::string& chunk) override;
    double runMovement(const Effect::ScriptMovement& movement, const Effect::EffectItemNumber& number,
                       const Render::SectionTime& time, const Effect::ValueContext& context) override;

    const std::wstring name;
    const std::string key;
    const std::string libraryFile;
};

// An engine: its library, its pool of states (one per nesting depth, made on
// first use) and its lock.
class LuaBase : public ScriptPlugin, public LuaModule {
public:
    static constexpr int maxDepth = 4;
    // Engines are ordered for locking: a thread takes them in rising order,
    // and a nested run of a lower one only waits a bounded time.
    LuaBase(std::wstring name, std::string key, std::string libraryFile, int lockOrder);
    ~LuaBase() override;

    std::unique_ptr<ScriptPluginInstance> createMovementInstance(const Effect::ScriptMovement& movement,
                                                                 const Effect::EffectItemNumber& item,
                                                                 const Render::SectionTime& time,
                                                                 const Effect::ValueContext& context) override;
    std::unique_ptr<ScriptPluginInstance> createEffectInstance(Effect::ScriptEffect& effect,
                                                               Render::ObjectContext* ctx) override;
    // The run of "スクリプト制御": the object's own text on a private state.
    std::unique_ptr<ScriptPluginInstance> createEditInstance(Render::ObjectContext* ctx);
    // A run on no effect and no movement (tests, benchmarks, expressions).
    std::unique_ptr<LuaInstance> createPlainInstance(bool restricted = false);

    Lua::lua_State* createLuaState();
    Lua::lua_State* createLuaStateRestricted();
    void releaseLuaState(bool faulted);
    void closeStates();

    // The compiled chunks of the pooled state at a depth, by their text: a
    // run of a text run before on that state calls the same function again.
    // Slot 1 to chunkSlots of the state's registry table, or 0 when absent.
    static constexpr int chunkSlots = 8;
    int findChunk(int depth, const std::string& text) const;
    // The slot the next chunk of that depth goes into, remembered with its text.
    int storeChunk(int depth, const std::string& text);

    int getDepth() const { return depth_; }
    size_t getPoolSize() const { return pool_.size(); }
    size_t getStatesMade() const { return statesMade_; }

    void lock();
    void unlock();

private:
    void registerFunctions(Lua::lua_State* L);

    std::vector<Lua::lua_State*> pool_;
    struct ChunkCache {
        std::string texts[chunkSlots];
        int next = 0;
    };
    std::vector<ChunkCache> chunks_;
    int depth_ = 0;
    size_t statesMade_ = 0;
    std::recursive_timed_mutex mutex_;
    const int lockOrder_;
};

class LuaScript : public LuaBase {
public:
    LuaScript();
};

class LuaJitScript : public LuaBase {
public:
    LuaJitScript();
};

// One call of a script on an engine state.
class LuaInstance : public ScriptPluginInstance {
public:
    LuaInstance(LuaBase& engine, bool restricted);
    ~LuaInstance() override;

    void executeEffect(const std::string& script) override;
    double executeMovement(const std::string& script) override;
    void refreshObjectValues() override;
    void readObjectValues() override;
    void writeObjectValues() override;

    void setScriptVariables();
    void setObjectValues();
    void getObjectValues();
    double getFieldNumber(const char* name);
    void setFieldNumber(const char* name, double value);
    void setFieldBoolean(const char* name, bool value);

    LuaBase& getEngine() const { return engine_; }
    Lua::lua_State* getState() const { return state_; }

private:
    class VariableAccessSection;
    void setSearchPaths();
    // Runs the loaded chunk under the fault guard; false with the error on top.
    bool protectedCall(int results, const char* place);
    template <class F>
    void runGuardedSteps(const char* place, F&& steps);
    // The host's access of obj from inside a native function of this run.
    void accessFromNative(int access);
    [[noreturn]] void fail(const char* place);

    LuaBase& engine_;
    Lua::lua_State* state_ = nullptr;
    bool restricted_ = false;
    bool faulted_ = false;
    // The pool depth of a pooled state, -1 for a private one.
    int depth_ = -1;
    LuaModule* previousEngine_ = nullptr;
    LuaInstance* previousInstance_ = nullptr;
};

// The engines by key.
class ScriptService {
public:
    ScriptService();
    ~ScriptService();

    template <class T>
    void registerPlugin();
    // "luaJIT" for an empty key; throws "not found script plugin." otherwise.
    std::shared_ptr<ScriptPlugin> findScriptPlugin(const std::string& key = {}) const;
    std::shared_ptr<ScriptPlugin> findScriptPlugin(const std::wstring& key) const;

private:
    std::unordered_map<std::string, std::shared_ptr<ScriptPlugin>> plugins_;
};

// The text of a Lua error with up to three lines of the chunk around its line.
std::string scriptErrorReport(const std::string& message, const std::string& chunk);

}  // namespace Plugin
