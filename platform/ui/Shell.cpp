#include "platform/ui/Shell.h"

#include <gio/gio.h>

#include "platform/ui/MessageBox.h"

namespace Platform::Ui {

namespace {

std::function<bool(const std::string&)>& launcher()
{
    static std::function<bool(const std::string&)> l;
    return l;
}

}  // namespace

bool openUri(const std::string& uri)
{
    if (uri.empty()) return false;
    if (launcher()) return launcher()(uri);
    if (!hasDisplay()) return false;
    GError* error = nullptr;
    const bool launched = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
    if (error) g_error_free(error);
    return launched;
}

bool showFolder(const std::string& path)
{
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
    if (error) g_error_free(error);
    if (!uri) return false;
    const bool shown = openUri(uri);
    g_free(uri);
    return shown;
}

namespace Headless {

void setUriLauncher(std::function<bool(const std::string& uri)> l)
{
    launcher() = std::move(l);
}

}  // namespace Headless

}  // namespace Platform::Ui
