#pragma once
#include <string>
#include <vector>

#include "core/Log.h"

namespace TestSupport {

// A folder of its own, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::wstring wpath() const;
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::wstring wfile(const std::wstring& name) const { return wpath() + L"/" + name; }

private:
    std::string path_;
};

// Collects every log line while it exists, then restores the dropping sink.
class LogCapture {
public:
    struct Line {
        std::string type;
        std::string place;
        std::string text;
    };
    LogCapture();
    ~LogCapture();
    std::vector<Line> lines;
    size_t count(const std::string& type) const;
    bool contains(const std::string& type, const std::string& place, const std::string& text) const;
};

void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

}  // namespace TestSupport
