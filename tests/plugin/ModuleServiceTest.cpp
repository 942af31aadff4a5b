#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/FileName.h"
#include "core/ProcessFlags.h"
#include "core/StringConvert.h"
#include "effect/RegistryHooks.h"
#include "platform/ui/MessageBox.h"
#include "plugin/ModuleService.h"
#include "tests/support/TestSupport.h"

using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

class ModuleServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::Ui::setHeadless(true);
        System::restartRequested = false;
        Plugin::ModuleService::setQuestion([this](const std::wstring& key, bool installing) {
            asked.push_back((installing ? L"install:" : L"add:") + key);
            for (const auto& a : accept)
                if (a == key) return true;
            return false;
        });
    }
    void TearDown() override
    {
        Plugin::ModuleService::setQuestion({});
        Plugin::ModuleService::setProjectSaver({});
        Plugin::ModuleService::setQuitRequest({});
        System::restartRequested = false;
    }
    std::wstring list() const { return dir.wfile(L"module.ini"); }

    TestSupport::TempDir dir;
    std::vector<std::wstring> asked;
    std::vector<std::wstring> accept;
};

TEST_F(ModuleServiceTest, AsksAboutUnknownAndDistrustedModulesAndKeepsOnlySeenOnes)
{
    writeFile(dir.file("module.ini"),
              "[kept.tvi2]\r\ntrust=1\r\n[distrusted.tvo2]\r\ntrust=0\r\n[removed.tvf2]\r\ntrust=1\r\n"
              "[broken.tvi2]\r\ntrust=x\r\n[nokey.tvi2]\r\nother=1\r\n");
    accept = {L"distrusted.tvo2", L"anim\\a.anm2"};
    {
        Plugin::ModuleService service(list());
        EXPECT_TRUE(service.checkTrustPlugin(L"/plugins/kept.tvi2"));
        EXPECT_TRUE(service.checkTrustPlugin(L"/plugins/distrusted.tvo2"));
        EXPECT_FALSE(service.checkTrustPlugin(L"/plugins/refused.tvi2"));
        EXPECT_FALSE(service.checkTrustPlugin(L"/plugins/broken.tvi2"));
        // Scripts registered by the effect service ask through the registry hook.
        const std::wstring folder = L"anim";
        EXPECT_TRUE(Effect::RegistryHooks::checkTrustScript(L"a.anm2", &folder));
        service.saveTrustList();
    }
    EXPECT_EQ(asked, (std::vector<std::wstring>{L"add:distrusted.tvo2", L"add:refused.tvi2", L"add:broken.tvi2",
                                                L"add:anim\\a.anm2"}));
    // Sorted by key; the refused and the removed module are not kept.
    EXPECT_EQ(readFile(dir.file("module.ini")),
              "[anim\\a.anm2]\r\ntrust=1\r\n[distrusted.tvo2]\r\ntrust=1\r\n[kept.tvi2]\r\ntrust=1\r\n");

    // Nothing asked and everything seen: the file is left alone.
    writeFile(dir.file("module.ini"), "[kept.tvi2]\ntrust=1\n");
    asked.clear();
    {
        Plugin::ModuleService service(list());
        EXPECT_TRUE(service.checkTrustPlugin(L"kept.tvi2"));
        service.saveTrustList();
    }
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(readFile(dir.file("module.ini")), "[kept.tvi2]\ntrust=1\n");
}

TEST_F(ModuleServiceTest, AFailedSaveIsLoggedAndKeepsTheAnswers)
{
    // The list's folder is a file, so the list cannot be written.
    writeFile(dir.file("blocked"), "not a folder");
    accept = {L"new.tvi2"};
    Plugin::ModuleService service(dir.wfile(L"blocked/module.ini"));
    EXPECT_TRUE(service.checkTrustPlugin(L"new.tvi2"));
    TestSupport::LogCapture log;
    service.saveTrustList();
    EXPECT_GE(log.count("ERROR"), 1u);
    EXPECT_TRUE(service.trustMap().at(L"new.tvi2").changed);
    EXPECT_EQ(readFile(dir.file("blocked")), "not a folder");
}

TEST_F(ModuleServiceTest, TheDefaultQuestionRefusesWithoutADisplay)
{
    Plugin::ModuleService::setQuestion({});
    Plugin::ModuleService service(list());
    EXPECT_FALSE(service.checkTrustPlugin(L"unknown.tvi2"));
    EXPECT_TRUE(service.trustMap().empty());
}

TEST_F(ModuleServiceTest, InstallTypesAndTargets)
{
    EXPECT_TRUE(Plugin::ModuleService::isInstallFiles({}));
    EXPECT_TRUE(Plugin::ModuleService::isInstallFiles({L"/a/x.TVI2", L"/b/y.anm2", L"z.tra2"}));
    EXPECT_FALSE(Plugin::ModuleService::isInstallFiles({L"/a/x.tvi2", L"/b/y.lua"}));
    EXPECT_EQ(Plugin::ModuleService::getInstallFileType(L"x.tvx2"), 1);
    EXPECT_EQ(Plugin::ModuleService::getInstallFileType(L"x.mod2"), 2);
    EXPECT_THROW(Plugin::ModuleService::getInstallFileType(L"x.dll"), std::runtime_error);
    EXPECT_EQ(Plugin::ModuleService::getInstallPluginScriptPath(1, L""), L"%Plugin%\\");
    EXPECT_EQ(Plugin::ModuleService::getInstallPluginScriptPath(2, L"sub"), L"%Script%\\sub\\");
    EXPECT_THROW(Plugin::ModuleService::getInstallPluginScriptPath(3, L""), std::runtime_error);
}

TEST_F(ModuleServiceTest, InstallQueuesTheAcceptedFilesAndEndsOnlyAfterTheProjectWasSaved)
{
    const std::string script = System::FileName::toNative(System::FileName::expanded(L"%Script%"));
    const std::string plugin = System::FileName::toNative(System::FileName::expanded(L"%Plugin%"));
    std::filesystem::create_directories(script + "/zsub");
    std::filesystem::create_directories(script + "/asub");
    writeFile(script + "/same.anm2", "top");
    writeFile(script + "/zsub/same.anm2", "old z");
    writeFile(script + "/asub/same.anm2", "old a");
    writeFile(dir.file("same.anm2"), "new script");
    writeFile(dir.file("take.tvi2"), "new plug-in");
    writeFile(dir.file("refuse.tvo2"), "refused");
    accept = {L"asub\\same.anm2", L"take.tvi2"};

    std::vector<std::wstring> saves;
    bool saveWorks = false;
    int quits = 0;
    Plugin::ModuleService::setProjectSaver([&](const std::wstring& path) {
        saves.push_back(path);
        return saveWorks;
    });
    Plugin::ModuleService::setQuitRequest([&] { ++quits; });
    const std::vector<std::wstring> drop = {dir.wfile(L"same.anm2"), dir.wfile(L"take.tvi2"),
                                            dir.wfile(L"refuse.tvo2")};
    {
        Plugin::ModuleService service(list());
        // The save fails: nothing is installed, the editor keeps running.
        EXPECT_FALSE(service.installFiles(drop));
        EXPECT_EQ(saves.size(), 1u);
        EXPECT_EQ(quits, 0);
        EXPECT_FALSE(System::restartRequested);
        EXPECT_FALSE(service.installPending());

        // All refused: not even a save.
        std::vector<std::wstring> refused = {dir.wfile(L"refuse.tvo2")};
        EXPECT_FALSE(service.installFiles(refused));
        EXPECT_EQ(saves.size(), 1u);

        saveWorks = true;
        EXPECT_TRUE(service.installFiles(drop));
        EXPECT_EQ(saves.back(), System::FileName::expanded(L"%AppData%\\restart.tvp2"));
        EXPECT_EQ(quits, 1);
        EXPECT_TRUE(System::restartRequested);
        EXPECT_EQ(readFile(script + "/asub/same.anm2"), "old a");
    }
    // Copied when the service goes: into the first sub-folder holding the name.
    EXPECT_EQ(readFile(script + "/asub/same.anm2"), "new script");
    EXPECT_EQ(readFile(script + "/zsub/same.anm2"), "old z");
    EXPECT_EQ(readFile(script + "/same.anm2"), "top");
    EXPECT_EQ(readFile(plugin + "/take.tvi2"), "new plug-in");
    EXPECT_FALSE(std::filesystem::exists(plugin + "/refuse.tvo2"));
    EXPECT_NE(readFile(dir.file("module.ini")).find("[take.tvi2]\r\ntrust=1\r\n"), std::string::npos);
}

}  // namespace
