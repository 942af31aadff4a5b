#pragma once
// What the other parts of the window layer need of a window's GTK widgets.
#include <gtk/gtk.h>

#include "platform/ui/MessageQueue.h"

namespace Platform::Ui {

// The drawing area that takes the window's input; null headless.
GtkWidget* gtkAreaOf(Hwnd hwnd);
// The layer of child views over the area, when it has been made.
GtkWidget* gtkLayerOf(Hwnd hwnd);
// Drops over the layer of child views go where drops over the area go:
// GTK looks for a drop target from the widget under the pointer upwards,
// and the area is no parent of the layer.
void shareDropTarget(Hwnd hwnd, GtkWidget* layer);

}  // namespace Platform::Ui
