#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/StringConvert.h"

namespace TestSupport {

TempDir::TempDir()
{
    std::string base = (std::filesystem::temp_directory_path() / "toriva-test-XXXXXX").string();
    if (!mkdtemp(base.data())) std::abort();
    path_ = base;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::wstring TempDir::wpath() const
{
    return System::String::utf8ToWide(path_);
}

LogCapture::LogCapture()
{
    System::Log::setHandler([this](const System::Log::Type& type, const char* place, const char* text) {
        lines.push_back({type.name, place, text});
    });
}

LogCapture::~LogCapture()
{
    System::Log::setHandler(System::Log::defaultHandler);
}

size_t LogCapture::count(const std::string& type) const
{
    size_t n = 0;
    for (const auto& l : lines) n += l.type == type;
    return n;
}

bool LogCapture::contains(const std::string& type, const std::string& place, const std::string& text) const
{
    for (const auto& l : lines)
        if (l.type == type && l.place == place && l.text == text) return true;
    return false;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace TestSupport
