#include "platform/ui/MessageBox.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/ui/WindowGtk.h"

namespace Platform::Ui {

namespace {

std::atomic<bool> headlessChosen{false};
MessageBoxHooks boxHooks;

std::string toUtf8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        auto c = static_cast<uint32_t>(wc);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

struct Button {
    int id;
    const char* label;
};

std::vector<Button> buttonsOf(uint32_t type)
{
    switch (type & 0xF) {
        case MbOkCancel:
            return {{IdOk, "OK"}, {IdCancel, "キャンセル"}};
        case MbYesNoCancel:
            return {{IdYes, "はい"}, {IdNo, "いいえ"}, {IdCancel, "キャンセル"}};
        case MbYesNo:
            return {{IdYes, "はい"}, {IdNo, "いいえ"}};
        default:
            return {{IdOk, "OK"}};
    }
}

void writeAll(const std::string& bytes)
{
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(STDERR_FILENO, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

GtkMessageType messageTypeOf(uint32_t type)
{
    switch (type & 0xF0) {
        case MbIconError:
            return GTK_MESSAGE_ERROR;
        case MbIconQuestion:
            return GTK_MESSAGE_QUESTION;
        case MbIconWarning:
            return GTK_MESSAGE_WARNING;
        case MbIconInformation:
            return GTK_MESSAGE_INFO;
        default:
            return GTK_MESSAGE_OTHER;
    }
}

int showGtk(const std::wstring& text, const std::wstring& caption, uint32_t type)
{
    const std::string body = toUtf8(text);
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, messageTypeOf(type), GTK_BUTTONS_NONE, "%s", body.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), toUtf8(caption).c_str());
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    if (boxHooks.owner)
        if (GtkWidget* owner = Gtk::toplevel(boxHooks.owner()))
            gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(owner));
    const auto buttons = buttonsOf(type);
    for (const auto& b : buttons) gtk_dialog_add_button(GTK_DIALOG(dialog), b.label, b.id);
    const int fallback = defaultButton(type);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), fallback);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    for (const auto& b : buttons)
        if (b.id == response) return response;
    // Closed by the window manager: Cancel where the box has one, otherwise
    // the answer that changes nothing.
    for (const auto& b : buttons)
        if (b.id == IdCancel) return IdCancel;
    return buttons.size() == 1 ? IdOk : IdNo;
}

}  // namespace

int defaultButton(uint32_t type)
{
    const auto buttons = buttonsOf(type);
    size_t index = (type >> 8) & 0xF;
    if (index >= buttons.size()) index = 0;
    return buttons[index].id;
}

bool hasDisplay()
{
    if (headlessChosen.load()) return false;
    static const bool opened = gtk_init_check(nullptr, nullptr);
    return opened;
}

void setHeadless(bool headless)
{
    headlessChosen = headless;
}

void setMessageBoxHooks(MessageBoxHooks hooks)
{
    boxHooks = std::move(hooks);
}

int messageBox(const std::wstring& text, const std::wstring& caption, uint32_t type)
{
    const std::shared_ptr<void> section = boxHooks.section ? boxHooks.section() : nullptr;
    if (hasDisplay()) return showGtk(text, caption, type);
    writeAll(toUtf8(caption) + "\n" + toUtf8(text) + "\n");
    return defaultButton(type);
}

}  // namespace Platform::Ui
