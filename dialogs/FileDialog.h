#pragma once
// The open and save file dialogs. Filters are the Windows lists: pairs of
// description and patterns (";" between patterns), each ended by NUL, the
// list by an empty one. The dialog opens on the entry listing the path's
// extension; a save with the default extension on gives a typed name
// without one the chosen entry's first extension, and asks before it
// overwrites when told to. Paths have no length limit.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/FileChooser.h"

namespace Dialog {

enum : uint32_t { OfnOverwritePrompt = 0x2 };

// The strip under a save dialog (panel 146): a status text (1003) and a
// "Setting" button (1002) whose meaning the extension object decides.
class FileDialogTemplate {
public:
    virtual ~FileDialogTemplate() = default;
    virtual void initialize() {}
    virtual void resize() {}
    virtual void destroy() {}
    virtual void command(int controlId) { (void)controlId; }

    void setItemText(int controlId, const std::wstring& text);
    std::wstring getItemText(int controlId) const;

    int resourceId = 146;
    // While the dialog shows.
    uintptr_t panel = 0;
};

bool showOpenFileDialog(std::wstring& path, const std::wstring& filter);
bool showSaveFileDialog(std::wstring& path, const std::wstring& filter, const std::wstring& title,
                        FileDialogTemplate* extension, bool useDefaultExtension, uint32_t extraFlags);

std::vector<Platform::Ui::FileFilter> parseFilterList(const std::wstring& filter);
// The panel's minimum size: 437 x 23 dialog units of the dialog font.
Platform::Ui::ChooserStrip panelStrip(FileDialogTemplate& extension);

}  // namespace Dialog
