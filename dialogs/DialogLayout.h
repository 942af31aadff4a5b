#pragma once
// Where a template dialog puts its rows, computed from measured sizes only:
// two columns (labels, controls), a row of buttons when one is needed, the
// window at its owner's centre or at a point pulled back inside the owner.
#include <cstddef>
#include <vector>

#include "platform/ui/Window.h"

namespace Dialog {

struct LayoutRow {
    int width = 0;        // the control's wish, 0 for none
    int height = 0;       // 0: one line
    int labelWidth = -1;  // the label's text width, -1 without a label
};

struct LayoutInput {
    int lineHeight = 0;  // h
    int rowMinimum = 0;  // what one-line controls need at least (0: h)
    int minimumWidth = 0;
    int buttonMode = 0;
    bool enableEnterSubmit = false;
    size_t commandCount = 0;
    int noteWidth = -1;  // -1 without a note
    std::vector<LayoutRow> rows;
    Platform::Ui::WindowRect owner;    // the owner's frame on the screen
    Platform::Ui::ScreenPoint anchor;  // popup point or cursor
};

struct LayoutResult {
    int width = 0, height = 0;
    bool showOkButton = false;
    bool noEnterSubmit = false;
    bool centred = false;
    int labelColumn = 0;
    int x = 0, y = 0;  // the window's screen position
    std::vector<int> rowHeights;
    std::vector<Platform::Ui::WindowRect> labels;  // empty where there is none
    std::vector<Platform::Ui::WindowRect> controls;
    Platform::Ui::WindowRect note;
    Platform::Ui::WindowRect okButton;
};

LayoutResult layoutDialog(const LayoutInput& input);

// The line height of a font: the height of "!#@/" plus 4 (0 for none).
int lineHeightOf(int measuredHeight);

}  // namespace Dialog
