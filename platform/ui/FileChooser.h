#pragma once
// Open and save choosers in the shape of GetOpenFileNameW and
// GetSaveFileNameW: filters by description and patterns (matched without
// regard to case), the filter shown first, the path in and out with no
// length limit, and an optional strip below the chooser (a right-aligned
// status text and a button) for settings of the chosen kind of file. On GTK
// a GtkFileChooserDialog; headless a test hook answers. UI thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/DialogHost.h"

namespace Platform::Ui {

struct FileFilter {
    std::wstring name;
    std::vector<std::wstring> patterns;  // "*.png"
};

// The strip: a status text (control id 1003) and a button (1002) whose
// presses go to command; sizes are minimums.
struct ChooserStrip {
    std::wstring buttonText = L"Setting";
    DialogFont font;
    int minimumWidth = 0, minimumHeight = 0;
    int labelMinimumWidth = 0, buttonMinimumWidth = 0;
    std::function<void(uintptr_t strip)> created;
    std::function<void(uintptr_t strip, int id)> command;
    std::function<void(uintptr_t strip)> destroyed;
};
void setChooserStripText(uintptr_t strip, int id, const std::wstring& text);
std::wstring chooserStripText(uintptr_t strip, int id);

struct FileChooserRequest {
    bool save = false;
    std::wstring title;  // empty: the toolkit's
    std::wstring path;   // in: where to start; out: the choice
    std::vector<FileFilter> filters;
    int filterIndex = 0;  // 1-based in and out; 0: the first
    const ChooserStrip* strip = nullptr;
    Hwnd owner = 0;
};

// True with a chosen path; false when cancelled or nothing could be shown.
bool runFileChooser(FileChooserRequest& request);

namespace Headless {
// Answers choosers without a screen: edit the request's path and filter
// index, press the strip's buttons, return true to accept.
void setFileChooserAnswer(std::function<bool(FileChooserRequest& request, uintptr_t strip)> answer);
void pressStripButton(uintptr_t strip, int id);
}  // namespace Headless

}  // namespace Platform::Ui
