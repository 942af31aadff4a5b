#pragma once
// The process-wide services in their one fixed order of creation. Every
// service comes after the services its constructor reaches; each subsystem
// puts its service into its place in the table when it is built.
#include <functional>
#include <string>
#include <vector>

#include "core/LogService.h"
#include "core/SettingService.h"
#include "core/TranslateService.h"

namespace Component {
class ExplorerComponent;
}

namespace App {

struct StartOptions {
    Setting::SettingFolders settings;
    Log::LogOptions log;
    Translate::TranslateOptions translate;
    // The program a restart starts; empty for this executable.
    std::string restartProgram;
    // Told after each service is created and after each is released. An
    // exception it throws on a creation fails start-up as the next
    // constructor would.
    std::function<void(bool created, const char* name)> observer;
};

struct ServiceEntry {
    const char* name;
    std::function<void()> acquire;
    std::function<void()> release;
};

std::vector<ServiceEntry> serviceOrder(const StartOptions& options);

// The media explorers the start-up made, by index.
std::vector<Component::ExplorerComponent*> explorerWindows();

// The services acquired so far. Whatever is still held when it goes is
// released in reverse order, so that a failed start-up and an exception in
// shutdown undo exactly what was done.
class ServiceStack {
public:
    explicit ServiceStack(const StartOptions& options);
    ~ServiceStack();
    ServiceStack(const ServiceStack&) = delete;
    ServiceStack& operator=(const ServiceStack&) = delete;

    void acquireAll();
    void releaseAll();

private:
    const StartOptions& options_;
    std::vector<ServiceEntry> order_;
    size_t acquired_ = 0;
};

}  // namespace App
