#include "core/Log.h"

#include <atomic>

#include "platform/os/Clock.h"

namespace System::Log {

const Type Type::verbose{"VERBOSE", 1, 0xCCCCCC};
const Type Type::info{"INFO", 2, 0xFFFFFF};
const Type Type::script{"SCRIPT", 2, 0x7FFF7F};
const Type Type::warning{"WARN", 3, 0xFFFF7F};
const Type Type::error{"ERROR", 4, 0xFF7F7F};

namespace {

Handler& sink()
{
    static Handler handler = defaultHandler;
    return handler;
}

std::atomic<Filter> filter{nullptr};
std::atomic<const void*> filterOwner{nullptr};

}  // namespace

void setFilter(Filter f, const void* owner)
{
    filter.store(nullptr);
    filterOwner.store(owner);
    filter.store(f);
}

bool wanted(const Type& type)
{
    const Filter f = filter.load();
    return !f || f(type, filterOwner.load());
}

void setHandler(Handler handler)
{
    Handler previous = std::move(handler);
    sink().swap(previous);
}

void defaultHandler(const Type& type, const char* place, const char* text)
{
    (void)formatLine(type.name, place, text);
}

std::string formatLine(const char* typeName, const char* place, const char* text)
{
    const auto t = Platform::Os::localNow();
    std::string line = fmt::sprintf("[%02d/%02d %02d:%02d:%02d] [%s] [%s] %s\n", t.month, t.day, t.hour, t.minute,
                                    t.second, typeName ? typeName : "", place ? place : "", text ? text : "");
    if (line.size() > 1023) line.resize(1023);
    return line;
}

void dispatch(const Type& type, const char* place, const std::string& text)
{
    sink()(type, place ? place : "", text.c_str());
}

}  // namespace System::Log
