// Common plug-ins: what one registers through the host table, and that the
// table refuses once registration has closed.
#include <gtest/gtest.h>

#include <string>

#include "output/OutputService.h"
#include "plugin/GuardedCall.h"
#include "plugin/InputService.h"
#include "plugin/sdk/CommonPluginTable.h"
#include "tests/plugin/common/CommonFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using CommonTest::CommonFixture;

TEST(CommonPluginName, IsTheFileNameUpToItsLastDot)
{
    const struct {
        const wchar_t* path;
        const wchar_t* name;
    } cases[] = {
        {L"/plugins/Sample.tvx2", L"Sample"},  {L"/plugins/my.own.tool.tvx2", L"my.own.tool"},
        {L"/plugins/NoDot", L"NoDot"},         {L"/plug.ins/NoDot", L"NoDot"},
        {L"C:\\plug.ins\\Tool.tvx2", L"Tool"},
    };
    for (const auto& c : cases) EXPECT_EQ(Plugin::pluginBaseName(c.path), c.name) << c.path;
}

TEST_F(CommonFixture, APluginRegistersEveryKindAndTheTableRefusesAfterwards)
{
    install("SampleCommonPlugin.tvx2", "Sample.v2.tvx2");
    // No RegisterPlugin: reported, kept in the list, the other one loads.
    install("NoEntryPlugin.tvi2", "NoRegister.tvx2");
    System::IniFile settings;
    auto& input = System::acquireInstance<Plugin::InputService>(settings);
    auto& output = System::acquireInstance<Plugin::OutputService>(settings, &events);
    Plugin::CommonPluginService& service = start();
    EXPECT_EQ(input.readersOf(L"cmn", 1).size(), 1u);
    ASSERT_FALSE(output.plugins.empty());
    EXPECT_EQ(output.plugins.back()->name, L"Common writer");

    ASSERT_EQ(service.plugins.size(), 2u);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(L"GetProcAddress"), std::wstring::npos) << errors[0];
    EXPECT_NE(errors[0].find(L"Plugin::CommonPluginService::registerPlugin"), std::wstring::npos);
    const Plugin::CommonPlugin* sample = nullptr;
    for (const auto& p : service.plugins)
        if (p->name == L"Sample.v2") sample = p.get();
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->information, L"Sample common 1.0");

    ASSERT_EQ(service.importMenus.size(), 2u);
    EXPECT_EQ(std::u16string(service.importMenus[0].name), u"Import A");
    EXPECT_EQ(std::u16string(service.importMenus[1].name), u"Import B");
    ASSERT_EQ(service.exportMenus.size(), 1u);
    ASSERT_EQ(service.windowClientRecords.size(), 1u);
    EXPECT_EQ(service.windowClientRecords[0].name, L"Sample panel");
    EXPECT_EQ(service.windowClientRecords[0].sectionName, "Window.Sample panel");
    EXPECT_EQ(service.windowClientRecords[0].window, 0x2a00001u);
    auto** handles = &symbol<EDIT_HANDLE*>("Sample.v2.tvx2", "sample_handles");
    ASSERT_EQ(service.editHandles.size(), 2u);
    EXPECT_NE(handles[0], handles[1]);
    EXPECT_EQ(handles[0], &service.editHandles[0]->handle);
    EXPECT_EQ(events.projectLoaded.size(), 1u);
    EXPECT_EQ(events.projectSaving.size(), 1u);

    const auto& filters = System::getInstance<Plugin::FilterPluginService>()->plugins;
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0]->name, L"Common filter");
    EXPECT_EQ(filters[0]->library, nullptr);
    // The module is keyed by the common plug-in's file.
    const auto* module = System::getInstance<Plugin::ScriptModuleService>()->find(L"Sample.v2");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->functions.size(), 1u);
    EXPECT_EQ(module->library, nullptr);

    // A kept table refuses: inside a guarded call as the guard's report,
    // outside any guard with nothing done.
    HOST_APP_TABLE* host = symbol<HOST_APP_TABLE*>("Sample.v2.tvx2", "sample_host");
    ASSERT_EQ(host, &service.hostTable);
    TestSupport::LogCapture log;
    try {
        Plugin::guardedCall([&] { host->registerImportMenu(u"Late", nullptr); }, "callback", "Test", L"plug-in");
        ADD_FAILURE() << "no report";
    } catch (const std::exception& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("callback() structured exception"), std::string::npos) << text;
        EXPECT_NE(text.find("0xE06D7363"), std::string::npos) << text;
    }
    EXPECT_TRUE(log.contains("ERROR", "Exception",
                             "not register except initialize in Plugin::CommonPluginService::registerImportMenu()"));
    EXPECT_EQ(host->createEditHandle(), nullptr);
    EXPECT_TRUE(log.contains("ERROR", "Exception",
                             "not create except initialize in Plugin::CommonPluginService::createEditHandle()"));
    EXPECT_EQ(service.importMenus.size(), 2u);
    EXPECT_EQ(service.editHandles.size(), 2u);
    common.reset();
    System::releaseInstance<Plugin::OutputService>();
    System::releaseInstance<Plugin::InputService>();
}

TEST_F(CommonFixture, PanelsGoFirstThenThePluginsWithTheirHandlers)
{
    install("SampleCommonPlugin.tvx2", "Sample.tvx2");
    std::vector<std::wstring> made;
    size_t handlersAtPanelRelease = 99;
    Plugin::setWindowClientFactory([&](const Plugin::WindowClientRecord& record) {
        made.push_back(record.name);
        return std::shared_ptr<void>(new int(0), [&](void* p) {
            handlersAtPanelRelease = events.projectLoaded.size();
            delete static_cast<int*>(p);
        });
    });
    start();
    Plugin::setWindowClientFactory({});
    EXPECT_EQ(made, std::vector<std::wstring>{L"Sample panel"});
    EXPECT_EQ(common->windowClients.size(), 1u);
    EXPECT_EQ(events.projectLoaded.size(), 1u);
    common.reset();
    EXPECT_EQ(handlersAtPanelRelease, 1u);
    EXPECT_EQ(events.projectLoaded.size(), 0u);
    EXPECT_EQ(events.projectSaving.size(), 0u);
    EXPECT_EQ(::dlopen((pluginFolder + "/Sample.tvx2").c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

}  // namespace

namespace {

TEST_F(CommonFixture, AModuleFileKeepsItsKeyAheadOfACommonPluginsTable)
{
    // Module files load before the common plug-ins register.
    System::releaseInstance<Plugin::ScriptModuleService>();
    const std::string scripts = System::FileName::toNative(System::FileName::expanded(L"%Script%"));
    std::filesystem::create_directories(scripts);
    std::filesystem::copy_file(CommonTest::fixtureDir + "/SampleScriptModule.mod2", scripts + "/Sample.mod2",
                               std::filesystem::copy_options::overwrite_existing);
    auto& modules = System::acquireInstance<Plugin::ScriptModuleService>();
    install("SampleCommonPlugin.tvx2", "Sample.tvx2");
    start();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], L"Failed to register script module. [Sample]\n\nDuplicate effects with the same key exist.");
    const Plugin::ScriptModule* kept = modules.find(L"Sample");
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept->library, nullptr);
    EXPECT_EQ(kept->functions.size(), 9u);

    // A table with only its closing entry is a module without functions.
    SCRIPT_MODULE_FUNCTION none[] = {{nullptr, nullptr}};
    SCRIPT_MODULE_TABLE empty{u"nothing", none};
    modules.registerPlugin(&empty, L"/plugins/Empty.tvx2");
    ASSERT_NE(modules.find(L"Empty"), nullptr);
    EXPECT_TRUE(modules.find(L"Empty")->functions.empty());
    EXPECT_EQ(modules.find(L"Empty")->information, L"nothing");
    common.reset();
    System::releaseInstance<Plugin::ScriptModuleService>();
    std::filesystem::remove_all(scripts);
    System::acquireInstance<Plugin::ScriptModuleService>();
}

}  // namespace
