#pragma once
// The log's levels for the window, the file and the debugger stream, the
// window's line count and the number of log files kept. Written on OK only.
#include "dialogs/DialogItems.h"

namespace Log {
class LogService;
}

namespace Dialog {

class LogSettingDialog : public DialogTemplate {
public:
    explicit LogSettingDialog(std::wstring title = L"ログの設定") : DialogTemplate(std::move(title)) {}
    // The running log service's settings; false on Cancel or without one.
    bool show();
    bool show(Log::LogService& log);
};

}  // namespace Dialog
