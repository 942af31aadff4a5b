#include "core/Clipboard.h"

#include <cstring>
#include <limits>
#include <new>

#include "core/ErrorDialog.h"
#include "core/Failure.h"
#include "core/StringConvert.h"
#include "platform/os/Error.h"
#include "platform/ui/Clipboard.h"

namespace System::Clipboard {

namespace {

constexpr const char* openPlace = "System::Clipboard::Clipboard";

void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

bool failShown(const char* call, const char* place)
{
    ErrorDialog::showException(makeLastErrorException(call, place).what());
    return false;
}

}  // namespace

uint32_t dibStride(uint32_t width, uint32_t bitsPerPixel)
{
    return (width * (bitsPerPixel / 8) + 3) / 4 * 4;
}

bool makeDib(const ImageSource& image, std::vector<uint8_t>& dib)
{
    const uint32_t bits = image.format == 87 ? 32 : 24;
    const uint64_t stride = (static_cast<uint64_t>(image.width) * (bits / 8) + 3) / 4 * 4;
    const uint64_t size = stride * image.height;
    if (image.width > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
        image.height > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
        size > std::numeric_limits<uint32_t>::max() - 40) {
        Platform::Os::setLastError(Platform::Os::ErrorNotEnoughMemory);
        return false;
    }
    try {
        dib.assign(40 + size, 0);
    } catch (const std::bad_alloc&) {
        Platform::Os::setLastError(Platform::Os::ErrorNotEnoughMemory);
        return false;
    }
    uint8_t* h = dib.data();
    put32(h, 40);
    put32(h + 4, image.width);
    put32(h + 8, image.height);
    put16(h + 12, 1);
    put16(h + 14, static_cast<uint16_t>(bits));
    put32(h + 16, 0);
    put32(h + 20, static_cast<uint32_t>(size));
    if (image.writeRows) image.writeRows(h, h + 40);
    return true;
}

bool getText(std::wstring& text)
{
    if (!Platform::Ui::Clipboard::open()) {
        (void)makeLastErrorException("OpenClipboard", openPlace);
        return false;
    }
    if (!Platform::Ui::Clipboard::hasText()) return false;
    std::string utf8;
    if (!Platform::Ui::Clipboard::getText(utf8)) {
        (void)makeLastErrorException("GetClipboardData", "System::Clipboard::getText");
        return false;
    }
    // Up to the first NUL, as the Windows text ends there.
    const size_t nul = utf8.find('\0');
    if (nul != std::string::npos) utf8.resize(nul);
    text = String::utf8ToWide(utf8);
    return true;
}

bool setText(const std::wstring& text)
{
    if (!Platform::Ui::Clipboard::open()) return failShown("OpenClipboard", openPlace);
    std::wstring cut = text;
    const size_t nul = cut.find(L'\0');
    if (nul != std::wstring::npos) cut.resize(nul);
    if (!Platform::Ui::Clipboard::setText(String::wideToUtf8(cut)))
        return failShown("SetClipboardData", "System::Clipboard::setText");
    return true;
}

bool setImage(const ImageSource& image)
{
    if (!Platform::Ui::Clipboard::open()) return failShown("OpenClipboard", openPlace);
    std::vector<uint8_t> dib;
    if (!makeDib(image, dib)) return failShown("GlobalAlloc", "System::Clipboard::setImage");
    if (!Platform::Ui::Clipboard::setDib(dib.data(), dib.size()))
        return failShown("SetClipboardData", "System::Clipboard::setImage");
    return true;
}

}  // namespace System::Clipboard
