#include "script/LuaApi.h"

#include <dlfcn.h>

#include <cstring>

#include "core/Failure.h"
#include "core/Log.h"

namespace Lua {

const char* typeName(int type)
{
    static const char* const names[] = {"nil",   "boolean",  "userdata", "number", "string",
                                        "table", "function", "userdata", "thread"};
    if (type < 0 || type > LUA_TTHREAD) return "no value";
    return names[type];
}

}  // namespace Lua

namespace Plugin {

namespace {

// The entry points in lookup order with the slot each fills.
#define TORIVA_LUA_ENTRIES(X)                                                                                        \
    X(luaL_checknumber)                                                                                              \
    X(luaL_checkinteger)                                                                                             \
    X(luaL_checklstring)                                                                                             \
    X(lua_pcall)                                                                                                     \
    X(lua_tolstring)                                                                                                 \
    X(luaL_loadstring)                                                                                               \
    X(lua_settop)                                                                                                    \
    X(luaL_register) X(luaL_openlibs) X(luaL_newstate) X(lua_close) X(lua_pushnumber) X(lua_setfield) X(lua_pushnil) \
        X(lua_getfield) X(lua_tonumber) X(lua_tointeger) X(lua_pushinteger) X(lua_gettop) X(lua_createtable)         \
            X(lua_pushboolean) X(lua_isnumber) X(lua_isstring) X(lua_sethook) X(luaL_error) X(lua_settable)          \
                X(lua_type) X(lua_gettable) X(lua_pushstring) X(lua_pushlightuserdata) X(lua_touserdata)             \
                    X(lua_toboolean) X(lua_isuserdata) X(lua_newuserdata) X(lua_next) X(lua_objlen) X(lua_rawget)    \
                        X(lua_rawgeti) X(lua_rawseti) X(luaopen_base) X(luaopen_math) X(luaopen_string)              \
                            X(luaopen_table) X(lua_pushcclosure) X(lua_call)

std::string lastDlError()
{
    const char* text = ::dlerror();
    return text ? text : "unknown error";
}

}  // namespace

LuaModule::~LuaModule()
{
    try {
        freeModule();
    } catch (const std::exception&) {
        // Already logged when built.
    }
}

void LuaModule::clear()
{
#define TORIVA_LUA_CLEAR(name) name = nullptr;
    TORIVA_LUA_ENTRIES(TORIVA_LUA_CLEAR)
#undef TORIVA_LUA_CLEAR
}

void LuaModule::loadModule(const std::string& file)
{
    if (handle_) return;
    System::Log::info("Plugin::LuaModule::loadModule", "load script module [%s]", file.c_str());
    ::dlerror();
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw System::makeMessageException("Plugin::LuaModule::loadModule", "LoadLibrary() failed.",
                                           lastDlError().c_str());

    const char* missing = nullptr;
    std::string note;
#define TORIVA_LUA_LOOKUP(name)                                \
    if (!missing) {                                            \
        ::dlerror();                                           \
        void* address = ::dlsym(handle, #name);                \
        if (!address) {                                        \
            missing = #name;                                   \
            note = lastDlError();                              \
        } else {                                               \
            std::memcpy(&this->name, &address, sizeof(void*)); \
        }                                                      \
    }
    TORIVA_LUA_ENTRIES(TORIVA_LUA_LOOKUP)
#undef TORIVA_LUA_LOOKUP
    if (missing) {
        // A half-bound table would call through null later: unload and let a
        // later run try again.
        clear();
        ::dlclose(handle);
        throw System::makeMessageException("Plugin::LuaModule::loadModule", "GetProcAddress() failed.", note.c_str());
    }
    handle_ = handle;
}

void LuaModule::freeModule()
{
    if (!handle_) return;
    System::Log::info("Plugin::LuaModule::freeModule", "free script module");
    void* handle = handle_;
    handle_ = nullptr;
    clear();
    ::dlerror();
    if (::dlclose(handle) != 0)
        throw System::makeMessageException("Plugin::LuaModule::freeModule", "FreeLibrary() failed.",
                                           lastDlError().c_str());
}

}  // namespace Plugin
