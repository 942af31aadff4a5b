#pragma once
// The row of a file item: the item's name on a button that opens the file
// dialog, and the chosen file's name with a clear mark. Dropped files reach
// the item through updateFile too. A file reaches the shown object only.
#include <string>

#include "effect/EffectItemFile.h"
#include "panels/settings/EffectItemBaseControl.h"
#include "window/controls/ButtonControl.h"

namespace Component {

// The part of a path after its last "\" or "/".
std::wstring fileNameOf(const std::wstring& path);

class EffectItemFileControl : public EffectItemControl<Effect::EffectItemFile> {
public:
    EffectItemFileControl(Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect,
                          Effect::EffectItem& item);
    // An empty path clears the file; a leading path variable is expanded.
    void updateFile(const std::wstring& path) override;
    void updateValue() override;
    void chooseFile();

    Control::TextIconButtonControl nameButton;
    Control::TextClearButtonControl fileText;
};

void installFileEditor();

}  // namespace Component
