#include "dialogs/AviFileSaveDialog.h"

namespace Dialog {

bool AviFileSaveDialog::show(Hwnd owner, std::wstring& videoFormat, std::wstring& audioFormat)
{
    items.clear();
    DialogItemListBox* video = addItemListBox(L"Video", 0);
    for (const wchar_t* name : {L"RGB24bit", L"RGBA32bit", L"YUY2"}) video->addItem(name);
    video->selectItem(videoFormat);
    DialogItemListBox* audio = addItemListBox(L"Audio", 0);
    for (const wchar_t* name : {L"PCM16bit", L"PCM(float)32bit"}) audio->addItem(name);
    audio->selectItem(audioFormat);
    if (!create(0, owner)) return false;
    // The untranslated names: the writer reads them back.
    videoFormat = video->entries[video->selectedIndex];
    audioFormat = audio->entries[audio->selectedIndex];
    return true;
}

}  // namespace Dialog
