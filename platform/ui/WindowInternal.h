#pragma once
// What the other parts of the window layer need of a window's GTK widgets.
#include <gtk/gtk.h>

#include "platform/ui/MessageQueue.h"

namespace Platform::Ui {

// The drawing area that takes the window's input; null headless.
GtkWidget* gtkAreaOf(Hwnd hwnd);

}  // namespace Platform::Ui
