#include "app/DialogHooks.h"

#include "core/ErrorDialog.h"
#include "core/GlobalTables.h"
#include "dialogs/AviFileSaveDialog.h"
#include "dialogs/FileDialog.h"
#include "dialogs/FrameLengthDialog.h"
#include "dialogs/InputDialogs.h"
#include "dialogs/LogSettingDialog.h"
#include "dialogs/MessageDialog.h"
#include "edit/EditService.h"
#include "output/AviFileSave.h"
#include "output/ImageFileSave.h"
#include "output/OutputPlugin.h"
#include "panels/lists/LogComponent.h"
#include "plugin/ModuleService.h"
#include "window/Menu.h"

namespace App {

namespace {

// The save dialog's strip of an output writer: its range and setting text,
// and its settings behind the button.
class OutputStrip : public Dialog::FileDialogTemplate {
public:
    explicit OutputStrip(Plugin::OutputPlugin& plugin) : plugin_(plugin) {}
    void initialize() override { setItemText(1003, plugin_.getStripText()); }
    void command(int controlId) override
    {
        if (controlId == 1002) setItemText(1003, plugin_.onSettingButton());
    }

private:
    Plugin::OutputPlugin& plugin_;
};

bool choosePng(int32_t& transparent)
{
    Window::PopupMenu menu;
    int32_t chosen = -1;
    auto with = menu.insertItem(L"PNGファイル(透過付き)", [&chosen] { chosen = 1; });
    auto without = menu.insertItem(L"PNGファイル(透過無し)", [&chosen] { chosen = 0; });
    with.setRadioCheck().check(transparent != 0);
    without.setRadioCheck().check(transparent == 0);
    menu.show();
    if (chosen < 0) return false;
    transparent = chosen;
    return true;
}

}  // namespace

void installErrorBoxes()
{
    System::ErrorDialog::setErrorHandler([](const std::wstring& text) { Dialog::showError(text); });
    System::ErrorDialog::setBoxHandler(
        [](const std::string& text, const char* caption) { Dialog::showErrorBox(text, caption ? caption : ""); });
}

void installTrustQuestion()
{
    // A question already installed (a test's answer) stays.
    if (Plugin::ModuleService::hasQuestion()) return;
    Plugin::ModuleService::setQuestion(
        [](const std::wstring& key, bool installing) { return Dialog::TrustDialog::show(key, installing); });
}

void installOutputDialogs()
{
    Plugin::OutputPlugin::setSaveDialogHook([](std::wstring& path, const std::wstring& filter,
                                               const std::wstring& title, Plugin::OutputPlugin* plugin,
                                               bool defaultExtension, bool overwritePrompt) {
        std::unique_ptr<OutputStrip> strip = plugin ? std::make_unique<OutputStrip>(*plugin) : nullptr;
        return Dialog::showSaveFileDialog(path, filter, title, strip.get(), defaultExtension,
                                          overwritePrompt ? Dialog::OfnOverwritePrompt : 0u);
    });
    Plugin::ImageSettingHooks image;
    image.pngMenu = choosePng;
    image.jpegQuality = [](int32_t& quality) {
        return Dialog::InputIntegerDialog::show(L"JPEGファイル出力", L"JPEG品質", 1, 100, quality);
    };
    image.sequence = [](int32_t& transparent, int32_t& quality) {
        return Dialog::ImageSaveSettingDialog::show(L"連番ファイル出力", transparent, quality);
    };
    Plugin::setImageSettingHooks(std::move(image));
    // Owned by the main window: the save chooser that shows the writer's
    // strip is the toolkit's, not one of our dialogs.
    Plugin::AviFileSave::setSettingDialogHook([](const std::wstring& title, std::wstring& video, std::wstring& audio) {
        return Dialog::AviFileSaveDialog(title).show(0, video, audio);
    });
}

void installEditDialogs(Edit::EditService& edit)
{
    edit.fileHooks.showSaveDialog = [](std::wstring& path) {
        return Dialog::showSaveFileDialog(path, Global::projectFileFilter, L"", nullptr, true,
                                          Dialog::OfnOverwritePrompt);
    };
    auto& hooks = edit.dialogHooks;
    hooks.showSceneDialog = [](const std::wstring& title, Edit::SceneDialogValues& values) {
        Dialog::SceneDialogValues shown{values.name, values.width, values.height, values.frameRate, values.audioRate};
        if (!Dialog::SceneDialog::show(title, shown)) return false;
        values.name = shown.name;
        values.width = shown.width;
        values.height = shown.height;
        values.frameRate = shown.frameRate;
        values.audioRate = shown.audioRate;
        return true;
    };
    hooks.inputString = [](const std::wstring& title, std::wstring& text) {
        return Dialog::InputStringDialog::show(title, text);
    };
    Component::LogComponent::settingDialog() = [](const std::wstring& caption) {
        Dialog::LogSettingDialog dialog(caption);
        dialog.show();
    };
    hooks.frameLength = [](const std::wstring& title, int32_t rate, int32_t scale, int32_t& frames) {
        return Dialog::FrameLengthDialog::show(title, rate, scale, frames);
    };
    hooks.inputNumber = [](const std::wstring& title, const std::wstring& label, double minimum, double maximum,
                           double& value) {
        return Dialog::InputNumberDialog::show(title, label, minimum, maximum, value);
    };
    hooks.aliasDialog = [](const std::wstring& title, std::wstring& name, std::wstring& label,
                           const std::vector<std::wstring>& labels) {
        Dialog::AliasDialog dialog(title);
        return dialog.show(name, label, labels);
    };
}

void withdrawDialogHooks()
{
    Component::LogComponent::settingDialog() = {};
    Plugin::setImageSettingHooks({});
    Plugin::AviFileSave::setSettingDialogHook({});
    Plugin::OutputPlugin::setSaveDialogHook({});
    Plugin::ModuleService::setQuestion({});
    System::ErrorDialog::setErrorHandler({});
    System::ErrorDialog::setBoxHandler({});
}

}  // namespace App
