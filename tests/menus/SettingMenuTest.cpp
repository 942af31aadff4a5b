// The Setting menu on the headless bar: its items open their dialogs titled
// with the item texts; the backup and display dialogs write on OK only.
#include <filesystem>

#include "core/EventService.h"
#include "dialogs/DislpaySettingDialog.h"
#include "edit/EditSettings.h"
#include "platform/ui/DialogHost.h"
#include "tests/menus/MenuFixture.h"

namespace {

using namespace Platform::Ui;

class SettingMenuTest : public MenuTest::MenuFixture {
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        build();
    }
    Hmenu settingMenu() { return barMenu(3); }
    void choose(const std::wstring& text)
    {
        const auto t = texts(settingMenu());
        for (size_t i = 0; i < t.size(); ++i)
            if (t[i] == text) return MenuFixture::choose(settingMenu(), static_cast<int>(i));
        ADD_FAILURE() << "no item";
    }
    static Hwnd nth(Hwnd dialog, const wchar_t* className, int n)
    {
        for (Hwnd h : getDialogControls(dialog))
            if (getControlClass(h) == className && n-- == 0) return h;
        return 0;
    }
    // The backup dialog's rows: two choices, then three numbers.
    void backupDialog(int resume, int backup, const wchar_t* interval, const wchar_t* backupMax,
                      const wchar_t* historyMax)
    {
        Headless::setDialogScript([=, this](Hwnd d) {
            Headless::chooseEntry(nth(d, L"ComboBox", 0), resume);
            Headless::chooseEntry(nth(d, L"ComboBox", 1), backup);
            Headless::typeText(nth(d, L"Edit", 0), interval);
            Headless::typeText(nth(d, L"Edit", 1), backupMax);
            Headless::typeText(nth(d, L"Edit", 2), historyMax);
            Headless::clickButton(getDlgItem(d, 6));
            if (!Headless::dialogEnded(d)) {
                refused = true;
                Headless::closeDialog(d);
            }
        });
        refused = false;
        choose(L"バックアップ履歴の設定");
    }
    bool refused = false;
};

TEST_F(SettingMenuTest, FourteenItemsWhoseDialogsAreTitledWithTheirTexts)
{
    const std::vector<std::wstring> all{L"ショートカットキーの設定",
                                        L"オブジェクト追加メニューの設定",
                                        L"トラックバー移動メニューの設定",
                                        L"時間制御メニューの設定",
                                        L"プリセット色メニューの設定",
                                        L"フォントメニューの設定",
                                        L"入力プラグインの設定",
                                        L"バックアップ履歴の設定",
                                        L"キャッシュサイズの設定",
                                        L"ファイル出力の設定",
                                        L"共通操作の設定",
                                        L"画面の設定",
                                        L"ログの設定",
                                        L"言語の設定"};
    EXPECT_EQ(texts(settingMenu()), all);
    // Each one a shortcut entry of its own, without a key.
    for (int i = 0; i < getMenuItemCount(settingMenu()); ++i)
        EXPECT_EQ(getMenuString(settingMenu(), static_cast<uint32_t>(i), MfByPosition).find(L'\t'), std::wstring::npos);
    // The dialogs these services let open here.
    std::vector<std::wstring> titles;
    Headless::setDialogScript([&](Hwnd d) {
        titles.push_back(getWindowText(d));
        Headless::closeDialog(d);
    });
    const std::vector<std::wstring> opened{L"ショートカットキーの設定", L"オブジェクト追加メニューの設定",
                                           L"トラックバー移動メニューの設定", L"バックアップ履歴の設定",
                                           L"共通操作の設定"};
    for (const std::wstring& text : opened) choose(text);
    EXPECT_EQ(titles, opened);
}

TEST_F(SettingMenuTest, BackupValuesOutOfRangeAreRefusedAndNothingIsWritten)
{
    const int32_t interval0 = edit->getSettings().autoBackupInterval;
    const int32_t max0 = edit->getSettings().autoBackupFileMax;
    for (const auto& [interval, backupMax] : std::vector<std::pair<const wchar_t*, const wchar_t*>>{
             {L"0", L"5"}, {L"1001", L"5"}, {L"5", L"0"}, {L"5", L"101"}}) {
        SCOPED_TRACE(std::wstring(interval) + L" " + backupMax);
        backupDialog(1, 1, interval, backupMax, L"10");
        EXPECT_TRUE(refused);
        EXPECT_EQ(edit->getSettings().autoBackupInterval, interval0);
        EXPECT_EQ(edit->getSettings().autoBackupFileMax, max0);
    }
    backupDialog(1, 1, L"1000", L"100", L"100");
    EXPECT_FALSE(refused);
    EXPECT_EQ(edit->getSettings().editResume, 1);
    EXPECT_EQ(edit->getSettings().autoBackupInterval, 1000);
    EXPECT_EQ(edit->getSettings().autoBackupFileMax, 100);
}

TEST_F(SettingMenuTest, LowerLimitsTrimBothHistoriesAtOnceAndTheTimerFollowsTheSwitch)
{
    Edit::ProjectHistory& recent = edit->getProjectHistory();
    Edit::BackupHistory& backups = edit->getBackupHistory();
    std::vector<std::wstring> files;
    for (const wchar_t* name : {L"a.tvp2", L"b.tvp2", L"c.tvp2"}) {
        files.push_back(dir.wfile(name));
        TestSupport::writeFile(System::String::wideToUtf8(files.back()), "x");
        recent.addFile(files.back());
        backups.addFile(files.back());
    }
    backupDialog(0, 0, L"5", L"1", L"2");
    ASSERT_FALSE(refused);
    // Newest first: "a" was added first and goes first.
    EXPECT_EQ(recent.getFile(0), files[2]);
    EXPECT_EQ(recent.size(), 2u);
    EXPECT_EQ(backups.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(System::String::wideToUtf8(files[2])));
    EXPECT_FALSE(std::filesystem::exists(System::String::wideToUtf8(files[1])));
    EXPECT_FALSE(std::filesystem::exists(System::String::wideToUtf8(files[0])));
    EXPECT_FALSE(backups.autoBackupTimerRunning());

    backupDialog(0, 1, L"3", L"1", L"2");
    EXPECT_TRUE(backups.autoBackupTimerRunning());
    EXPECT_EQ(edit->getSettings().autoBackupInterval, 3);

    // Cancel changes nothing.
    Headless::setDialogScript([](Hwnd d) {
        Headless::chooseEntry(nth(d, L"ComboBox", 1), 0);
        Headless::closeDialog(d);
    });
    choose(L"バックアップ履歴の設定");
    EXPECT_TRUE(backups.autoBackupTimerRunning());
    EXPECT_EQ(edit->getSettings().autoBackup, 1);
}

TEST_F(SettingMenuTest, TheDisplayDialogStoresTheModeOnOkAndTellsTheCursorFrameOnce)
{
    int32_t mode = 1;
    int cursorEvents = 0;
    auto& events = *System::getInstance<Event::EventService>();
    events.cursorFrameChanged.add(this, [&](int32_t&) { ++cursorEvents; });
    std::vector<std::wstring> statics;
    Headless::setDialogScript([&](Hwnd d) {
        for (Hwnd h : getDialogControls(d))
            if (getControlClass(h) == L"Static") statics.push_back(getWindowText(h));
        Headless::clickButton(getDlgItem(d, 6));
    });
    // Unchanged: still stored, and the cursor frame set again.
    mode = 1;
    ASSERT_TRUE(Dialog::DislpaySettingDialog().show(mode, edit));
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(cursorEvents, 1);
    EXPECT_NE(std::find(statics.begin(), statics.end(), L"アプリケーションの再起動後に反映されます"), statics.end());

    Headless::setDialogScript([](Hwnd d) {
        Headless::chooseEntry(nth(d, L"ComboBox", 0), 0);
        Headless::clickButton(getDlgItem(d, 6));
    });
    ASSERT_TRUE(Dialog::DislpaySettingDialog().show(mode, edit));
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(cursorEvents, 2);

    Headless::setDialogScript([](Hwnd d) {
        Headless::chooseEntry(nth(d, L"ComboBox", 0), 1);
        Headless::closeDialog(d);
    });
    EXPECT_FALSE(Dialog::DislpaySettingDialog().show(mode, edit));
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(cursorEvents, 2);
    events.removeEventInstance(this);
}

}  // namespace
