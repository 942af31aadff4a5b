#pragma once
// The native functions of the script API and the arithmetic behind them.
// Every function reads the current run (runState()), never an argument, for
// its context; the bodies are wrapped by the host's trampoline (native<>),
// which turns a thrown std::exception into a Lua error with its text.
#include <cstdint>
#include <string>
#include <string_view>

#include "script/LuaApi.h"

namespace Plugin {

// A file name a script gives, as a path: absolute names ("/" or "\" first, or
// holding ":\") stay as given; others are taken from the folder.
std::wstring resolveScriptPath(const std::wstring& folder, std::string_view name);
// The same from the current run's folder.
std::wstring resolveScriptPath(std::string_view name);

namespace Api {

// The deterministic random hash of a seed and a frame.
uint64_t randomHash(int32_t seed, int32_t frame);
// min + hash mod (max - min + 1), the bounds swapped when min > max; a range
// of 2^64 values (the divisor wrapping to 0) gives min + hash.
int64_t randomInteger(int64_t min, int64_t max, uint64_t hash);
// (hash mod 2^32) / 2^32.
double randomUnit(uint64_t hash);
// The low 32 bits of a shifted left by n mod 32 as a signed value, or for a
// negative n the sign-extended low 32 bits shifted right arithmetically by -n mod 64.
int64_t shiftBits(int64_t a, int64_t n);

// Values and queries.
int getinfo(Lua::lua_State* L);
int getvalue(Lua::lua_State* L);
int getpoint(Lua::lua_State* L);
int rand(Lua::lua_State* L);
// rand of two numbers and no seed or frame, for a call the JIT compiles (no
// Lua API, nothing thrown): the bounds converted as luaL_checkinteger does.
double randomOfRun(double min, double max) noexcept;
int rand1(Lua::lua_State* L);
int interpolation(Lua::lua_State* L);
int rotation(Lua::lua_State* L);
int bitOr(Lua::lua_State* L);
int bitAnd(Lua::lua_State* L);
int bitXor(Lua::lua_State* L);
int shift(Lua::lua_State* L);
int rgb(Lua::lua_State* L);
int hsv(Lua::lua_State* L);
int mes(Lua::lua_State* L);
int debugPrint(Lua::lua_State* L);
int filter(Lua::lua_State* L);

// Buffers and pixels. GPU read-backs of the pixel reads so far, for benchmarks.
uint64_t pixelReadBacks();
int copybuffer(Lua::lua_State* L);
int clearbuffer(Lua::lua_State* L);
int pixeloption(Lua::lua_State* L);
int getpixel(Lua::lua_State* L);
int putpixel(Lua::lua_State* L);
int copypixel(Lua::lua_State* L);
int getpixeldata(Lua::lua_State* L);
int putpixeldata(Lua::lua_State* L);
int pixelshader(Lua::lua_State* L);
int computeshader(Lua::lua_State* L);

// Script modules: a table of the module's functions, each calling it with
// the call table of the plug-in interface.
int module(Lua::lua_State* L);

// Drawing the object image and the options of drawing.
int draw(Lua::lua_State* L);
int drawpoly(Lua::lua_State* L);
int setoption(Lua::lua_State* L);
int getoption(Lua::lua_State* L);

// Loading and processing the object image, sound and the font of texts.
int setfont(Lua::lua_State* L);
int load(Lua::lua_State* L);
int effect(Lua::lua_State* L);
int getaudio(Lua::lua_State* L);

// Anchors. A point anchor of obj.setanchor carries: index the point's
// number, flags 0x800000 (two coordinates) or 0x1000000 (three), or-ed with
// 1 or 2 for the first or second half under "inout"; matrix the object's
// world x view matrix; data0 and data1 the point (x, y, z, 1); label the
// parameter named by the script ("track" for the track items); tag the
// number of values (coordinates x points).
int setanchor(Lua::lua_State* L);

}  // namespace Api

}  // namespace Plugin
