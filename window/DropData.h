#pragma once
// What a drag-and-drop carries over the windows: the dragged files and the
// pointer's screen position; a target that takes them sets accepted.
#include <string>
#include <vector>

namespace Window {

struct DropData {
    std::vector<std::wstring> files;
    int screenX = 0, screenY = 0;
    bool accepted = false;
};

}  // namespace Window
