#include "core/LogService.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <fstream>

#include "core/FileName.h"
#include "core/SettingService.h"
#include "core/StringConvert.h"
#include "platform/os/Codepage.h"
#include "platform/os/Files.h"

namespace Log {

bool debuggerPresent()
{
    if (::isatty(STDERR_FILENO)) return true;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("TracerPid:", 0) == 0) return std::strtol(line.c_str() + 10, nullptr, 10) != 0;
    return false;
}

LogService::LogService() : LogService(Setting::SettingService::mainSettingsFile()) {}

LogService::LogService(System::IniFile& mainSettings, const LogOptions& options)
    : binding_(section, mainSettings),
      folder_(options.folder),
      debugger_(options.debugger ? *options.debugger : debuggerPresent())
{
    System::Log::setHandler(
        [this](const System::Log::Type& type, const char* place, const char* text) { write(type, place, text); });
    System::Log::setFilter([](const System::Log::Type& type,
                              const void* owner) { return static_cast<const LogService*>(owner)->wants(type); },
                           this);
}

LogService::~LogService()
{
    System::Log::setFilter(nullptr, nullptr);
    System::Log::setHandler(System::Log::defaultHandler);
}

bool LogService::wants(const System::Log::Type& type) const
{
    auto keeps = [&type](int32_t level) { return level > 0 && type.level >= level; };
    return (keeps(debuggerLogLevel) && debugger_) || keeps(viewLogLevel) || keeps(fileLogLevel);
}

std::wstring LogService::logFilePath() const
{
    std::lock_guard lock(mutex_);
    return filePath_;
}

void LogService::write(const System::Log::Type& type, const char* place, const char* text)
{
    // A line logged from inside a write (an error built while the file is
    // opened) would recurse: drop it.
    if (writer_.load() == std::this_thread::get_id()) return;
    if (!wants(type)) return;
    std::lock_guard lock(mutex_);
    writer_.store(std::this_thread::get_id());
    const std::string line = System::Log::formatLine(type.name, place, text);
    if (debuggerLogLevel > 0 && type.level >= debuggerLogLevel && debugger_) {
        const std::string utf8 = Platform::Os::ansiToUtf8(line);
        for (size_t done = 0; done < utf8.size();) {
            const ssize_t n = ::write(STDERR_FILENO, utf8.data() + done, utf8.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
    }
    try {
        if (viewLogLevel > 0 && type.level >= viewLogLevel) addViewLines(type, line);
        if (fileLogLevel > 0 && type.level >= fileLogLevel) {
            if (!file_.isOpen()) openLogFile();
            file_.write(Platform::Os::ansiToUtf8(line));
        }
    } catch (const std::exception&) {
        // Logging never reports its own failure; a file that did not open
        // is tried again, under a new name, by the next file line.
    }
    writer_.store(std::thread::id());
}

void LogService::clearViewLines()
{
    std::lock_guard lock(mutex_);
    ring_.clear();
}

void LogService::addViewLines(const System::Log::Type& type, const std::string& line)
{
    size_t start = 0;
    while (start <= line.size()) {
        size_t end = line.find_first_of(std::string_view("\0\n\r", 3), start);
        if (end == std::string::npos) end = line.size();
        if (end > start) {
            ring_.push_front({&type, line.substr(start, end - start)});
            viewCounter_.fetch_add(1, std::memory_order_release);
        }
        start = end + 1;
    }
    while (ring_.size() > static_cast<size_t>(std::max(0, maxViewLine))) ring_.pop_back();
}

void LogService::openLogFile()
{
    const std::wstring path = System::FileName::makeTimestampName(folder_ + L"/", L"toriva2", L"log");
    file_.open(path, 2);
    filePath_ = path;
    rotateLogFiles();
}

void LogService::rotateLogFiles()
{
    if (maxFileNum < 0) return;
    const std::wstring folder = System::FileName::expanded(folder_);
    auto files = System::File::findFiles(folder + L"/*.log", &folder);
    // The names carry their time stamps: ordered by name, case-insensitively
    // as Windows lists them, newest first, so the newest files are kept.
    auto key = [](const System::File::FileEntry& e) {
        return System::String::toUtf16(System::FileName::toLowerAscii(System::FileName::getBaseName(e.path)));
    };
    std::sort(files.begin(), files.end(), [&](const auto& a, const auto& b) { return key(a) > key(b); });
    const std::wstring open = System::FileName::getBaseName(filePath_);
    for (size_t i = static_cast<size_t>(maxFileNum); i < files.size(); ++i) {
        // Linux would delete the open file; Windows refuses, and so do we.
        if (System::FileName::getBaseName(files[i].path) == open) continue;
        Platform::Os::deleteFile(System::FileName::toNative(files[i].path));
    }
}

}  // namespace Log
