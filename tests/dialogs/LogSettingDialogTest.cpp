// The log settings dialog over a real log service: the chosen levels apply
// to the next line, and Cancel keeps every value.
#include "dialogs/LogSettingDialog.h"

#include <filesystem>
#include <mutex>

#include "core/IniFile.h"
#include "core/LogService.h"
#include "tests/dialogs/DialogFixture.h"

using namespace Platform::Ui;

class LogSettingDialogTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        std::filesystem::create_directories(dir.file("log"));
        Log::LogOptions options;
        options.folder = dir.wfile(L"log");
        options.debugger = false;
        log = std::make_unique<Log::LogService>(main, options);
    }
    void TearDown() override
    {
        log.reset();
        DialogFixture::TearDown();
    }
    size_t ringSize()
    {
        std::lock_guard lock(log->mutex());
        return log->viewLines().size();
    }

    System::IniFile main;
    std::unique_ptr<Log::LogService> log;
};

TEST_F(LogSettingDialogTest, OkAppliesTheLevelsToTheNextLineAndCancelKeepsThem)
{
    script([](Hwnd d) {
        // Window, file, debugger; then the two counts.
        Headless::chooseEntry(nth(d, L"ComboBox", 0), 3);
        Headless::chooseEntry(nth(d, L"ComboBox", 1), 0);
        Headless::typeText(nth(d, L"Edit", 0), L"50");
        Headless::clickButton(getDlgItem(d, 6));
    });
    ASSERT_TRUE(Dialog::LogSettingDialog().show(*log));
    EXPECT_EQ(log->viewLogLevel, 3);
    EXPECT_EQ(log->fileLogLevel, 0);
    EXPECT_EQ(log->debuggerLogLevel, 0);
    EXPECT_EQ(log->maxViewLine, 50);
    EXPECT_EQ(log->maxFileNum, 5);

    const size_t before = ringSize();
    System::Log::info("LogSettingDialogTest", "not shown");
    EXPECT_EQ(ringSize(), before);
    System::Log::error("LogSettingDialogTest", "shown, but in no file");
    EXPECT_EQ(ringSize(), before + 1);
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("log")));

    script([](Hwnd d) {
        Headless::chooseEntry(nth(d, L"ComboBox", 0), 1);
        Headless::typeText(nth(d, L"Edit", 1), L"0");
        Headless::closeDialog(d);
    });
    EXPECT_FALSE(Dialog::LogSettingDialog().show(*log));
    EXPECT_EQ(log->viewLogLevel, 3);
    EXPECT_EQ(log->maxFileNum, 5);

    // A count out of its range keeps the dialog open and writes nothing.
    bool stayed = false;
    script([&](Hwnd d) {
        Headless::typeText(nth(d, L"Edit", 1), L"101");
        Headless::clickButton(getDlgItem(d, 6));
        stayed = !Headless::dialogEnded(d);
        Headless::closeDialog(d);
    });
    EXPECT_FALSE(Dialog::LogSettingDialog().show(*log));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(log->maxFileNum, 5);
}
