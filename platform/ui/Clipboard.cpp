#include "platform/ui/Clipboard.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>

#include "platform/os/Error.h"

namespace Platform::Ui::Clipboard {

namespace {

GtkClipboard* board()
{
    return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
}

uint32_t read32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t read16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

bool open()
{
    // Only success is kept: a display that appears later is used then.
    static bool opened = false;
    if (!opened) {
        const char* x = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        const bool display = (x && *x) || (wayland && *wayland);
        opened = display && gtk_init_check(nullptr, nullptr);
    }
    if (!opened) {
        Os::setLastError(Os::ErrorInvalidWindowHandle);
        return false;
    }
    return true;
}

bool hasText()
{
    return open() && gtk_clipboard_wait_is_text_available(board());
}

bool getText(std::string& utf8)
{
    if (!open()) return false;
    gchar* text = gtk_clipboard_wait_for_text(board());
    if (!text) {
        Os::setLastError(Os::ErrorInvalidHandle);
        return false;
    }
    utf8 = text;
    g_free(text);
    return true;
}

bool setText(const std::string& utf8)
{
    if (!open()) return false;
    gtk_clipboard_set_text(board(), utf8.c_str(), static_cast<gint>(utf8.size()));
    gtk_clipboard_set_can_store(board(), nullptr, 0);
    return true;
}

bool setDib(const uint8_t* dib, size_t size)
{
    if (!open()) return false;
    if (!dib || size < 40 || read32(dib) != 40) {
        Os::setLastError(Os::ErrorInvalidParameter);
        return false;
    }
    const auto width = static_cast<int32_t>(read32(dib + 4));
    const auto height = static_cast<int32_t>(read32(dib + 8));
    const uint16_t bits = read16(dib + 14);
    const uint32_t compression = read32(dib + 16);
    if (width <= 0 || height <= 0 || (bits != 24 && bits != 32) || compression != 0) {
        Os::setLastError(Os::ErrorInvalidParameter);
        return false;
    }
    const size_t bytes = bits / 8;
    const size_t stride = (static_cast<size_t>(width) * bytes + 3) / 4 * 4;
    if (size - 40 < stride * static_cast<size_t>(height)) {
        Os::setLastError(Os::ErrorInvalidParameter);
        return false;
    }
    const bool alpha = bits == 32;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, width, height);
    if (!pixbuf) {
        Os::setLastError(Os::ErrorNotEnoughMemory);
        return false;
    }
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    const int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    for (int32_t y = 0; y < height; ++y) {
        // DIB rows run bottom-up; B, G, R(, A) order.
        const uint8_t* src = dib + 40 + stride * static_cast<size_t>(height - 1 - y);
        guchar* dst = pixels + static_cast<size_t>(rowstride) * y;
        for (int32_t x = 0; x < width; ++x, src += bytes, dst += channels) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            if (alpha) dst[3] = src[3];
        }
    }
    gtk_clipboard_set_image(board(), pixbuf);
    g_object_unref(pixbuf);
    return true;
}

}  // namespace Platform::Ui::Clipboard
