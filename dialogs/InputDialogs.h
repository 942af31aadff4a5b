#pragma once
// The small dialogs other parts ask for: one text, one number or one
// integer; a name with a menu label (aliases); the scene dialog with its
// size row; the sequence writer's settings; the trust question about a
// plug-in or script file. Each returns true on OK and writes back only then.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/DialogItems.h"

namespace Dialog {

struct InputStringDialog {
    static bool show(const std::wstring& title, std::wstring& text);
};

struct InputNumberDialog {
    static bool show(const std::wstring& title, const std::wstring& label, double minimum, double maximum,
                     double& value);
};

struct InputIntegerDialog {
    static bool show(const std::wstring& title, const std::wstring& label, int32_t minimum, int32_t maximum,
                     int32_t& value);
};

class InputNameLabelDialog : public DialogTemplate {
public:
    explicit InputNameLabelDialog(std::wstring title) : DialogTemplate(std::move(title)) {}
    bool show(const std::wstring& nameLabel, std::wstring& name, std::wstring& label,
              const std::vector<std::wstring>& labels);
};

// Titled by the caller ("エイリアスを作成 - " and the subject).
class AliasDialog : public InputNameLabelDialog {
public:
    using InputNameLabelDialog::InputNameLabelDialog;
    bool show(std::wstring& name, std::wstring& label, const std::vector<std::wstring>& labels)
    {
        return InputNameLabelDialog::show(L"エイリアス名", name, label, labels);
    }
};

// Width and height side by side, each within the limits.
class DialogItemImageSize : public DialogItem {
public:
    DialogItemImageSize(std::wstring label, int32_t width, int32_t height);
    void create(Hwnd dialog, int x, int y, int width, int height) override;
    bool submit() override;
    void update() override;

    int32_t sizeWidth, sizeHeight;
    int32_t minimum = 32, maximum = 16384;
    Hwnd widthControl = 0, heightControl = 0;
};

struct SceneDialogValues {
    std::optional<std::wstring> name;
    std::optional<int32_t> width, height;
    std::optional<double> frameRate;
    std::optional<int32_t> audioRate;
};

struct SceneDialog {
    // Only the values given are shown, and only they are written back.
    static bool show(const std::wstring& title, SceneDialogValues& values);
};

struct ImageSaveSettingDialog {
    // "PNG透明色" (なし / あり) and "JPEG品質" from 1 to 100.
    static bool show(const std::wstring& title, int32_t& transparent, int32_t& quality);
};

// The question before a plug-in or script file is used (or installed):
// Enter does nothing, only the accept button trusts.
struct TrustDialog {
    static bool show(const std::wstring& key, bool installing);
};

}  // namespace Dialog
