#pragma once
// Collects log lines from every thread (the shared capture is for one thread).
#include <mutex>
#include <string>
#include <vector>

#include "core/Log.h"

struct ThreadLog {
    struct Line {
        std::string type, place, text;
    };
    mutable std::mutex mutex;
    std::vector<Line> lines;

    ThreadLog()
    {
        System::Log::setHandler([this](const System::Log::Type& type, const char* place, const char* text) {
            std::lock_guard lock(mutex);
            lines.push_back({type.name, place, text});
        });
    }
    ~ThreadLog() { System::Log::setHandler(System::Log::defaultHandler); }

    std::vector<Line> snapshot() const
    {
        std::lock_guard lock(mutex);
        return lines;
    }
    bool contains(const std::string& type, const std::string& place, const std::string& text) const
    {
        for (const auto& l : snapshot())
            if (l.type == type && l.place == place && l.text == text) return true;
        return false;
    }
    size_t count(const std::string& type) const
    {
        size_t n = 0;
        for (const auto& l : snapshot()) n += l.type == type;
        return n;
    }
};
