#pragma once
// The edit services over the registry, the trust list answering yes, the
// filter and script-module services in their slots, and the common plug-in
// service over the files a test copies into "%Plugin%".
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/ErrorDialog.h"
#include "core/FileName.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "plugin/ModuleService.h"
#include "plugin/ScriptModuleService.h"
#include "plugin/common/CommonPluginService.h"
#include "plugin/common/FilterPluginService.h"
#include "tests/edit/ServiceFixture.h"

namespace CommonTest {

inline const std::string fixtureDir = TORIVA_FIXTURE_PLUGIN_DIR;

class CommonFixture : public EditTest::ServiceFixture {
protected:
    CommonFixture()
    {
        events.createCommandWindow();
        pluginFolder = System::FileName::toNative(System::FileName::expanded(L"%Plugin%"));
        std::filesystem::remove_all(pluginFolder);
        std::filesystem::create_directories(pluginFolder);
        Plugin::ModuleService::setQuestion([](const std::wstring&, bool) { return true; });
        System::acquireInstance<Plugin::ModuleService>(dir.wfile(L"module.ini"));
        System::acquireInstance<Plugin::FilterPluginService>();
        System::acquireInstance<Plugin::ScriptModuleService>();
        System::ErrorDialog::setErrorHandler([this](const std::wstring& text) { errors.push_back(text); });
    }
    ~CommonFixture() override
    {
        common.reset();
        System::ErrorDialog::setErrorHandler({});
        System::releaseInstance<Plugin::ScriptModuleService>();
        System::releaseInstance<Plugin::FilterPluginService>();
        System::releaseInstance<Plugin::ModuleService>();
        Plugin::ModuleService::setQuestion({});
        std::filesystem::remove_all(pluginFolder);
    }

    void install(const std::string& fixture, const std::string& as)
    {
        std::filesystem::copy_file(fixtureDir + "/" + fixture, pluginFolder + "/" + as,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    Plugin::CommonPluginService& start()
    {
        common = std::make_unique<Plugin::CommonPluginService>(&events);
        return *common;
    }
    // A variable of an installed plug-in's copy.
    template <class T>
    T& symbol(const std::string& file, const char* name)
    {
        void* handle = ::dlopen((pluginFolder + "/" + file).c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(handle, nullptr) << file;
        T* found = handle ? static_cast<T*>(::dlsym(handle, name)) : nullptr;
        if (handle) ::dlclose(handle);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    std::string pluginFolder;
    std::vector<std::wstring> errors;
    std::unique_ptr<Plugin::CommonPluginService> common;
};

}  // namespace CommonTest
