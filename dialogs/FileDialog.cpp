#include "dialogs/FileDialog.h"

#include "core/FileName.h"
#include "core/StringUtil.h"
#include "dialogs/DialogTemplate.h"
#include "platform/os/Files.h"
#include "platform/ui/MessageBox.h"
#include "window/WindowMenuManager.h"
#include "window/WindowService.h"

namespace Dialog {

using namespace Platform::Ui;

void FileDialogTemplate::setItemText(int controlId, const std::wstring& text)
{
    setChooserStripText(panel, controlId, text);
}

std::wstring FileDialogTemplate::getItemText(int controlId) const
{
    return chooserStripText(panel, controlId);
}

std::vector<FileFilter> parseFilterList(const std::wstring& filter)
{
    std::vector<FileFilter> out;
    size_t at = 0;
    while (at < filter.size()) {
        const size_t nameEnd = filter.find(L'\0', at);
        if (nameEnd == std::wstring::npos || nameEnd == at) break;
        const size_t patternEnd = filter.find(L'\0', nameEnd + 1);
        FileFilter f;
        f.name = filter.substr(at, nameEnd - at);
        const std::wstring patterns = filter.substr(
            nameEnd + 1, patternEnd == std::wstring::npos ? std::wstring::npos : patternEnd - nameEnd - 1);
        for (const auto& p : System::String::splitWide(patterns, L';'))
            if (!p.empty()) f.patterns.push_back(p);
        out.push_back(std::move(f));
        if (patternEnd == std::wstring::npos) break;
        at = patternEnd + 1;
    }
    return out;
}

ChooserStrip panelStrip(FileDialogTemplate& extension)
{
    ChooserStrip strip;
    strip.font = dialogFont();
    // Dialog units: an average character's width over 4, the font's height over 8.
    const TextExtent letters = measureDialogText(strip.font, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int cx = (letters.width / 26 + 1) / 2;
    const int cy = letters.height;
    strip.minimumWidth = 437 * cx / 4;
    strip.minimumHeight = 23 * cy / 8;
    strip.labelMinimumWidth = 325 * cx / 4;
    strip.buttonMinimumWidth = 76 * cx / 4;
    strip.buttonText = translateDialog(L"Setting");
    strip.created = [&extension](uintptr_t panel) {
        extension.panel = panel;
        extension.initialize();
        extension.resize();
    };
    strip.command = [&extension](uintptr_t, int id) { extension.command(id); };
    strip.destroyed = [&extension](uintptr_t) {
        extension.destroy();
        extension.panel = 0;
    };
    return strip;
}

namespace {

Hwnd mainWindow()
{
    auto* service = Window::WindowService::instance();
    return service ? service->getManagerWindow() : 0;
}

// The file name part's extension, empty when it has none.
bool hasExtension(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    const size_t dot = path.rfind(L'.');
    return dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash) && dot + 1 < path.size();
}

bool run(std::wstring& path, const std::wstring& filter, const std::wstring& title, FileDialogTemplate* extension,
         bool save, bool useDefaultExtension, uint32_t extraFlags)
{
    const Window::DisableWindowSection section;
    FileChooserRequest request;
    request.save = save;
    request.title = title.empty() ? title : translateDialog(title);
    request.path = path;
    request.filters = parseFilterList(filter);
    request.filterIndex = System::FileName::findFilterIndex(filter, path);
    request.owner = mainWindow();
    ChooserStrip strip;
    if (extension) {
        strip = panelStrip(*extension);
        request.strip = &strip;
    }
    const std::wstring defaultExtension =
        useDefaultExtension ? System::FileName::getFilterExtension(filter, request.filterIndex) : std::wstring();
    for (;;) {
        if (!runFileChooser(request)) return false;
        std::wstring chosen = request.path;
        if (useDefaultExtension && !hasExtension(chosen)) {
            std::wstring ext = System::FileName::getFilterExtension(filter, request.filterIndex);
            if (ext.empty() || ext == L"*") ext = defaultExtension;
            if (!ext.empty() && ext != L"*") chosen += L"." + ext;
        }
        if (save && (extraFlags & OfnOverwritePrompt) && Platform::Os::fileExists(System::FileName::toNative(chosen))) {
            const size_t slash = chosen.find_last_of(L"\\/");
            const std::wstring name = slash == std::wstring::npos ? chosen : chosen.substr(slash + 1);
            if (messageBox(name + L" は既に存在します。\n上書きしますか?", title.empty() ? L"名前を付けて保存" : title,
                           MbYesNo | MbIconWarning | MbDefButton2) != IdYes) {
                request.path = chosen;
                continue;
            }
        }
        path = chosen;
        return true;
    }
}

}  // namespace

bool showOpenFileDialog(std::wstring& path, const std::wstring& filter)
{
    return run(path, filter, L"", nullptr, false, false, 0);
}

bool showSaveFileDialog(std::wstring& path, const std::wstring& filter, const std::wstring& title,
                        FileDialogTemplate* extension, bool useDefaultExtension, uint32_t extraFlags)
{
    return run(path, filter, title, extension, true, useDefaultExtension, extraFlags);
}

}  // namespace Dialog
