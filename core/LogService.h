#pragma once
// The log service: while it exists it is the sink of every log line. Each
// line is stamped and sent to up to three outputs with their own thresholds:
// the debugger (standard error when it is a terminal or a debugger is
// attached), the ring of recent lines the log window shows, and a log file in
// "%Log%" opened on the first line that reaches it, old files trimmed.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/Config.h"
#include "core/File.h"
#include "core/IniFile.h"
#include "core/Log.h"

namespace Log {

struct LogOptions {
    // The folder of the log files.
    std::wstring folder = L"%Log%";
    // Whether lines for the debugger go to standard error; found out when empty.
    std::optional<bool> debugger;
};

class LogService {
public:
    struct ViewLine {
        const System::Log::Type* type;
        std::string text;  // ANSI code page
    };

    // Binds the section "Logger" to the main settings file of the settings service.
    LogService();
    explicit LogService(System::IniFile& mainSettings, const LogOptions& options = {});
    ~LogService();
    LogService(const LogService&) = delete;
    LogService& operator=(const LogService&) = delete;

    void write(const System::Log::Type& type, const char* place, const char* text);
    // Whether any destination keeps lines of the type at the current levels.
    bool wants(const System::Log::Type& type) const;

    // The ring, newest line first; read it under mutex().
    const std::deque<ViewLine>& viewLines() const { return ring_; }
    std::mutex& mutex() { return mutex_; }
    // Grows by one for every ring line; may be read without the lock.
    int32_t viewCounter() const { return viewCounter_.load(std::memory_order_acquire); }
    // Empties the ring under the lock; the counter stays.
    void clearViewLines();
    // The open log file, empty until the first file line.
    std::wstring logFilePath() const;

    System::Config::Section section{"Logger"};
    int32_t maxViewLine = 0;
    System::Config::Int maxViewLineParam{section, "MaxViewLine", &maxViewLine, 200};
    int32_t maxFileNum = 0;
    System::Config::Int maxFileNumParam{section, "MaxFileNum", &maxFileNum, 5};
    int32_t viewLogLevel = 0;
    System::Config::Int viewLogLevelParam{section, "ViewLogLevel", &viewLogLevel, 2};
    int32_t fileLogLevel = 0;
    System::Config::Int fileLogLevelParam{section, "FileLogLevel", &fileLogLevel, 4};
    int32_t debuggerLogLevel = 0;
    System::Config::Int debuggerLogLevelParam{section, "DebuggerLogLevel", &debuggerLogLevel, 0};

private:
    void addViewLines(const System::Log::Type& type, const std::string& line);
    void openLogFile();
    void rotateLogFiles();

    System::Config::SectionBinding binding_;
    std::wstring folder_;
    bool debugger_;
    System::File file_;
    std::wstring filePath_;
    std::deque<ViewLine> ring_;
    mutable std::mutex mutex_;
    std::atomic<int32_t> viewCounter_{1};
    std::atomic<std::thread::id> writer_{};
};

// True when standard error is a terminal or a debugger traces the process.
bool debuggerPresent();

}  // namespace Log
