#include "dialogs/DialogTemplate.h"

#include <algorithm>

#include "core/Failure.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/TranslateService.h"
#include "media/resource/ResourceService.h"
#include "platform/ui/TipWindow.h"
#include "window/Menu.h"
#include "window/ToolTips.h"
#include "window/WindowMenuManager.h"
#include "window/WindowService.h"

namespace Dialog {

using namespace Platform::Ui;

Platform::Ui::DialogFont dialogFont(bool bold)
{
    DialogFont font;
    font.family = "Noto Sans CJK JP";
    font.pixelSize = 13;
    if (auto* resources = Resource::ResourceService::instance()) {
        const auto& f = bold ? resources->gdiFonts.bold : resources->gdiFonts.normal;
        if (f) {
            font.family = f->family();
            font.pixelSize = f->pixelSize();
        }
    }
    font.weight = bold ? 700 : 400;
    return font;
}

std::wstring translateDialog(const std::wstring& text)
{
    auto* service = Translate::translateService();
    if (!Translate::translationActive || !service) return text;
    return service->translateText(Translate::Table::Dialog, text);
}

DialogItem::~DialogItem()
{
    messageHook = nullptr;
    try {
        subclass.removeProc();
    } catch (...) {
        // The control went with its dialog: nothing is left to remove.
    }
}

void DialogItem::create(Hwnd, int, int, int, int)
{
    throw System::makeMessageException("Dialog::DialogItem::create", "not implement.");
}

bool DialogItem::submit()
{
    throw System::makeMessageException("Dialog::DialogItem::submit", "not implement.");
}

void DialogItem::update()
{
    throw System::makeMessageException("Dialog::DialogItem::update", "not implement.");
}

bool DialogItem::notify(const NotifyHeader&)
{
    return false;
}

void DialogItem::measure(const DialogFont&) {}

Hwnd DialogItem::createControl(Hwnd parent, const wchar_t* className, uint32_t style, const std::wstring& text, int id,
                               int x, int y, int w, int h)
{
    const Hwnd hwnd = Platform::Ui::createControl(parent, className, style, translateDialog(text), id, {x, y, w, h});
    if (!hwnd) throw System::makeLastErrorException("CreateWindowExW", "Dialog::DialogItem::createControl");
    return hwnd;
}

void DialogItem::installMessageHook()
{
    if (!messageHook || !control) return;
    subclass.registerProc(
        control, [this](Window::Subclass*, Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam) -> LResult {
            if (messageHook && messageHook(hwnd, message, wParam, lParam)) return 0;
            return defSubclassProc(hwnd, message, wParam, lParam);
        });
}

DialogTemplate::DialogTemplate(std::wstring title_) : title(std::move(title_)) {}

DialogTemplate::~DialogTemplate()
{
    commands.clear();
    items.clear();
}

bool DialogTemplate::hookMessage(Hwnd, uint32_t, WParam, LParam)
{
    return false;
}

void DialogTemplate::initialize() {}

int DialogTemplate::addCommand(std::function<void()> callback)
{
    const int id = 10000 + static_cast<int>(commands.size());
    commands.push_back({std::move(callback), id});
    return id;
}

std::wstring DialogTemplate::captionOf(const std::wstring& text)
{
    // UTF-16 units: one per character below U+10000, two above.
    size_t units = 0;
    size_t end = 0;
    for (; end < text.size(); ++end) {
        const size_t n = static_cast<uint32_t>(text[end]) > 0xFFFF ? 2 : 1;
        if (units + n > 63) break;
        units += n;
    }
    return text.substr(0, end);
}

bool DialogTemplate::create(int minimumWidth, Hwnd owner)
{
    Window::ToolTips::dismiss();
    const Window::DisableWindowSection section;
    width = minimumWidth;
    height = 0;
    if (!owner)
        if (auto* service = Window::WindowService::instance()) owner = service->getManagerWindow();
    const int result = dialogBox(
        captionOf(translateDialog(title)), owner,
        [this](Hwnd dialog, uint32_t message, WParam wParam, LParam lParam) {
            return dialogProc(dialog, message, wParam, lParam);
        },
        reinterpret_cast<LParam>(this));
    window = 0;
    if (result == -1) throw System::makeLastErrorException("DialogBoxIndirectParam", "Dialog::DialogTemplate::create");
    return result != 0;
}

bool DialogTemplate::submitAll()
{
    for (const auto& item : items)
        if (!item->submit()) return false;
    return true;
}

LResult DialogTemplate::dialogProc(Hwnd dialog, uint32_t message, WParam wParam, LParam lParam)
{
    if (message == WmInitDialog) {
        window = dialog;
        layout(dialog);
        return 1;
    }
    if (!window) return 0;
    if (message == WmCommand) {
        const int id = static_cast<int>(wParam & 0xFFFF);
        const uint32_t code = static_cast<uint32_t>(wParam >> 16);
        // Notifications of the items' own controls are theirs, not commands.
        const bool fromButton = lParam == 0 || code == BnClicked;
        if (fromButton && id == IdOkCommand) {
            if (!noEnterSubmit && submitAll()) endDialog(dialog, 1);
        } else if (fromButton && id == IdCancelCommand) {
            endDialog(dialog, 0);
        } else if (fromButton && id == 6) {
            if (submitAll()) endDialog(dialog, 1);
        } else if (fromButton && id >= 10000) {
            const size_t index = static_cast<size_t>(id - 10000);
            if (index < commands.size()) {
                const std::function<void()> callback = commands[index].callback;
                callback();
                return 0;
            }
        }
        return hookMessage(dialog, message, wParam, lParam);
    }
    if (message == WmNotify) {
        const auto* header = reinterpret_cast<const NotifyHeader*>(lParam);
        if (header)
            for (const auto& item : items)
                if (item->control == header->from) return item->notify(*header);
    }
    return hookMessage(dialog, message, wParam, lParam);
}

void DialogTemplate::layout(Hwnd dialog)
{
    const DialogFont font = dialogFont();
    setDialogFont(dialog, font);
    lineHeight = lineHeightOf(measureDialogText(font, L"!#@/").height);

    LayoutInput in;
    in.lineHeight = lineHeight;
    in.minimumWidth = width;
    in.buttonMode = buttonMode;
    if (auto* settings = System::getInstance<Setting::SettingService>())
        in.enableEnterSubmit = settings->enableEnterSubmit != 0;
    in.commandCount = commands.size();
    in.rows.reserve(items.size());
    for (const auto& item : items) {
        item->measure(font);
        LayoutRow row{item->width, item->height, -1};
        if (!item->label.empty()) row.labelWidth = measureDialogText(font, translateDialog(item->label)).width;
        in.rows.push_back(row);
    }
    if (!note.empty()) in.noteWidth = measureDialogText(font, translateDialog(note)).width;
    in.rowMinimum = std::max(controlRowHeight(L"Edit", font), controlRowHeight(L"Button", font));
    in.owner = getOwnerRect(getDialogOwner(dialog));
    // Without an owner (before the main window exists) the screen stands in.
    if (in.owner.width <= 0 || in.owner.height <= 0) in.owner = {0, 0, screenRight(), screenBottom()};
    in.anchor = Window::PopupMenu::active ? Window::PopupMenu::point : getCursorPos();

    layoutResult = layoutDialog(in);
    const LayoutResult& r = layoutResult;
    showOkButton = r.showOkButton;
    noEnterSubmit = r.noEnterSubmit;
    centred = r.centred;
    width = std::max(width, r.width);
    height = std::max(height, r.height);
    placeDialog(dialog, r.x, r.y, width, height);

    for (size_t i = 0; i < items.size(); ++i) {
        DialogItem& item = *items[i];
        // A row that needed more than one line of text records it.
        if (item.height == 0) item.height = r.rowHeights[i];
        if (!item.label.empty()) {
            const WindowRect& l = r.labels[i];
            DialogItem::createControl(dialog, L"Static", SsCenterImage, item.label, -1, l.x, l.y, l.width, l.height);
        }
        const WindowRect& c = r.controls[i];
        item.create(dialog, c.x, c.y, c.width, c.height);
    }
    if (!note.empty())
        DialogItem::createControl(dialog, L"Static", 0, note, -1, r.note.x, r.note.y, r.note.width, r.note.height);
    if (showOkButton)
        DialogItem::createControl(dialog, L"Button", WsTabStop | 0xC00, L"OK", 6, r.okButton.x, r.okButton.y,
                                  r.okButton.width, r.okButton.height);
    initialize();
}

}  // namespace Dialog
