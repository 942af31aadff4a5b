#include "panels/settings/EffectTextSettingControl.h"

#include <algorithm>
#include <cmath>

#include "core/File.h"
#include "core/FileName.h"
#include "core/Format.h"
#include "core/GlobalTables.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "core/StringUtil.h"
#include "dialogs/MessageDialog.h"
#include "dialogs/PopupMenuBuilder.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemText.h"
#include "effect/PaletteManager.h"
#include "media/FontManager.h"
#include "panels/settings/SettingText.h"
#include "platform/os/Files.h"
#include "platform/os/SystemMetrics.h"
#include "platform/ui/KeyState.h"
#include "window/Menu.h"
#include "window/ShortcutService.h"
#include "window/ToolTips.h"

namespace Component {

namespace {

// The key as the command bound to it would be pressed: its default code,
// or, with no command on the key, the key and the modifiers held.
int defaultCodeOf(uint32_t virtualKey)
{
    Window::ShortcutService* shortcuts = Window::ShortcutService::instance();
    const int code = shortcuts ? shortcuts->getDefaultCode(virtualKey) : 0;
    if (code != 0) return code;
    return static_cast<int>(virtualKey & 0xFFF) | (Platform::Ui::isKeyDown(Platform::Ui::KeyControl) ? 0x4000 : 0) |
           (Platform::Ui::isKeyDown(Platform::Ui::KeyShift) ? 0x2000 : 0) |
           (Platform::Ui::isKeyDown(Platform::Ui::KeyAlt) ? 0x1000 : 0);
}

}  // namespace

EffectTextSettingControl::EffectTextSettingControl(Window::WindowControl& parent, int32_t x, int32_t width)
    : EditControl(parent, x, width), editService_(System::getInstance<Edit::EditService>())
{
    enabled = false;
    rightButtonWhileFocused = true;
    dropFlag = true;
    backgroundBrush = Control::brushGrouping;
    setFilter(L"[^\\uFE00-\\uFE0F]");
    onChange = [this](Control::EditControl&) { applyText(); };
    keyHook = [this](uint32_t vk) { return handleKey(vk); };
}

EffectTextSettingControl::~EffectTextSettingControl() = default;

void EffectTextSettingControl::reloadText(bool resetScroll)
{
    setText(item_ ? item_->text : std::wstring());
    // Caret and selection keep their indices, clamped to the new text.
    updateTextLayout();
    cursor = std::clamp(cursor, 0, textLength);
    anchor = std::clamp(anchor, 0, textLength);
    selectionStart = std::clamp(selectionStart, 0, textLength);
    selectionEnd = std::clamp(selectionEnd, selectionStart, textLength);
    updateScroll();
    if (resetScroll) {
        scrollY = 0;
        updateScroll();
    }
    paint();
}

void EffectTextSettingControl::setTarget(const std::shared_ptr<Edit::Object>& object,
                                         const std::shared_ptr<Effect::EffectBase>& effect,
                                         Effect::EffectItemText* item)
{
    object_ = object;
    effect_ = effect;
    item_ = item;
    enabled = item != nullptr;
    reloadText(true);
}

bool EffectTextSettingControl::clearTarget()
{
    if (!item_) return false;
    object_.reset();
    effect_.reset();
    item_ = nullptr;
    enabled = false;
    if (service && service->getFocused() == this) service->releaseFocus(nullptr);
    reloadText(true);
    return true;
}

void EffectTextSettingControl::applyText()
{
    if (!item_ || !editService_) return;
    Edit::UpdateSection scope(*editService_);
    scope.notifyObjectChanged = true;
    scope.refreshTimeSetting = true;
    scope.targetObject = object_;
    scope.openUndoStep();
    if (Undo::UndoService* undo = editService_->getUndoService()) undo->pushEffectUpdate(effect_);
    item_->text = text;
    if (item_->notify) {
        Effect::EffectBase::NotifyParam param;
        param.code = Effect::EffectBase::notifyItemChanged;
        param.scope = &scope;
        param.object = object_;
        param.effect = effect_;
        param.item = item_;
        effect_->command(param);
    }
}

void EffectTextSettingControl::updateText()
{
    updateTextLayout();
    restartCaret();
    updateScroll();
    updateImePosition();
    paint();
    hidePointer();
    applyText();
}

bool EffectTextSettingControl::handleKey(uint32_t vk)
{
    if (!item_) return false;
    using namespace Platform::Ui;
    if (isKeyDown(KeyControl)) {
        switch (vk) {
            case VkSpace: {
                Window::ShortcutService::discardCharMessages();
                bool shown = false;
                int open, close;
                const bool atOpening =
                    cursor < static_cast<int>(text.size()) && text[static_cast<size_t>(cursor)] == L'<';
                if (!atOpening && findTag(cursor, open, close) && close - open >= 2) {
                    const wchar_t letter = text[static_cast<size_t>(open) + 1];
                    if (letter == L'#')
                        shown = showPresetColorMenu(open + 2, close - 1);
                    else if (letter == L'@')
                        shown = showFontMenu(open + 2, close - 1, 0);
                    else if (letter == L's')
                        shown = showFontMenu(open + 2, close - 1, 1);
                }
                if (!shown) showWordMenu();
                return true;
            }
            case VkLeft:
                nudgePosition(-1, 0);
                return true;
            case VkUp:
                nudgePosition(0, -1);
                return true;
            case VkRight:
                nudgePosition(1, 0);
                return true;
            case VkDown:
                nudgePosition(0, 1);
                return true;
            case VkAdd:
                nudgeSize(1);
                return true;
            case VkSubtract:
                nudgeSize(-1);
                return true;
            default:
                break;
        }
    }
    const int code = defaultCodeOf(vk);
    if (code != 0x405A && code != 0x605A) return false;
    if (Undo::UndoService* undo = editService_ ? editService_->getUndoService() : nullptr) {
        if (code == 0x405A)
            undo->undoText(item_);
        else
            undo->redoText(item_);
    }
    return true;
}

bool EffectTextSettingControl::acceptsFile(const Window::DropData& data) const
{
    return item_ && !data.files.empty() && System::FileName::getExtension(data.files.front()) == L"txt";
}

bool EffectTextSettingControl::dragOver(int, int, Window::DropData& data)
{
    if (!acceptsFile(data)) return false;
    static const int cursorHeight = Platform::Os::querySystemMetrics().cursorHeight;
    Window::ToolTips::show({data.screenX, data.screenY + cursorHeight}, L"テキストを追加", -1);
    return true;
}

bool EffectTextSettingControl::drop(int, int, Window::DropData& data)
{
    if (!acceptsFile(data)) return false;
    std::wstring content;
    if (!System::File::read(data.files.front(), content)) {
        Dialog::postError(std::wstring(L"ファイルの読み込みに失敗しました"));
        return false;
    }
    // At the caret, which stays in front of it; a selection is kept.
    const int at = std::clamp(cursor, 0, static_cast<int>(text.size()));
    std::wstring piece = filtered(content);
    text.insert(static_cast<size_t>(at), piece);
    if (selectionStart >= at && selectionEnd > selectionStart) {
        selectionStart += static_cast<int>(piece.size());
        selectionEnd += static_cast<int>(piece.size());
    }
    if (anchor > at) anchor += static_cast<int>(piece.size());
    updateText();
    return true;
}

bool EffectTextSettingControl::showFontMenu(int first, int last, int wantedField)
{
    int fieldFirst, fieldLast;
    if (caretField(first, last, fieldFirst, fieldLast) != wantedField) return false;
    selectionStart = fieldFirst;
    selectionEnd = fieldLast + 1;
    updateScroll();
    paint();
    hidePointer();
    Window::PopupMenu menu;
    Menu::insertFontMenu(
        menu,
        [this](Media::FontDefine* font) {
            if (font) replaceSelection(font->getName());
        },
        Global::defaultFontFamily);
    menu.show();
    return true;
}

bool EffectTextSettingControl::showPresetColorMenu(int first, int last)
{
    int fieldFirst, fieldLast;
    if (caretField(first, last, fieldFirst, fieldLast) > 1) return false;
    selectionStart = fieldFirst;
    selectionEnd = fieldLast + 1;
    updateScroll();
    paint();
    hidePointer();
    Window::PopupMenu menu;
    Menu::insertPresetColorMenu(menu, [this](Effect::PresetColorDefine* preset) {
        if (!preset) return;
        const auto& c = preset->getColor();
        auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
        replaceSelection(System::String::formatWide(L"%02x%02x%02x", byte(c[0]), byte(c[1]), byte(c[2])));
    });
    menu.show();
    return true;
}

void EffectTextSettingControl::showWordMenu()
{
    if (!item_) return;
    const std::vector<WordItem> words = loadWordList();
    Window::PopupMenu menu;
    for (const WordItem& w : words)
        menu.insertItem(menuText(w.name) + L"\t" + w.text, [this, w] { insertTag(w.text, w.closingText); });
    menu.show();
}

const std::vector<EffectTextSettingControl::WordItem>& EffectTextSettingControl::loadWordList()
{
    if (!wordList.empty()) return wordList;
    std::wstring path = System::FileName::expanded(L"%Default%\\default.word");
    if (!Platform::Os::fileExists(System::FileName::toNative(path)))
        path = System::FileName::expanded(L"%AppInstall%\\default.word");
    std::string bytes;
    if (System::File::readBytes(path, bytes)) wordList = parseWordList(bytes);
    return wordList;
}

}  // namespace Component
