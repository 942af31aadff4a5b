#include "menus/SettingMenu.h"

#include <functional>
#include <string>

#include "dialogs/BackupDialog.h"
#include "dialogs/CacheSizeDialog.h"
#include "dialogs/DislpaySettingDialog.h"
#include "dialogs/GeneralSettingDialog.h"
#include "dialogs/InputPluginDialog.h"
#include "dialogs/LanguageDialog.h"
#include "dialogs/LogSettingDialog.h"
#include "dialogs/MenuDefineDialog.h"
#include "dialogs/OutputFileSettingDialog.h"
#include "dialogs/ShortcutKeyDialog.h"

namespace Menu {

namespace {

template <class Dialog>
std::function<void()> run(const wchar_t* title)
{
    return [title] { Dialog(title).show(); };
}

}  // namespace

void SettingMenu::createMenu()
{
    struct Entry {
        const wchar_t* text;
        std::function<void()> (*command)(const wchar_t*);
    };
    static constexpr Entry entries[] = {
        {L"ショートカットキーの設定", run<Dialog::ShortcutKeyDialog>},
        {L"オブジェクト追加メニューの設定", run<Dialog::EffectMenuDialog>},
        {L"トラックバー移動メニューの設定", run<Dialog::MovementMenuDialog>},
        {L"時間制御メニューの設定", run<Dialog::MovementParamsMenuDialog>},
        {L"プリセット色メニューの設定", run<Dialog::PresetColorMenuDialog>},
        {L"フォントメニューの設定", run<Dialog::FontMenuDialog>},
        {L"入力プラグインの設定", run<Dialog::InputPluginDialog>},
        {L"バックアップ履歴の設定", run<Dialog::BackupDialog>},
        {L"キャッシュサイズの設定", run<Dialog::CacheSizeDialog>},
        {L"ファイル出力の設定", run<Dialog::OutputFileSettingDialog>},
        {L"共通操作の設定", run<Dialog::GeneralSettingDialog>},
        {L"画面の設定", run<Dialog::DislpaySettingDialog>},
        {L"ログの設定", run<Dialog::LogSettingDialog>},
        {L"言語の設定", run<Dialog::LanguageDialog>},
    };
    for (const Entry& entry : entries) root.insertItem(entry.text, entry.command(entry.text)).setShortcut(0);
}

}  // namespace Menu
