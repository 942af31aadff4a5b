#include "platform/ui/MessageBox.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/Utf8.h"
#include "platform/ui/WindowGtk.h"

namespace Platform::Ui {

namespace {

std::atomic<bool> headlessChosen{false};
MessageBoxHooks boxHooks;
// The boxes showing now, innermost last; after a termination request no
// box waits for anyone.
std::vector<GtkWidget*> openBoxes;
bool ending = false;
std::function<int(const std::wstring&, const std::wstring&, uint32_t)> headlessAnswer;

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

// GTK 3 no longer shows a message dialog's icon by itself.
const char* iconNameOf(uint32_t type)
{
    switch (type & 0xF0) {
        case MbIconError:
            return "dialog-error";
        case MbIconQuestion:
            return "dialog-question";
        case MbIconWarning:
            return "dialog-warning";
        case MbIconInformation:
            return "dialog-information";
        default:
            return nullptr;
    }
}

void addIcon(GtkWidget* dialog, uint32_t type)
{
    const char* icon = iconNameOf(type);
    if (!icon) return;
    GtkWidget* row = gtk_widget_get_parent(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog)));
    if (!GTK_IS_BOX(row)) return;
    GtkWidget* image = gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_valign(image, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(row), image, 0);
    gtk_widget_show(image);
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

// Closed by the window manager or by a termination request: Cancel where
// the box has one, otherwise the answer that changes nothing.
int unanswered(uint32_t type)
{
    const auto buttons = buttonsOf(type);
    for (const auto& b : buttons)
        if (b.id == IdCancel) return IdCancel;
    return buttons.size() == 1 ? IdOk : IdNo;
}

void writeBox(const std::wstring& text, const std::wstring& caption)
{
    writeAll(utf8(caption) + "\n" + utf8(text) + "\n");
}

int showGtk(const std::wstring& text, const std::wstring& caption, uint32_t type)
{
    const std::string body = utf8(text);
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, messageTypeOf(type), GTK_BUTTONS_NONE, "%s", body.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), utf8(caption).c_str());
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    addIcon(dialog, type);
    if (boxHooks.owner)
        if (GtkWidget* owner = Gtk::toplevel(boxHooks.owner()))
            gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(owner));
    const auto buttons = buttonsOf(type);
    for (const auto& b : buttons) gtk_dialog_add_button(GTK_DIALOG(dialog), b.label, b.id);
    const int fallback = defaultButton(type);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), fallback);
    openBoxes.push_back(dialog);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    openBoxes.erase(std::find(openBoxes.begin(), openBoxes.end(), dialog));
    gtk_widget_destroy(dialog);
    for (const auto& b : buttons)
        if (b.id == response) return response;
    return unanswered(type);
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

std::string displayName()
{
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* name = std::getenv(variable); name && *name) return name;
    return {};
}

void setHeadless(bool headless)
{
    headlessChosen = headless;
}

void setMessageBoxHooks(MessageBoxHooks hooks)
{
    boxHooks = std::move(hooks);
}

void endMessageBoxes(bool end)
{
    ending = end;
    if (end)
        for (GtkWidget* box : openBoxes) gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_DELETE_EVENT);
}

int messageBox(const std::wstring& text, const std::wstring& caption, uint32_t type)
{
    // Nobody is left to answer: what the box says goes where it can still
    // be read.
    if (ending) {
        writeBox(text, caption);
        return unanswered(type);
    }
    const std::shared_ptr<void> section = boxHooks.section ? boxHooks.section() : nullptr;
    if (hasDisplay()) return showGtk(text, caption, type);
    if (headlessAnswer) return headlessAnswer(text, caption, type);
    writeBox(text, caption);
    return defaultButton(type);
}

namespace Headless {

void setMessageBoxAnswer(std::function<int(const std::wstring&, const std::wstring&, uint32_t)> answer)
{
    headlessAnswer = std::move(answer);
}

}  // namespace Headless

}  // namespace Platform::Ui
