#include "dialogs/LogSettingDialog.h"

#include <mutex>

#include "core/LogService.h"
#include "core/Singleton.h"

namespace Dialog {

namespace {

DialogItemListBox* addLevelList(DialogTemplate& dialog, const std::wstring& label, int32_t level)
{
    DialogItemListBox* list = dialog.addItemListBox(label, level);
    for (const wchar_t* name : {L"NONE", L"VERBOSE", L"INFO", L"WARN", L"ERROR"}) list->addItem(name);
    return list;
}

}  // namespace

bool LogSettingDialog::show()
{
    Log::LogService* log = System::getInstance<Log::LogService>();
    return log && show(*log);
}

bool LogSettingDialog::show(Log::LogService& log)
{
    items.clear();
    DialogItemListBox* view = addLevelList(*this, L"ログウィンドウの表示対象レベル", log.viewLogLevel);
    DialogItemListBox* file = addLevelList(*this, L"ログファイルの記録対象レベル", log.fileLogLevel);
    // The label names the Windows call; here the lines go to standard error.
    DialogItemListBox* debugger = addLevelList(*this, L"OutputDebugStringの出力対象レベル", log.debuggerLogLevel);
    DialogItemInteger* maxLines = addItemInteger(L"ログウィンドウの最大行数", log.maxViewLine, 1, 10000);
    DialogItemInteger* maxFiles = addItemInteger(L"ログファイルの最大ファイル数", log.maxFileNum, 1, 100);
    if (!create(0, 0)) return false;
    // Other threads read the levels for every line, under this lock.
    std::lock_guard lock(log.mutex());
    log.viewLogLevel = view->selectedIndex;
    log.fileLogLevel = file->selectedIndex;
    log.debuggerLogLevel = debugger->selectedIndex;
    log.maxViewLine = maxLines->value;
    log.maxFileNum = maxFiles->value;
    return true;
}

}  // namespace Dialog
