#pragma once
// What a common plug-in hands over for a panel of its own through
// registerWindowClient: the panel's title and the X11 window the plug-in
// created, which the panel takes in as a child window and never destroys.
// The common plug-in service keeps one record per call, in order, and asks
// the installed factory (the panel class installs itself) for the panel;
// it owns the panels and releases them first when it goes.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Plugin {

struct WindowClientRecord {
    std::wstring name;        // the title, as the plug-in gave it
    std::string sectionName;  // "Window." + the UTF-8 name: the layout section
    uint64_t window = 0;      // the X11 window id
};

// Makes the panel of a record; an empty result (or no factory) keeps only
// the record. Runs on the UI thread while the service is being built; a
// failure it throws is the registering plug-in's failure.
using WindowClientFactory = std::function<std::shared_ptr<void>(const WindowClientRecord& record)>;
void setWindowClientFactory(WindowClientFactory factory);
const WindowClientFactory& windowClientFactory();

}  // namespace Plugin
