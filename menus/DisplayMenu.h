#pragma once
// "表示": one item per panel to show or hide it, the media explorers, the
// preview and timeline zooms, seven display switches and playback.
#include <cstdint>
#include <vector>

#include "menus/MenuBase.h"

namespace Menu {

class DisplayMenu : public MenuBase {
public:
    using MenuBase::MenuBase;
    void createMenu() override;

    // The levels of a "PreviewZoom" text; a piece that is not a number is
    // left out with a WARN line, negative ones without.
    static std::vector<int32_t> previewZoomLevels(const std::wstring& text);
    // z x 1.1 or x 0.9 in single precision, halves away from zero, 10 .. 4000.
    static int32_t zoomStep(int32_t zoom, bool in);
    static void zoomPreview(bool in);
    static void setPreviewZoom(int32_t zoom);
    static void zoomTimeline(int32_t direction);
    // Play, or stop: back to where playback began, or where it reached.
    static void togglePlayback(bool returnToStart, bool waitForBuffer);
};

}  // namespace Menu
