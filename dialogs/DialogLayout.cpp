#include "dialogs/DialogLayout.h"

#include <algorithm>

namespace Dialog {

int lineHeightOf(int measuredHeight)
{
    return measuredHeight > 0 ? measuredHeight + 4 : 0;
}

LayoutResult layoutDialog(const LayoutInput& in)
{
    LayoutResult r;
    const int h = in.lineHeight;
    const int oneLine = std::max(h, in.rowMinimum);
    r.showOkButton = in.rows.size() > 1;
    int controlWidth = 300;
    int running = 18;
    int labelWidth = 0;
    bool anyLabel = false;
    r.rowHeights.reserve(in.rows.size());
    for (const LayoutRow& row : in.rows) {
        controlWidth = std::max(controlWidth, row.width);
        int rowHeight = row.height;
        if (rowHeight != 0)
            r.showOkButton = true;
        else
            rowHeight = oneLine;
        r.rowHeights.push_back(rowHeight);
        running += rowHeight + 6;
        if (row.labelWidth >= 0) {
            anyLabel = true;
            labelWidth = std::max(labelWidth, row.labelWidth);
        }
    }
    r.labelColumn = anyLabel ? labelWidth + 8 : 0;
    const int needed = controlWidth + 24 + r.labelColumn;
    if (in.buttonMode != 0) r.showOkButton = in.buttonMode == 1;
    const int buttonHeight = std::max(h, in.rowMinimum);
    if (r.showOkButton || in.commandCount > 0 || in.noteWidth >= 0) running += 12 + buttonHeight;
    if (r.showOkButton || in.buttonMode == 3) {
        r.centred = true;
        r.noEnterSubmit = in.buttonMode == 3 || !in.enableEnterSubmit;
    }
    r.width = std::max(in.minimumWidth, needed);
    r.height = running;

    if (r.centred) {
        r.x = in.owner.x + (in.owner.width - r.width) / 2;
        r.y = in.owner.y + (in.owner.height - r.height) / 2;
    } else {
        r.x = std::min(in.anchor.x, in.owner.x + in.owner.width - r.width);
        r.y = std::min(in.anchor.y, in.owner.y + in.owner.height - r.height);
    }

    int y = 12;
    r.labels.reserve(in.rows.size());
    r.controls.reserve(in.rows.size());
    for (size_t i = 0; i < in.rows.size(); ++i) {
        const int rowHeight = r.rowHeights[i];
        // A label stays one line high at the top of a tall row.
        r.labels.push_back(in.rows[i].labelWidth >= 0 ? Platform::Ui::WindowRect{12, y, r.labelColumn, h}
                                                      : Platform::Ui::WindowRect{});
        r.controls.push_back({r.labelColumn + 12, y, std::max(0, r.width - r.labelColumn - 24), rowHeight});
        y += rowHeight + 6;
    }
    const int row = y + 6;
    if (in.noteWidth >= 0) r.note = {12, row, in.noteWidth, h};
    if (r.showOkButton) r.okButton = {std::max(12, r.width - 4 * h - 12), row, 4 * h, buttonHeight};
    return r;
}

}  // namespace Dialog
