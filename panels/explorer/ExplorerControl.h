#pragma once
// The media explorer's folder view: a real child window of the main window
// made on the first layout that gives it room, kept on the control's
// rectangle (hidden while there is none), browsing with a fall-back to the
// desktop folder. The view state of the folder being left is applied to the
// folder being entered, and kept in the owning panel's section over runs.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Config.h"
#include "platform/ui/FolderView.h"
#include "window/WindowControl.h"

namespace Control {

class ExplorerControl : public Window::WindowControl {
public:
    // sectionName: the owning panel's, kept by the caller; the settings are
    // loaded here and stored back when the control goes.
    ExplorerControl(Window::WindowControlHost& host, int32_t x, int32_t y, int32_t width, int32_t height,
                    const char* sectionName);
    ~ExplorerControl() override;

    void paint() override {}
    void resize() override { procMove(); }

    void initialize();
    void procMove();
    // False before the view exists, and when neither the path nor the
    // desktop folder could be entered.
    bool navigate(const std::wstring& path);
    void saveSetting();
    void loadSetting();

    bool initialized = false;
    std::unique_ptr<Platform::Ui::FolderView> explorer;
    std::function<void(ExplorerControl&)> onNavigated;

    System::Config::Section settings;
    std::wstring folderPath;
    int32_t folderViewMode = 4, folderIconSize = 48;
    std::wstring sortColumn;
    int32_t sortDirection = 1;
    int32_t columnNum = 0;
    std::wstring columnList, columnWidth;

private:
    System::Config::String folderPathParam_{settings, "FolderPath", &folderPath, L""};
    System::Config::Int folderViewModeParam_{settings, "FolderViewMode", &folderViewMode, 4};
    System::Config::Int folderIconSizeParam_{settings, "FolderIconSize", &folderIconSize, 48};
    System::Config::String sortColumnParam_{settings, "SortColumn", &sortColumn, L""};
    System::Config::Int sortDirectionParam_{settings, "SortDirection", &sortDirection, 1};
    System::Config::Int columnNumParam_{settings, "ColumnNum", &columnNum, 0};
    System::Config::String columnListParam_{settings, "ColumnList", &columnList, L""};
    System::Config::String columnWidthParam_{settings, "ColumnWidth", &columnWidth, L""};
    std::unique_ptr<System::Config::SectionBinding> binding_;
};

}  // namespace Control
