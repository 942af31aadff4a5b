#pragma once
// Results of script expressions as text, for tables of calls and results:
// a script stores join(expression) in a global, which the test reads back.
#include <gtest/gtest.h>

#include <string>

#include "script/LuaHost.h"

namespace ScriptTest {

// Gathers the results of an expression as text, "a|b" for two results (as
// in Lua, only the last call of a list gives all its results).
inline const char* const joinResults =
    "local function join(...) local t = {} for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end "
    "return table.concat(t, '|') end\n";

// Lua 5.1 writes numbers in the C locale's form, which the tests make a
// comma locale: "0,5|1" reads as "0.5,1".
inline std::string listText(std::string text)
{
    for (char& c : text) c = c == ',' ? '.' : c == '|' ? ',' : c;
    return text;
}

// A global of the engine's first pooled state as text.
inline std::string globalText(Plugin::ScriptPlugin& engine, const char* name)
{
    auto& lua = static_cast<Plugin::LuaBase&>(engine);
    auto run = lua.createPlainInstance();
    Lua::lua_State* L = run->getState();
    lua.getglobal(L, name);
    const char* value = lua.tostring(L, -1);
    std::string result = value ? value : "nil";
    lua.pop(L, 1);
    return result;
}

struct Case {
    const char* expression;
    const char* expected;  // "error: text" for a failing call
};

// An expected "error: text" matches a result holding the text.
inline void expectResult(const std::string& got, const Case& c)
{
    const std::string expected = c.expected;
    if (expected.starts_with("error: "))
        EXPECT_NE(got.find(expected.substr(7)), std::string::npos) << c.expression << " gave " << got;
    else
        EXPECT_EQ(got, expected) << c.expression;
}

}  // namespace ScriptTest
