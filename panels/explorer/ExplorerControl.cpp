#include "panels/explorer/ExplorerControl.h"

#include <vector>

#include "core/SettingService.h"
#include "platform/os/Error.h"
#include "window/WindowClient.h"
#include "window/WindowService.h"

namespace Control {

namespace {

using Platform::Ui::FolderColumn;

// Any failure of the view state leaves the rest of it to the view.
struct Abandon {};

void check(int32_t hr)
{
    if (hr < 0) throw Abandon{};
}

std::vector<std::wstring> split(const std::wstring& text)
{
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(L',', start);
        parts.push_back(text.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
        if (comma == std::wstring::npos) return parts;
        start = comma + 1;
    }
}

bool parseWidth(const std::wstring& text, uint32_t& width)
{
    if (text.empty() || text.size() > 9) return false;
    uint32_t v = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return false;
        v = v * 10 + static_cast<uint32_t>(c - L'0');
    }
    width = v;
    return true;
}

}  // namespace

ExplorerControl::ExplorerControl(Window::WindowControlHost& host_, int32_t x, int32_t y, int32_t width, int32_t height,
                                 const char* sectionName)
    : WindowControl(host_, x, y, width, height), settings(sectionName)
{
    binding_ = std::make_unique<System::Config::SectionBinding>(settings, Setting::SettingService::mainSettingsFile());
}

ExplorerControl::~ExplorerControl()
{
    if (initialized) {
        saveSetting();
        explorer.reset();
        initialized = false;
    }
}

void ExplorerControl::initialize()
{
    if (initialized) return;
    Window::WindowClient* panel = host ? host->owner : nullptr;
    const Platform::Ui::Hwnd main =
        panel && panel->windowService ? panel->windowService->getManagerWindow() : Platform::Ui::Hwnd{};
    explorer = std::make_unique<Platform::Ui::FolderView>(main);
    initialized = true;
    explorer->events.pending = [this] { saveSetting(); };
    explorer->events.complete = [this] {
        folderPath = explorer->path();
        if (folderPath.empty()) folderPath = explorer->displayName();
        if (onNavigated) onNavigated(*this);
        loadSetting();
    };
    navigate(folderPath);
}

void ExplorerControl::procMove()
{
    if (visible && controlRect.width > 0 && controlRect.height > 0) {
        initialize();
        explorer->setRect({controlRect.x, controlRect.y, controlRect.width, controlRect.height});
    } else if (initialized) {
        explorer->setRect({0, 0, 0, 0});
    }
}

bool ExplorerControl::navigate(const std::wstring& path)
{
    if (!initialized) return false;
    if (!path.empty() && explorer->browseTo(path) == Platform::Os::SOk) return true;
    return explorer->browseTo(Platform::Ui::desktopFolder()) == Platform::Os::SOk;
}

void ExplorerControl::saveSetting()
{
    if (!initialized) return;
    folderViewMode = explorer->viewMode();
    folderIconSize = explorer->iconSize();
    if (explorer->sortColumnCount() > 0) {
        const Platform::Ui::FolderSort s = explorer->sortColumn();
        sortColumn = Platform::Ui::folderColumnKey(s.column);
        sortDirection = s.direction;
    } else {
        sortColumn.clear();
    }
    const std::vector<FolderColumn> columns = explorer->columns();
    columnNum = static_cast<int32_t>(columns.size());
    columnList.clear();
    columnWidth.clear();
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i) {
            columnList += L",";
            columnWidth += L",";
        }
        columnList += Platform::Ui::folderColumnKey(columns[i]);
        columnWidth += std::to_wstring(explorer->columnWidth(columns[i]));
    }
}

void ExplorerControl::loadSetting()
{
    if (!initialized) return;
    try {
        check(explorer->setViewModeAndIconSize(folderViewMode, folderIconSize));
        Platform::Ui::FolderSort sort;
        int32_t sorts = 0;
        if (!sortColumn.empty()) {
            check(Platform::Ui::folderColumnFromKey(sortColumn, sort.column));
            sort.direction = sortDirection;
            sorts = 1;
        }
        check(explorer->setSortColumns(&sort, sorts));
        std::vector<FolderColumn> keys;
        std::vector<uint32_t> widths;
        if (columnNum != 0) {
            for (const std::wstring& part : split(columnList)) {
                FolderColumn c;
                if (Platform::Ui::folderColumnFromKey(part, c) != Platform::Os::SOk) {
                    columnNum = 0;
                    break;
                }
                keys.push_back(c);
            }
            for (const std::wstring& part : split(columnWidth)) {
                uint32_t w = 0;
                if (columnNum == 0 || !parseWidth(part, w)) {
                    columnNum = 0;
                    break;
                }
                widths.push_back(w);
            }
        }
        if (columnNum == 0 || static_cast<size_t>(columnNum) != keys.size() ||
            static_cast<size_t>(columnNum) != widths.size()) {
            keys = {FolderColumn::Name, FolderColumn::Size, FolderColumn::Modified};
            widths.assign(3, 0);
            columnNum = 3;
        }
        for (size_t i = 0; i < keys.size(); ++i)
            if (widths[i] > 0) check(explorer->setColumnWidth(keys[i], widths[i]));
        check(explorer->setColumns(keys));
    } catch (const Abandon&) {
    }
}

}  // namespace Control
