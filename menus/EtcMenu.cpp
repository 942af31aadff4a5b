#include "menus/EtcMenu.h"

#include <algorithm>

#include "core/FileName.h"
#include "core/Singleton.h"
#include "dialogs/ListViewDialog.h"
#include "effect/EffectService.h"
#include "output/OutputPlugin.h"
#include "output/OutputService.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Shell.h"
#include "plugin/InputPlugin.h"
#include "plugin/InputService.h"
#include "plugin/ScriptModuleService.h"
#include "plugin/common/CommonPluginService.h"
#include "plugin/common/FilterPluginService.h"

namespace Menu {

const wchar_t* const EtcMenu::versionText = L"Toriva Kelmat2  version 2.0beta18\n\nToriva Kelmat2 for Linux";

namespace {

// The plug-ins' own texts stay as they gave them; only the kind is ours.
template <class List, class Information>
void addRows(EtcMenu::Rows& rows, const List& plugins, const wchar_t* kind, Information information)
{
    const std::wstring kindText = Dialog::translateDialog(kind);
    for (const auto& plugin : plugins) {
        if (!plugin) continue;
        const std::wstring& text = information(*plugin);
        if (!text.empty()) rows.push_back({text, kindText});
    }
}

const auto informationOf = [](const auto& plugin) -> const std::wstring& { return plugin.information; };

void showList(const std::wstring& title, const std::wstring& firstColumn, const EtcMenu::Rows& rows)
{
    Dialog::ListViewDialog dialog(title);
    dialog.addColumn(firstColumn, 550);
    dialog.addColumn(L"種別", 150);
    for (const auto& row : rows)
        if (row.size() == dialog.columns.size()) dialog.rows.push_back(row);
    dialog.show();
}

}  // namespace

EtcMenu::Rows EtcMenu::pluginRows()
{
    Rows rows;
    if (auto* input = System::getInstance<Plugin::InputService>())
        addRows(rows, input->plugins(), L"入力プラグイン", informationOf);
    if (auto* output = System::getInstance<Plugin::OutputService>())
        addRows(rows, output->plugins, L"出力プラグイン", informationOf);
    if (auto* filters = System::getInstance<Plugin::FilterPluginService>())
        addRows(rows, filters->plugins, L"フィルタプラグイン", informationOf);
    if (auto* modules = System::getInstance<Plugin::ScriptModuleService>()) {
        // The service keeps them by key: listed in key order.
        std::vector<std::pair<std::wstring, const Plugin::ScriptModule*>> sorted;
        for (const auto& [key, module] : modules->modules) sorted.emplace_back(key, module.get());
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<const Plugin::ScriptModule*> list;
        for (const auto& entry : sorted) list.push_back(entry.second);
        addRows(rows, list, L"スクリプトモジュール", informationOf);
    }
    if (auto* common = System::getInstance<Plugin::CommonPluginService>())
        addRows(rows, common->plugins, L"汎用プラグイン", informationOf);
    return rows;
}

EtcMenu::Rows EtcMenu::scriptRows()
{
    const auto* effects = System::getInstance<Effect::EffectService>();
    return effects ? effects->getScriptMenuList() : Rows();
}

void EtcMenu::showPluginList()
{
    showList(L"プラグイン情報", L"プラグイン", pluginRows());
}

void EtcMenu::showScriptList()
{
    showList(L"スクリプト情報", L"スクリプト情報", scriptRows());
}

void EtcMenu::showFolder(const std::wstring& variable)
{
    // What the desktop makes of a folder it cannot open is its own affair.
    Platform::Ui::showFolder(System::FileName::toNative(System::FileName::expanded(variable + L"\\")));
}

void EtcMenu::showVersion()
{
    Platform::Ui::messageBox(versionText, L"Toriva Kelmat2", Platform::Ui::MbOk | Platform::Ui::MbIconInformation);
}

void EtcMenu::createMenu()
{
    root.insertItem(L"プラグイン情報", [] { showPluginList(); });
    root.insertItem(L"スクリプト情報", [] { showScriptList(); });
    root.insertSeparator();
    {
        Window::BaseMenu folders(root, L"アプリケーションデータ");
        static constexpr std::pair<const wchar_t*, const wchar_t*> list[] = {
            {L"アプリケーションデータフォルダ", L"%AppData%"},
            {L"スクリプトフォルダ", L"%Script%"},
            {L"プラグインフォルダ", L"%Plugin%"},
            {L"図形ファイルフォルダ", L"%Figure%"},
            {L"遷移画像ファイルフォルダ", L"%Transition%"},
            {L"エイリアスファイルフォルダ", L"%Alias%"},
            {L"初期値・プリセットフォルダ", L"%Default%"},
            {L"バックアップファイルフォルダ", L"%Backup%"},
            {L"ログファイルフォルダ", L"%Log%"},
            {L"言語ファイルフォルダ", L"%Language%"},
        };
        for (const auto& [text, variable] : list) folders.insertItem(text, [v = variable] { showFolder(v); });
    }
    {
        // The project names no web page of its own: the entry is there, greyed.
        Window::BaseMenu site(root, L"ウェブサイト");
        site.insertItem(L"Toriva Kelmat2 for Linux", {}).enable(false);
    }
    root.insertSeparator();
    root.insertItem(L"バージョン情報", [] { showVersion(); });
}

}  // namespace Menu
