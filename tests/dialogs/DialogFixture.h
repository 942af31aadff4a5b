#pragma once
// Headless dialogs over a settings service and an owner window covering a
// 1920 x 1080 screen; each test scripts the input of the dialog it opens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "platform/ui/DialogHost.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageQueue.h"
#include "tests/support/TestSupport.h"

class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::Ui::setHeadless(true);
        std::filesystem::create_directories(dir.file("data"));
        Setting::SettingFolders folders;
        folders.data = dir.wfile(L"data");
        folders.install = System::String::utf8ToWide(std::string(std::getenv("TORIVA_SOURCE_DIR")) + "/defaults");
        folders.measure = [] { return Platform::Os::SystemMetrics(); };
        settings = &System::acquireInstance<Setting::SettingService>(folders);
        owner = Platform::Ui::createWindow(L"owner", {0, 0, 1920, 1080},
                                           [](Platform::Ui::Hwnd, uint32_t, Platform::Ui::WParam,
                                              Platform::Ui::LParam) -> Platform::Ui::LResult { return 0; });
    }
    void TearDown() override
    {
        Platform::Ui::Headless::setDialogScript({});
        Platform::Ui::destroyWindow(owner);
        System::releaseInstance<Setting::SettingService>();
    }
    // The control an item made, found by its class among the dialog's controls.
    static Platform::Ui::Hwnd nth(Platform::Ui::Hwnd dialog, const wchar_t* className, int n = 0)
    {
        for (Platform::Ui::Hwnd h : Platform::Ui::getDialogControls(dialog))
            if (Platform::Ui::getControlClass(h) == className && n-- == 0) return h;
        return 0;
    }
    void script(std::function<void(Platform::Ui::Hwnd)> s) { Platform::Ui::Headless::setDialogScript(std::move(s)); }

    TestSupport::TempDir dir;
    Setting::SettingService* settings = nullptr;
    Platform::Ui::Hwnd owner = 0;
};
