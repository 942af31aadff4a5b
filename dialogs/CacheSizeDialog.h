#pragma once
// The budgets of the media caches, the number of open files kept and the
// playback buffering; on OK applied at once, evicting what no longer fits.
#include <cstdint>

#include "dialogs/DialogItems.h"

namespace Cache {
class CacheService;
}
namespace Plugin {
class InputService;
}

namespace Dialog {

class CacheSizeDialog : public DialogTemplate {
public:
    explicit CacheSizeDialog(std::wstring title = L"キャッシュサイズの設定") : DialogTemplate(std::move(title)) {}
    // The running services; false on Cancel or without them.
    bool show();
    // The memory caches may take up to the installed memory in MB.
    bool show(Cache::CacheService& caches, Plugin::InputService& input, int32_t& bufferTime, int32_t physicalMemory);
};

}  // namespace Dialog
