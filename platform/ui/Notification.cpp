#include "platform/ui/Notification.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <libnotify/notify.h>

#include <mutex>

#include "platform/ui/MessageBox.h"
#include "platform/ui/Utf8.h"

namespace Platform::Ui {

namespace {

}  // namespace

bool showNotification(const std::wstring& title, const std::wstring& text)
{
    const std::string t = utf8(title), body = utf8(text);
    if (!hasDisplay()) return false;
    static std::once_flag once;
    static bool initialised = false;
    std::call_once(once, [&] { initialised = notify_init(t.c_str()); });
    if (!initialised) return false;
    NotifyNotification* notice = notify_notification_new(t.c_str(), body.c_str(), nullptr);
    GError* error = nullptr;
    const bool shown = notify_notification_show(notice, &error);
    if (error) g_error_free(error);
    g_object_unref(notice);
    return shown;
}

uintptr_t showNotice(const std::wstring& title, const std::wstring& text, const uint8_t* png, size_t size, int timeout,
                     std::string& error)
{
    error.clear();
    const std::string t = utf8(title), body = utf8(text);
    if (!hasDisplay()) {
        error = "no display";
        return 0;
    }
    static std::once_flag once;
    static bool initialised = false;
    std::call_once(once, [&] { initialised = notify_init(t.c_str()); });
    if (!initialised) {
        error = "notify_init failed";
        return 0;
    }
    NotifyNotification* notice = notify_notification_new(t.c_str(), body.c_str(), nullptr);
    notify_notification_set_timeout(notice, timeout);
    if (png && size) {
        GInputStream* stream = g_memory_input_stream_new_from_data(png, static_cast<gssize>(size), nullptr);
        if (GdkPixbuf* icon = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr)) {
            notify_notification_set_image_from_pixbuf(notice, icon);
            g_object_unref(icon);
        }
        g_object_unref(stream);
    }
    GError* failure = nullptr;
    if (!notify_notification_show(notice, &failure)) {
        error = failure ? failure->message : "notify_notification_show failed";
        if (failure) g_error_free(failure);
        g_object_unref(notice);
        return 0;
    }
    return reinterpret_cast<uintptr_t>(notice);
}

void closeNotice(uintptr_t handle)
{
    if (!handle) return;
    auto* notice = reinterpret_cast<NotifyNotification*>(handle);
    notify_notification_close(notice, nullptr);
    g_object_unref(notice);
}

}  // namespace Platform::Ui
