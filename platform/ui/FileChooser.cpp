#include "platform/ui/FileChooser.h"

#include <gtk/gtk.h>

#include <cwctype>
#include <map>
#include <memory>

#include "platform/ui/MessageBox.h"
#include "platform/ui/Utf8.h"
#include "platform/ui/WindowGtk.h"

namespace Platform::Ui {

namespace {

std::wstring wide(const char* text)
{
    if (!text) return {};
    glong n = 0;
    gunichar* s = g_utf8_to_ucs4(text, -1, nullptr, &n, nullptr);
    std::wstring out = s ? std::wstring(reinterpret_cast<const wchar_t*>(s), static_cast<size_t>(n)) : std::wstring();
    g_free(s);
    return out;
}

struct Strip {
    const ChooserStrip* layout = nullptr;
    std::map<int, std::wstring> texts;
    GtkWidget* label = nullptr;
};

std::function<bool(FileChooserRequest&, uintptr_t)>& answer()
{
    static std::function<bool(FileChooserRequest&, uintptr_t)> a;
    return a;
}

// "*.png" as GTK matches it without regard to case: "*.[pP][nN][gG]".
std::string caseless(const std::wstring& pattern)
{
    std::wstring out;
    for (wchar_t c : pattern) {
        const wchar_t lower = static_cast<wchar_t>(std::towlower(c)), upper = static_cast<wchar_t>(std::towupper(c));
        if (lower != upper) {
            out += L'[';
            out += lower;
            out += upper;
            out += L']';
        } else {
            out += c;
        }
    }
    return utf8(out);
}

void stripButton(GtkButton*, gpointer data)
{
    auto* strip = static_cast<Strip*>(data);
    if (strip->layout->command) strip->layout->command(reinterpret_cast<uintptr_t>(strip), 1002);
}

GtkWidget* makeStrip(Strip& strip)
{
    const ChooserStrip& layout = *strip.layout;
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_widget_set_size_request(box, layout.minimumWidth, layout.minimumHeight);
    strip.label = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(strip.label), 1.0f);
    gtk_label_set_ellipsize(GTK_LABEL(strip.label), PANGO_ELLIPSIZE_END);
    gtk_widget_set_hexpand(strip.label, TRUE);
    gtk_widget_set_size_request(strip.label, layout.labelMinimumWidth, -1);
    GtkWidget* button = gtk_button_new_with_label(utf8(layout.buttonText).c_str());
    gtk_widget_set_size_request(button, layout.buttonMinimumWidth, -1);
    gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
    g_signal_connect(button, "clicked", G_CALLBACK(stripButton), &strip);
    gtk_box_pack_start(GTK_BOX(box), strip.label, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(box), button, FALSE, FALSE, 0);
    gtk_widget_show_all(box);
    return box;
}

bool runGtk(FileChooserRequest& request, Strip* strip)
{
    // Dark like the program's own dialogs.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    GtkWidget* parent = Gtk::toplevel(request.owner);
    const char* accept = request.save ? "保存(_S)" : "開く(_O)";
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        request.title.empty() ? (request.save ? "名前を付けて保存" : "ファイルを開く") : utf8(request.title).c_str(),
        parent ? GTK_WINDOW(parent) : nullptr,
        request.save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "キャンセル(_C)",
        GTK_RESPONSE_CANCEL, accept, GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    std::vector<GtkFileFilter*> filters;
    for (const FileFilter& f : request.filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, utf8(f.name).c_str());
        for (const auto& p : f.patterns) gtk_file_filter_add_pattern(filter, caseless(p).c_str());
        gtk_file_chooser_add_filter(chooser, filter);
        filters.push_back(filter);
    }
    const size_t first = request.filterIndex > 0 ? static_cast<size_t>(request.filterIndex - 1) : 0;
    if (first < filters.size()) gtk_file_chooser_set_filter(chooser, filters[first]);
    // Where to start; a folder that does not exist leaves the name alone.
    const std::string path = utf8(request.path);
    gchar* folder = g_path_get_dirname(path.c_str());
    gchar* name = g_path_get_basename(path.c_str());
    const bool hasFolder = !request.path.empty() && g_file_test(folder, G_FILE_TEST_IS_DIR) &&
                           request.path.find(L'/') != std::wstring::npos;
    if (hasFolder) gtk_file_chooser_set_current_folder(chooser, folder);
    if (request.save && !request.path.empty() && !g_str_has_suffix(path.c_str(), "/"))
        gtk_file_chooser_set_current_name(chooser, name);
    else if (!request.save && hasFolder && g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR))
        gtk_file_chooser_select_filename(chooser, path.c_str());
    g_free(folder);
    g_free(name);
    if (strip) {
        gtk_file_chooser_set_extra_widget(chooser, makeStrip(*strip));
        if (strip->layout->created) strip->layout->created(reinterpret_cast<uintptr_t>(strip));
    }
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    bool chosen = false;
    if (response == GTK_RESPONSE_ACCEPT) {
        gchar* file = gtk_file_chooser_get_filename(chooser);
        if (file) {
            request.path = wide(file);
            chosen = true;
        }
        g_free(file);
        GtkFileFilter* now = gtk_file_chooser_get_filter(chooser);
        for (size_t i = 0; i < filters.size(); ++i)
            if (filters[i] == now) request.filterIndex = static_cast<int>(i) + 1;
    }
    if (strip && strip->layout->destroyed) strip->layout->destroyed(reinterpret_cast<uintptr_t>(strip));
    gtk_widget_destroy(dialog);
    return chosen;
}

}  // namespace

void setChooserStripText(uintptr_t handle, int id, const std::wstring& text)
{
    auto* strip = reinterpret_cast<Strip*>(handle);
    if (!strip) return;
    strip->texts[id] = text;
    if (id == 1003 && strip->label) gtk_label_set_text(GTK_LABEL(strip->label), utf8(text).c_str());
}

std::wstring chooserStripText(uintptr_t handle, int id)
{
    auto* strip = reinterpret_cast<Strip*>(handle);
    if (!strip) return {};
    const auto it = strip->texts.find(id);
    return it == strip->texts.end() ? std::wstring() : it->second;
}

bool runFileChooser(FileChooserRequest& request)
{
    std::unique_ptr<Strip> strip;
    if (request.strip) {
        strip = std::make_unique<Strip>();
        strip->layout = request.strip;
    }
    if (hasDisplay()) return runGtk(request, strip.get());
    const auto a = answer();
    if (!a) return false;
    const uintptr_t handle = reinterpret_cast<uintptr_t>(strip.get());
    if (strip && strip->layout->created) strip->layout->created(handle);
    const bool chosen = a(request, handle);
    if (strip && strip->layout->destroyed) strip->layout->destroyed(handle);
    return chosen;
}

namespace Headless {

void setFileChooserAnswer(std::function<bool(FileChooserRequest&, uintptr_t)> a)
{
    answer() = std::move(a);
}

void pressStripButton(uintptr_t handle, int id)
{
    auto* strip = reinterpret_cast<Strip*>(handle);
    if (strip && strip->layout->command) strip->layout->command(handle, id);
}

}  // namespace Headless

}  // namespace Platform::Ui
