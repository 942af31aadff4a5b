#pragma once
// A small window over all others that never takes the focus or any input:
// the tooltip. Its text breaks into lines only at line feeds. Headless it
// keeps its state and measures a character as 7 x 16 pixels. UI thread only.
#include <cstdint>
#include <string>

#include "platform/ui/Window.h"

namespace Platform::Ui {

using TipWindow = uintptr_t;

TipWindow createTipWindow();
void destroyTipWindow(TipWindow tip);
void setTipText(TipWindow tip, const std::wstring& text);
// The top-left corner in screen pixels.
void placeTip(TipWindow tip, int x, int y);
void showTip(TipWindow tip, bool show);
bool tipVisible(TipWindow tip);
std::wstring tipText(TipWindow tip);
// Where it is and how large, in screen pixels.
WindowRect tipRect(TipWindow tip);
// The right edge of the screen (all monitors).
int screenRight();
int screenBottom();

}  // namespace Platform::Ui
