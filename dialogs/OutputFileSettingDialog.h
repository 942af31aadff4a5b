#pragma once
// What file output uses: the sound played when an export completes and the
// YUV colour space and range of writers that take YUV.
#include <cstdint>
#include <string>

#include "dialogs/DialogItems.h"

namespace Dialog {

class OutputFileSettingDialog : public DialogTemplate {
public:
    explicit OutputFileSettingDialog(std::wstring title = L"ファイル出力の設定") : DialogTemplate(std::move(title)) {}
    // The running services; false on Cancel or without them.
    bool show();
    // An empty colour space is the automatic choice.
    bool show(std::wstring& completeSoundFile, std::wstring& colorSpace, int32_t& colorRange);
};

}  // namespace Dialog
