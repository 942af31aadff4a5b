#include "dialogs/InputDialogs.h"

namespace Dialog {

using namespace Platform::Ui;

bool InputStringDialog::show(const std::wstring& title, std::wstring& text)
{
    DialogTemplate dialog(title);
    DialogItemText* item = dialog.addItemText(L"", text);
    if (!dialog.create(0, 0)) return false;
    text = item->text;
    return true;
}

bool InputNumberDialog::show(const std::wstring& title, const std::wstring& label, double minimum, double maximum,
                             double& value)
{
    DialogTemplate dialog(title);
    DialogItemNumber* item = dialog.addItemNumber(label, value, minimum, maximum);
    if (!dialog.create(0, 0)) return false;
    value = item->value;
    return true;
}

bool InputIntegerDialog::show(const std::wstring& title, const std::wstring& label, int32_t minimum, int32_t maximum,
                              int32_t& value)
{
    DialogTemplate dialog(title);
    DialogItemInteger* item = dialog.addItemInteger(label, value, minimum, maximum);
    if (!dialog.create(0, 0)) return false;
    value = item->value;
    return true;
}

bool InputNameLabelDialog::show(const std::wstring& nameLabel, std::wstring& name, std::wstring& label,
                                const std::vector<std::wstring>& labels)
{
    items.clear();
    DialogItemNameText* nameItem = addItemNameText(nameLabel, name);
    auto* labelItem = addItem<DialogItemNameComboBox>(L"ラベル", label);
    labelItem->list = labels;
    if (!create(0, 0)) return false;
    name = nameItem->text;
    label = labelItem->text;
    return true;
}

DialogItemImageSize::DialogItemImageSize(std::wstring label_, int32_t width_, int32_t height_)
    : sizeWidth(width_), sizeHeight(height_)
{
    label = std::move(label_);
}

void DialogItemImageSize::create(Hwnd dialog, int x, int y, int w, int h)
{
    const int half = std::max(0, (w - 4) / 2);
    const uint32_t style = WsBorder | WsTabStop | EsNumber;
    widthControl = createControl(dialog, L"Edit", style, L"", -1, x, y, half, h);
    heightControl = createControl(dialog, L"Edit", style, L"", -1, x + half + 4, y, half, h);
    control = widthControl;
    setControlInputMethod(widthControl, false);
    setControlInputMethod(heightControl, false);
    update();
}

bool DialogItemImageSize::submit()
{
    return getWindowTextInteger(widthControl, sizeWidth, minimum, maximum) &&
           getWindowTextInteger(heightControl, sizeHeight, minimum, maximum);
}

void DialogItemImageSize::update()
{
    setWindowText(widthControl, std::to_wstring(sizeWidth));
    setWindowText(heightControl, std::to_wstring(sizeHeight));
}

bool SceneDialog::show(const std::wstring& title, SceneDialogValues& values)
{
    DialogTemplate dialog(title);
    DialogItemText* name = values.name ? dialog.addNameText(*values.name, false) : nullptr;
    DialogItemImageSize* size = nullptr;
    if (values.width && values.height)
        size = dialog.addItem<DialogItemImageSize>(L"解像度", *values.width, *values.height);
    DialogItemNumber* rate =
        values.frameRate ? dialog.addItemNumber(L"フレームレート", *values.frameRate, 0.001, 1000.0) : nullptr;
    DialogItemInteger* audio =
        values.audioRate ? dialog.addItemInteger(L"サンプリングレート", *values.audioRate, 1, 3072000) : nullptr;
    if (!dialog.create(0, 0)) return false;
    if (name) values.name = name->text;
    if (size) {
        values.width = size->sizeWidth;
        values.height = size->sizeHeight;
    }
    if (rate) values.frameRate = rate->value;
    if (audio) values.audioRate = audio->value;
    return true;
}

bool ImageSaveSettingDialog::show(const std::wstring& title, int32_t& transparent, int32_t& quality)
{
    DialogTemplate dialog(title);
    DialogItemListBox* list = dialog.addItemListBox(L"PNG透明色", transparent != 0 ? 1 : 0);
    list->addItem(L"なし");
    list->addItem(L"あり");
    DialogItemInteger* jpeg = dialog.addItemInteger(L"JPEG品質", quality, 1, 100);
    if (!dialog.create(0, 0)) return false;
    transparent = list->selectedIndex;
    quality = jpeg->value;
    return true;
}

bool TrustDialog::show(const std::wstring& key, bool installing)
{
    DialogTemplate dialog(installing ? L"プラグイン・スクリプトのインストール" : L"スクリプト・プラグインの追加");
    dialog.buttonMode = 3;
    DialogItemStatic* first =
        dialog.addItemStatic(installing ? L"下記のプラグインまたはスクリプトのファイルをインストールします"
                                        : L"下記のプラグインまたはスクリプトのファイルが追加されています");
    first->icon = "dialog-warning";
    dialog.addItemMargin(4);
    DialogItemStatic* module = dialog.addItemStatic(key);
    module->style = WsBorder;
    module->bold = true;
    dialog.addItemMargin(8);
    dialog.addItemStatic(L"プラグインやスクリプトは有用ですがマルウェア等のプログラムが含まれるリスクがあります");
    dialog.addItemStatic(L"信頼できる開発元から提供されていることを確認して使用してください");
    dialog.addItemMargin(4);
    DialogItemStatic* note = dialog.addItemStatic(installing ? L"※インストール後にアプリケーションを再起動します"
                                                             : L"※使用しない場合はファイルを削除してください");
    note->bold = true;
    dialog.addItemMargin(8);
    dialog.addItemConfirmButton(installing ? L"インストールしない" : L"使用しない");
    return dialog.create(0, 0);
}

}  // namespace Dialog
