#pragma once
// The desktop clipboard through GTK, on the UI thread: UTF-8 text and
// device-independent bitmaps (offered to other programs as images).
#include <cstddef>
#include <cstdint>
#include <string>

namespace Platform::Ui::Clipboard {

// Connects to the display once. False with error 1400 when there is none.
bool open();
// Whether the clipboard holds text now.
bool hasText();
// False when it holds no text (or the owner gave none).
bool getText(std::string& utf8);
bool setText(const std::string& utf8);
// A DIB: the 40-byte header, then bottom-up rows of 24 or 32 bits padded to
// 4 bytes. False with error 87 for any other layout.
bool setDib(const uint8_t* dib, size_t size);

}  // namespace Platform::Ui::Clipboard
