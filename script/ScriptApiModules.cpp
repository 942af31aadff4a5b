// obj.module and the bridge that calls a module's function with the call
// table. The call state is kept per thread: the two engines may run scripts
// on two threads at once.
#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "plugin/ScriptModuleService.h"
#include "script/LuaHost.h"
#include "script/ScriptApi.h"

namespace Plugin {

using namespace Lua;

namespace {

// Results the bridge lets a module push: Lua keeps 20 free slots for a native
// function, and pushing a table with its fields takes two more at a time.
constexpr int maxModuleResults = 18;

struct CallState {
    lua_State* L = nullptr;
    const LuaModule* m = nullptr;
    int arguments = 0;
    int results = 0;
    bool failed = false;
    char error[1024] = "";
};
thread_local CallState call;

bool validIndex(int index)
{
    return index >= 0 && index < call.arguments;
}

// Room for one more result; a module pushing past it gets an error instead.
bool roomForResult()
{
    if (call.results < maxModuleResults) return true;
    if (!call.failed) {
        call.failed = true;
        std::snprintf(call.error, sizeof call.error, "%s", "too many module results");
    }
    return false;
}

int paramNum()
{
    return call.arguments;
}
int paramInt(int index)
{
    return validIndex(index) ? static_cast<int>(call.m->lua_tointeger(call.L, index + 1)) : 0;
}
double paramDouble(int index)
{
    return validIndex(index) ? call.m->lua_tonumber(call.L, index + 1) : 0.0;
}
const char* paramString(int index)
{
    return validIndex(index) ? call.m->lua_tolstring(call.L, index + 1, nullptr) : nullptr;
}
void* paramData(int index)
{
    return validIndex(index) ? call.m->lua_touserdata(call.L, index + 1) : nullptr;
}
// The field pushed on top, or false when the argument is no table.
bool pushField(int index, const char* key)
{
    if (!validIndex(index) || !key || call.m->lua_type(call.L, index + 1) != LUA_TTABLE) return false;
    call.m->lua_getfield(call.L, index + 1, key);
    return true;
}
int tableInt(int index, const char* key)
{
    if (!pushField(index, key)) return 0;
    const auto v = static_cast<int>(call.m->lua_tointeger(call.L, -1));
    call.m->pop(call.L, 1);
    return v;
}
double tableDouble(int index, const char* key)
{
    if (!pushField(index, key)) return 0.0;
    const double v = call.m->lua_tonumber(call.L, -1);
    call.m->pop(call.L, 1);
    return v;
}
const char* tableString(int index, const char* key)
{
    if (!pushField(index, key)) return nullptr;
    // The table keeps the text alive after the pop.
    const char* v = call.m->lua_tolstring(call.L, -1, nullptr);
    call.m->pop(call.L, 1);
    return v;
}
bool pushElement(int index, int i)
{
    if (!validIndex(index) || call.m->lua_type(call.L, index + 1) != LUA_TTABLE || i < 0 || i == INT32_MAX)
        return false;
    call.m->lua_rawgeti(call.L, index + 1, i + 1);
    return true;
}
int arrayNum(int index)
{
    return validIndex(index) ? static_cast<int>(call.m->lua_objlen(call.L, index + 1)) : 0;
}
int arrayInt(int index, int i)
{
    if (!pushElement(index, i)) return 0;
    const auto v = static_cast<int>(call.m->lua_tointeger(call.L, -1));
    call.m->pop(call.L, 1);
    return v;
}
double arrayDouble(int index, int i)
{
    if (!pushElement(index, i)) return 0.0;
    const double v = call.m->lua_tonumber(call.L, -1);
    call.m->pop(call.L, 1);
    return v;
}
const char* arrayString(int index, int i)
{
    if (!pushElement(index, i)) return nullptr;
    const char* v = call.m->lua_tolstring(call.L, -1, nullptr);
    call.m->pop(call.L, 1);
    return v;
}
void pushInt(int value)
{
    if (!roomForResult()) return;
    call.m->lua_pushinteger(call.L, value);
    ++call.results;
}
void pushDouble(double value)
{
    if (!roomForResult()) return;
    call.m->lua_pushnumber(call.L, value);
    ++call.results;
}
void pushString(const char* text)
{
    if (!roomForResult()) return;
    if (text)
        call.m->lua_pushstring(call.L, text);
    else
        call.m->lua_pushnil(call.L);
    ++call.results;
}
void pushData(void* data)
{
    if (!roomForResult()) return;
    call.m->lua_pushlightuserdata(call.L, data);
    ++call.results;
}
template <class T, class Push>
void pushTable(const char** keys, const T* values, int count, Push push)
{
    if (!roomForResult()) return;
    call.m->lua_createtable(call.L, 0, 0);
    for (int k = 0; keys && values && k < count; ++k) {
        if (!keys[k]) continue;
        push(values[k]);
        call.m->lua_setfield(call.L, -2, keys[k]);
    }
    ++call.results;
}
template <class T, class Push>
void pushArray(const T* values, int count, Push push)
{
    if (!roomForResult()) return;
    call.m->lua_createtable(call.L, 0, 0);
    for (int k = 0; values && k < count; ++k) {
        push(values[k]);
        call.m->lua_rawseti(call.L, -2, k + 1);
    }
    ++call.results;
}
void pushNumberOf(double v)
{
    call.m->lua_pushnumber(call.L, v);
}
void pushIntegerOf(int v)
{
    call.m->lua_pushinteger(call.L, v);
}
void pushStringOf(const char* v)
{
    if (v)
        call.m->lua_pushstring(call.L, v);
    else
        call.m->lua_pushnil(call.L);
}
void pushTableInt(const char** keys, int* values, int count)
{
    pushTable(keys, values, count, pushIntegerOf);
}
void pushTableDouble(const char** keys, double* values, int count)
{
    pushTable(keys, values, count, pushNumberOf);
}
void pushTableString(const char** keys, const char** values, int count)
{
    pushTable(keys, values, count, pushStringOf);
}
void pushArrayInt(int* values, int count)
{
    pushArray(values, count, pushIntegerOf);
}
void pushArrayDouble(double* values, int count)
{
    pushArray(values, count, pushNumberOf);
}
void pushArrayString(const char** values, int count)
{
    pushArray(values, count, pushStringOf);
}
void setError(const char* text)
{
    call.failed = text && *text;
    std::snprintf(call.error, sizeof call.error, "%s", text ? text : "");
}
bool paramBoolean(int index)
{
    return validIndex(index) && call.m->lua_toboolean(call.L, index + 1) != 0;
}
void pushBoolean(bool value)
{
    if (!roomForResult()) return;
    call.m->lua_pushboolean(call.L, value ? 1 : 0);
    ++call.results;
}

SCRIPT_MODULE_CALL callTable = {
    paramNum,        paramInt, paramDouble,  paramString,     paramData,       tableInt,     tableDouble,
    tableString,     arrayNum, arrayInt,     arrayDouble,     arrayString,     pushInt,      pushDouble,
    pushString,      pushData, pushTableInt, pushTableDouble, pushTableString, pushArrayInt, pushArrayDouble,
    pushArrayString, setError, paramBoolean, pushBoolean,
};

constexpr int firstUpvalue = LUA_GLOBALSINDEX - 1;
constexpr const char* closuresKey = "toriva.moduleClosures";

// A module function entry called from Lua. Nothing here has a destructor:
// the raise below leaves this frame by longjmp.
int callEntry(lua_State* L, const LuaModule& m, const ScriptModuleFunction* entry)
{
    if (!entry || !entry->func) return m.luaL_error(L, "undefine function");
    call.L = L;
    call.m = &m;
    call.arguments = m.lua_gettop(L);
    call.results = 0;
    call.failed = false;
    entry->func(&callTable);
    if (call.failed) {
        m.pop(L, call.results);
        return m.luaL_error(L, "%s", call.error);
    }
    return call.results;
}

// The entry in the closure's upvalue, called on the running engine.
int bridge(lua_State* L)
{
    const LuaModule& m = *runState().engine;
    return callEntry(L, m, static_cast<const ScriptModuleFunction*>(m.lua_touserdata(L, firstUpvalue)));
}

// Bridges that know their engine and entry without asking Lua: one native
// function per slot, each slot filled once with one engine's one entry (a
// state belongs to one engine, so its closure always runs on that engine).
// When they are all taken, closures fall back to the upvalue bridge.
struct BridgeSlot {
    const LuaModule* engine = nullptr;
    const ScriptModuleFunction* entry = nullptr;
};
constexpr size_t bridgeSlotCount = 256;
BridgeSlot bridgeSlots[bridgeSlotCount];
size_t bridgeSlotsUsed = 0;
std::mutex bridgeSlotsMutex;

template <size_t Slot>
int slotBridge(lua_State* L)
{
    return callEntry(L, *bridgeSlots[Slot].engine, bridgeSlots[Slot].entry);
}

template <size_t... Slots>
constexpr std::array<lua_CFunction, sizeof...(Slots)> slotBridges(std::index_sequence<Slots...>)
{
    return {slotBridge<Slots>...};
}
constexpr auto bridgeFunctions = slotBridges(std::make_index_sequence<bridgeSlotCount>());

// The bridge for an entry on an engine, or null when no slot is left.
lua_CFunction slotBridgeFor(const LuaModule& m, const ScriptModuleFunction* entry)
{
    std::lock_guard<std::mutex> lock(bridgeSlotsMutex);
    for (size_t i = 0; i < bridgeSlotsUsed; ++i)
        if (bridgeSlots[i].engine == &m && bridgeSlots[i].entry == entry) return bridgeFunctions[i];
    if (bridgeSlotsUsed == bridgeSlotCount) return nullptr;
    bridgeSlots[bridgeSlotsUsed] = {&m, entry};
    return bridgeFunctions[bridgeSlotsUsed++];
}

}  // namespace

namespace Api {

int module(lua_State* L)
{
    const LuaModule& m = *runState().engine;
    size_t length = 0;
    const char* text = m.luaL_checklstring(L, 1, &length);
    const std::wstring key = System::String::utf8ToWide(std::string_view(text, length));
    const auto* service = System::getInstance<ScriptModuleService>();
    const ScriptModule* found = service ? service->find(key) : nullptr;
    if (!found) throw std::runtime_error("module not found");
    // A closure is only its entry's address, so one per address serves every
    // call: LuaJIT's traces test a called C function by its identity, and a
    // new closure per obj.module call would make a new trace on every run.
    m.lua_getfield(L, LUA_REGISTRYINDEX, closuresKey);
    if (m.lua_type(L, -1) != LUA_TTABLE) {
        m.pop(L, 1);
        m.lua_createtable(L, 0, 0);
        m.lua_setfield(L, LUA_REGISTRYINDEX, closuresKey);
        m.lua_getfield(L, LUA_REGISTRYINDEX, closuresKey);
    }
    const int closures = m.lua_gettop(L);
    m.lua_createtable(L, 0, static_cast<int>(found->functions.size()));
    thread_local std::string name;
    for (const ScriptModuleFunction& f : found->functions) {
        name = System::String::wideToUtf8(System::String::fromUtf16(f.name));
        void* entry = const_cast<ScriptModuleFunction*>(&f);
        m.lua_pushlightuserdata(L, entry);
        m.lua_rawget(L, closures);
        if (m.lua_type(L, -1) != LUA_TFUNCTION) {
            m.pop(L, 1);
            m.lua_pushlightuserdata(L, entry);
            if (const lua_CFunction direct = slotBridgeFor(m, &f)) {
                m.lua_pushcclosure(L, direct, 0);
            } else {
                m.lua_pushlightuserdata(L, entry);
                m.lua_pushcclosure(L, bridge, 1);
            }
            m.lua_settable(L, closures);
            m.lua_pushlightuserdata(L, entry);
            m.lua_rawget(L, closures);
        }
        m.lua_setfield(L, -2, name.c_str());
    }
    return 1;
}

}  // namespace Api

}  // namespace Plugin
