#pragma once
// A window of the test's own X connection, as a plug-in makes one; apart
// from the editor's headers, whose names X11's clash with.
#include <cstdint>

namespace OwnX11Window {

// A plain window of one colour (0xRRGGBB) on the root, or 0 without a display.
uint64_t create(int width, int height, uint32_t colour);
bool exists(uint64_t window);
bool mapped(uint64_t window);
void destroy(uint64_t window);

}  // namespace OwnX11Window
