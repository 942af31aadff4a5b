#pragma once
// The log front functions. Every line is a level, a place (the qualified name
// of the method that logs) and a printf text, handed to one process-wide sink.
// Until the log service installs itself the sink drops every line.
#include <cstdint>
#include <functional>
#include <string>

#include "core/Format.h"
#include "core/StringConvert.h"

namespace System::Log {

struct Type {
    const char* name;
    int32_t level;
    uint32_t colour;

    static const Type verbose;
    static const Type info;
    static const Type script;
    static const Type warning;
    static const Type error;
};

using Handler = std::function<void(const Type& type, const char* place, const char* text)>;

// Exchanges the sink; the previous one is destroyed.
void setHandler(Handler handler);
void defaultHandler(const Type& type, const char* place, const char* text);
// "[%02d/%02d %02d:%02d:%02d] [%s] [%s] %s\n" with the local time, cut to 1023 characters.
std::string formatLine(const char* typeName, const char* place, const char* text);
// Calls the sink; an empty sink throws std::bad_function_call.
void dispatch(const Type& type, const char* place, const std::string& text);
// A sink that keeps only some levels says which: the front functions then
// format no line it would drop (a verbose line per frame costs nothing).
using Filter = bool (*)(const Type& type, const void* owner);
void setFilter(Filter filter, const void* owner);
bool wanted(const Type& type);

template <class... A>
void verbose(const char* place, const char* format, const A&... args)
{
    if (!wanted(Type::verbose)) return;
    dispatch(Type::verbose, place, String::formatNarrow(format, args...));
}
template <class... A>
void verboseW(const char* place, const wchar_t* format, const A&... args)
{
    if (!wanted(Type::verbose)) return;
    dispatch(Type::verbose, place, String::toAnsi(String::formatWide(format, args...)));
}
template <class... A>
void info(const char* place, const char* format, const A&... args)
{
    if (!wanted(Type::info)) return;
    dispatch(Type::info, place, String::formatNarrow(format, args...));
}
template <class... A>
void infoW(const char* place, const wchar_t* format, const A&... args)
{
    if (!wanted(Type::info)) return;
    dispatch(Type::info, place, String::toAnsi(String::formatWide(format, args...)));
}
template <class... A>
void warn(const char* place, const char* format, const A&... args)
{
    if (!wanted(Type::warning)) return;
    dispatch(Type::warning, place, String::formatNarrow(format, args...));
}
template <class... A>
void warnW(const char* place, const wchar_t* format, const A&... args)
{
    if (!wanted(Type::warning)) return;
    dispatch(Type::warning, place, String::toAnsi(String::formatWide(format, args...)));
}
template <class... A>
void error(const char* place, const char* format, const A&... args)
{
    if (!wanted(Type::error)) return;
    dispatch(Type::error, place, String::formatNarrow(format, args...));
}
template <class... A>
void errorW(const char* place, const wchar_t* format, const A&... args)
{
    if (!wanted(Type::error)) return;
    dispatch(Type::error, place, String::toAnsi(String::formatWide(format, args...)));
}
template <class... A>
void script(const wchar_t* place, const char* format, const A&... args)
{
    if (!wanted(Type::script)) return;
    dispatch(Type::script, String::toAnsi(place).c_str(), String::formatNarrow(format, args...));
}
template <class... A>
void scriptW(const wchar_t* place, const wchar_t* format, const A&... args)
{
    if (!wanted(Type::script)) return;
    dispatch(Type::script, String::toAnsi(place).c_str(), String::toAnsi(String::formatWide(format, args...)));
}

}  // namespace System::Log
