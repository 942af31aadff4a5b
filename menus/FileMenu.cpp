#include "menus/FileMenu.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/GlobalTables.h"
#include "core/Singleton.h"
#include "core/TranslateService.h"
#include "dialogs/FileDialog.h"
#include "edit/EditService.h"
#include "edit/FileHistory.h"
#include "output/OutputPlugin.h"
#include "output/OutputService.h"
#include "platform/ui/MessageQueue.h"
#include "plugin/common/CommonPluginMenus.h"
#include "plugin/common/CommonPluginService.h"
#include "window/WindowService.h"

namespace Menu {

namespace {

constexpr int historyItems = 100;

Edit::EditService* edit()
{
    return System::getInstance<Edit::EditService>();
}

// The paths of the history the function names, when the service exists.
Window::MenuEntryProvider paths(Edit::FileHistory& (*history)(Edit::EditService&))
{
    return [history](Window::MenuEntries& out) {
        if (Edit::EditService* service = edit())
            for (const std::wstring& path : history(*service).files()) out.add(path);
    };
}

// Unchanged while the history is: its paths are not asked again.
Window::MenuEntryVersion pathsVersion(Edit::FileHistory& (*history)(Edit::EditService&))
{
    return [history]() -> uint64_t {
        Edit::EditService* service = edit();
        return service ? history(*service).version() : 0;
    };
}

void loadFromHistory(Edit::FileHistory& (*history)(Edit::EditService&), int index)
{
    Edit::EditService* service = edit();
    if (!service) return;
    const std::wstring path = history(*service).getFile(index);
    service->loadProject(path, true, true);
}

Edit::FileHistory& projects(Edit::EditService& s)
{
    return s.getProjectHistory();
}

Edit::FileHistory& backups(Edit::EditService& s)
{
    return s.getBackupHistory();
}

}  // namespace

void FileMenu::openProject()
{
    Edit::EditService* service = edit();
    if (!service || !service->confirmDiscardProject()) return;
    std::wstring path = service->getProject().path;
    if (!Dialog::showOpenFileDialog(path, Global::projectFileFilter)) return;
    service->loadProject(path, false, true);
}

void FileMenu::closeProject()
{
    Edit::EditService* service = edit();
    if (service && service->confirmDiscardProject()) service->closeProject();
}

void FileMenu::quit()
{
    if (auto* window = System::getInstance<Window::WindowService>())
        Platform::Ui::postMessage(window->getManagerWindow(), Platform::Ui::WmClose, 0, 0);
}

void FileMenu::createMenu()
{
    root.insertItem(L"プロジェクトを新規作成",
                    [] {
                        if (Edit::EditService* service = edit()) service->createProject();
                    })
        .setShortcut(0x404E);
    root.insertItem(L"プロジェクトを開く", [] { openProject(); }).setShortcut(0x404F);
    root.insertItem(L"プロジェクトを閉じる", [] { closeProject(); }).setShortcut(0);
    {
        Window::BaseMenu recent(root, L"最近使ったプロジェクト");
        recent.insertItemList(
            historyItems, [](int i) { loadFromHistory(projects, i); }, paths(projects), pathsVersion(projects));
    }
    {
        Window::BaseMenu backed(root, L"バックアップしたプロジェクト");
        backed.insertItemList(
            historyItems, [](int i) { loadFromHistory(backups, i); }, paths(backups), pathsVersion(backups));
    }
    root.insertSeparator();
    root.insertItem(L"プロジェクトを保存",
                    [] {
                        if (Edit::EditService* service = edit()) service->saveCurrentProject();
                    })
        .setShortcut(0x4053);
    root.insertItem(L"プロジェクトを別名で保存",
                    [] {
                        if (Edit::EditService* service = edit()) service->saveProjectAs();
                    })
        .setShortcut(0x6053);
    root.insertSeparator();
    {
        // Fixed when built: the outputs register only while the service starts.
        std::vector<std::wstring> names;
        if (auto* output = System::getInstance<Plugin::OutputService>()) {
            const Translate::TranslateService* t = Translate::translateService();
            for (const auto& plugin : output->plugins) {
                const std::wstring& name = plugin ? plugin->name : std::wstring();
                names.push_back(Translate::translationActive && t ? t->translateMenu(name) : name);
            }
        }
        Window::BaseMenu outputs(root, L"ファイル出力");
        Window::MenuItemList* list = outputs.insertItemList(
            static_cast<int>(names.size()),
            [](int i) {
                if (auto* output = System::getInstance<Plugin::OutputService>()) output->outputFile(i);
            },
            [names](Window::MenuEntries& out) {
                for (const std::wstring& name : names) out.add(name);
            });
        if (list) list->registerShortcut(root);
    }
    if (auto* common = System::getInstance<Plugin::CommonPluginService>())
        Plugin::insertCommonPluginMenus(root, *common);
    root.insertSeparator();
    root.insertItem(L"プロジェクトを保存して終了",
                    [] {
                        if (Edit::EditService* service = edit()) service->saveCurrentProject();
                        quit();
                    })
        .setShortcut(0);
    root.insertItem(L"終了", [] { quit(); }).setShortcut(0);
}

}  // namespace Menu
