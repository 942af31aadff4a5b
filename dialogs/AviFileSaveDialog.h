#pragma once
// The AVI writer's pixel and sample formats, by their stored names.
#include <string>

#include "dialogs/DialogItems.h"

namespace Dialog {

class AviFileSaveDialog : public DialogTemplate {
public:
    // Titled with the writer's name.
    explicit AviFileSaveDialog(std::wstring title) : DialogTemplate(std::move(title)) {}
    // A name that is none of the entries opens on the first one.
    bool show(Hwnd owner, std::wstring& videoFormat, std::wstring& audioFormat);
};

}  // namespace Dialog
