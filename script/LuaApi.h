#pragma once
// Our own declarations of the part of the Lua 5.1 C API the host drives, and
// one engine's table of it. Neither engine is linked: each library is opened
// at run time and its entry points are looked up by name, so the program runs
// (without scripts) where a library is missing.
#include <cstddef>
#include <string>

namespace Lua {

struct lua_State;
using lua_Number = double;
using lua_Integer = std::ptrdiff_t;
using lua_CFunction = int (*)(lua_State*);
struct lua_Debug;
using lua_Hook = void (*)(lua_State*, lua_Debug*);

struct luaL_Reg {
    const char* name;
    lua_CFunction func;
};

constexpr int LUA_REGISTRYINDEX = -10000;
constexpr int LUA_ENVIRONINDEX = -10001;
constexpr int LUA_GLOBALSINDEX = -10002;
constexpr int LUA_MULTRET = -1;

constexpr int LUA_TNONE = -1;
constexpr int LUA_TNIL = 0;
constexpr int LUA_TBOOLEAN = 1;
constexpr int LUA_TLIGHTUSERDATA = 2;
constexpr int LUA_TNUMBER = 3;
constexpr int LUA_TSTRING = 4;
constexpr int LUA_TTABLE = 5;
constexpr int LUA_TFUNCTION = 6;
constexpr int LUA_TUSERDATA = 7;
constexpr int LUA_TTHREAD = 8;

constexpr int LUA_OK = 0;
constexpr int LUA_YIELD = 1;
constexpr int LUA_ERRRUN = 2;
constexpr int LUA_ERRSYNTAX = 3;
constexpr int LUA_ERRMEM = 4;
constexpr int LUA_ERRERR = 5;

// The name Lua gives a type, for messages.
const char* typeName(int type);

}  // namespace Lua

namespace Plugin {

// One engine's library and its 45 entry points, in the order they are looked up.
struct LuaModule {
    using lua_State = Lua::lua_State;
    using lua_Number = Lua::lua_Number;
    using lua_Integer = Lua::lua_Integer;
    using lua_CFunction = Lua::lua_CFunction;

    lua_Number (*luaL_checknumber)(lua_State*, int) = nullptr;
    lua_Integer (*luaL_checkinteger)(lua_State*, int) = nullptr;
    const char* (*luaL_checklstring)(lua_State*, int, size_t*) = nullptr;
    int (*lua_pcall)(lua_State*, int, int, int) = nullptr;
    const char* (*lua_tolstring)(lua_State*, int, size_t*) = nullptr;
    int (*luaL_loadstring)(lua_State*, const char*) = nullptr;
    void (*lua_settop)(lua_State*, int) = nullptr;
    void (*luaL_register)(lua_State*, const char*, const Lua::luaL_Reg*) = nullptr;
    void (*luaL_openlibs)(lua_State*) = nullptr;
    lua_State* (*luaL_newstate)() = nullptr;
    void (*lua_close)(lua_State*) = nullptr;
    void (*lua_pushnumber)(lua_State*, lua_Number) = nullptr;
    void (*lua_setfield)(lua_State*, int, const char*) = nullptr;
    void (*lua_pushnil)(lua_State*) = nullptr;
    void (*lua_getfield)(lua_State*, int, const char*) = nullptr;
    lua_Number (*lua_tonumber)(lua_State*, int) = nullptr;
    lua_Integer (*lua_tointeger)(lua_State*, int) = nullptr;
    void (*lua_pushinteger)(lua_State*, lua_Integer) = nullptr;
    int (*lua_gettop)(lua_State*) = nullptr;
    void (*lua_createtable)(lua_State*, int, int) = nullptr;
    void (*lua_pushboolean)(lua_State*, int) = nullptr;
    int (*lua_isnumber)(lua_State*, int) = nullptr;
    int (*lua_isstring)(lua_State*, int) = nullptr;
    int (*lua_sethook)(lua_State*, Lua::lua_Hook, int, int) = nullptr;
    int (*luaL_error)(lua_State*, const char*, ...) = nullptr;
    void (*lua_settable)(lua_State*, int) = nullptr;
    int (*lua_type)(lua_State*, int) = nullptr;
    void (*lua_gettable)(lua_State*, int) = nullptr;
    void (*lua_pushstring)(lua_State*, const char*) = nullptr;
    void (*lua_pushlightuserdata)(lua_State*, void*) = nullptr;
    void* (*lua_touserdata)(lua_State*, int) = nullptr;
    int (*lua_toboolean)(lua_State*, int) = nullptr;
    int (*lua_isuserdata)(lua_State*, int) = nullptr;
    void* (*lua_newuserdata)(lua_State*, size_t) = nullptr;
    int (*lua_next)(lua_State*, int) = nullptr;
    size_t (*lua_objlen)(lua_State*, int) = nullptr;
    void (*lua_rawget)(lua_State*, int) = nullptr;
    void (*lua_rawgeti)(lua_State*, int, int) = nullptr;
    void (*lua_rawseti)(lua_State*, int, int) = nullptr;
    int (*luaopen_base)(lua_State*) = nullptr;
    int (*luaopen_math)(lua_State*) = nullptr;
    int (*luaopen_string)(lua_State*) = nullptr;
    int (*luaopen_table)(lua_State*) = nullptr;
    void (*lua_pushcclosure)(lua_State*, lua_CFunction, int) = nullptr;
    void (*lua_call)(lua_State*, int, int) = nullptr;

    LuaModule() = default;
    LuaModule(const LuaModule&) = delete;
    LuaModule& operator=(const LuaModule&) = delete;
    ~LuaModule();

    // Opens the library and looks up every entry point; at once when loaded.
    // A missing entry point unloads the library again, so a later call retries.
    void loadModule(const std::string& file);
    void freeModule();
    bool isLoaded() const { return handle_ != nullptr; }

    // Conveniences over the table, as the macros of lua.h are.
    void pop(lua_State* L, int n) const { lua_settop(L, -n - 1); }
    void getglobal(lua_State* L, const char* name) const { lua_getfield(L, Lua::LUA_GLOBALSINDEX, name); }
    void setglobal(lua_State* L, const char* name) const { lua_setfield(L, Lua::LUA_GLOBALSINDEX, name); }
    const char* tostring(lua_State* L, int index) const { return lua_tolstring(L, index, nullptr); }

private:
    void clear();
    void* handle_ = nullptr;
};

}  // namespace Plugin
