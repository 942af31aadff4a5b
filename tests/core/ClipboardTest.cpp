#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/Clipboard.h"
#include "core/ErrorDialog.h"
#include "tests/core/ThreadLog.h"

using namespace System;

namespace {

// A small picture, top row first, in B, G, R, A bytes.
struct Picture {
    uint32_t width, height;
    std::vector<uint8_t> bgra;
    uint8_t at(uint32_t x, uint32_t y, int c) const { return bgra[(y * width + x) * 4 + c]; }
};

Picture makePicture(uint32_t width, uint32_t height)
{
    Picture p{width, height, {}};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            p.bgra.insert(p.bgra.end(),
                          {uint8_t(10 + 40 * x), uint8_t(20 + 70 * y), uint8_t(200 - 30 * x), uint8_t(255 - 50 * y)});
    return p;
}

// As the image buffer's conversion does: rows bottom-up, 24 or 32 bits.
Clipboard::ImageSource sourceOf(const Picture& p, int32_t format)
{
    Clipboard::ImageSource s;
    s.width = p.width;
    s.height = p.height;
    s.format = format;
    s.writeRows = [&p](const void* header, void* rows) {
        const auto* h = static_cast<const uint8_t*>(header);
        const uint16_t bits = static_cast<uint16_t>(h[14] | (h[15] << 8));
        const uint32_t stride = Clipboard::dibStride(p.width, bits);
        for (uint32_t y = 0; y < p.height; ++y) {
            auto* row = static_cast<uint8_t*>(rows) + stride * (p.height - 1 - y);
            for (uint32_t x = 0; x < p.width; ++x)
                std::memcpy(row + x * (bits / 8), &p.bgra[(y * p.width + x) * 4], bits / 8);
        }
    };
    return s;
}

bool haveDisplay()
{
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

uint32_t word(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

}  // namespace

// First in the file: GTK keeps the display it opened once.
TEST(Clipboard, WithoutADisplayOpeningFailsAndSetShowsTheError)
{
    const std::string saved = haveDisplay() ? std::getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    ThreadLog log;
    std::vector<std::string> boxes;
    ErrorDialog::setBoxHandler([&](const std::string& text, const char*) { boxes.push_back(text); });
    std::wstring text = L"unchanged";
    EXPECT_FALSE(Clipboard::getText(text));
    EXPECT_EQ(text, L"unchanged");
    EXPECT_TRUE(boxes.empty());  // getText shows nothing
    EXPECT_FALSE(Clipboard::setText(L"x"));
    ErrorDialog::setBoxHandler(nullptr);
    if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("OpenClipboard() failed.", 0), 0u) << boxes[0];
    EXPECT_NE(boxes[0].find("[Place]\nSystem::Clipboard::Clipboard()"), std::string::npos);
    EXPECT_TRUE(log.contains("ERROR", "Dialog::showException", "show exception dialog.\n" + boxes[0]));
}

TEST(Clipboard, DibHeaderAndPaddedRows)
{
    const Picture p = makePicture(3, 2);
    std::vector<uint8_t> dib;
    ASSERT_TRUE(Clipboard::makeDib(sourceOf(p, 28), dib));  // not 87: 24-bit
    EXPECT_EQ(Clipboard::dibStride(3, 24), 12u);            // 9 bytes padded to 12
    ASSERT_EQ(dib.size(), 40u + 24u);
    EXPECT_EQ(word(dib, 0), 40u);
    EXPECT_EQ(word(dib, 4), 3u);
    EXPECT_EQ(word(dib, 8), 2u);  // positive: bottom-up
    EXPECT_EQ(dib[12] | (dib[13] << 8), 1);
    EXPECT_EQ(dib[14] | (dib[15] << 8), 24);
    EXPECT_EQ(word(dib, 16), 0u);
    EXPECT_EQ(word(dib, 20), 24u);
    for (size_t i = 24; i < 40; i += 4) EXPECT_EQ(word(dib, i), 0u) << i;
    // The last row of the picture comes first.
    EXPECT_EQ(dib[40], p.at(0, 1, 0));
    EXPECT_EQ(dib[40 + 12], p.at(0, 0, 0));

    ASSERT_TRUE(Clipboard::makeDib(sourceOf(p, 87), dib));
    EXPECT_EQ(dib[14], 32);
    EXPECT_EQ(word(dib, 20), 24u);  // 12 bytes a row, no padding
}

TEST(Clipboard, TextRoundTrip)
{
    if (!haveDisplay()) GTEST_SKIP() << "needs a display (xvfb-run)";
    ThreadLog log;
    ASSERT_TRUE(Clipboard::setText(L"字幕テキスト\nline 2"));
    std::wstring text;
    ASSERT_TRUE(Clipboard::getText(text));
    EXPECT_EQ(text, L"字幕テキスト\nline 2");
    ASSERT_TRUE(Clipboard::setText(std::wstring(L"ab\0cd", 5)));  // up to the first NUL
    ASSERT_TRUE(Clipboard::getText(text));
    EXPECT_EQ(text, L"ab");
    EXPECT_EQ(log.snapshot().size(), 0u);
}

TEST(Clipboard, ImageRoundTripAndNoTextAfterIt)
{
    if (!haveDisplay()) GTEST_SKIP() << "needs a display (xvfb-run)";
    ThreadLog log;
    for (const int32_t format : {87, 28}) {
        const Picture p = makePicture(3, 2);
        ASSERT_TRUE(Clipboard::setImage(sourceOf(p, format)));
        GdkPixbuf* back = gtk_clipboard_wait_for_image(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(gdk_pixbuf_get_width(back), 3);
        ASSERT_EQ(gdk_pixbuf_get_height(back), 2);
        const int channels = gdk_pixbuf_get_n_channels(back);
        const bool alpha = format == 87;
        EXPECT_EQ(channels, alpha ? 4 : 3);
        const guchar* px = gdk_pixbuf_get_pixels(back);
        for (uint32_t y = 0; y < 2; ++y) {
            for (uint32_t x = 0; x < 3; ++x) {
                const guchar* q = px + y * gdk_pixbuf_get_rowstride(back) + x * channels;
                EXPECT_EQ(q[0], p.at(x, y, 2)) << format << " " << x << "," << y;
                EXPECT_EQ(q[1], p.at(x, y, 1));
                EXPECT_EQ(q[2], p.at(x, y, 0));
                if (alpha) {
                    EXPECT_EQ(q[3], p.at(x, y, 3));
                }
            }
        }
        g_object_unref(back);
    }
    // The clipboard now holds an image and no text: false, and nothing logged.
    std::wstring text = L"kept";
    EXPECT_FALSE(Clipboard::getText(text));
    EXPECT_EQ(text, L"kept");
    EXPECT_EQ(log.snapshot().size(), 0u);
}
