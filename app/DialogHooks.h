#pragma once
// What the lower folders ask of the dialogs, installed once the services
// they belong to exist: the error boxes, the save dialogs with the output
// writers' strips, the scene, text, number and alias dialogs, the image
// writers' settings, the trust question, the frame length and the log
// window's settings.
namespace Edit {
class EditService;
}

namespace App {

// The error boxes of core code; until then plain message boxes.
void installErrorBoxes();
// Unless a question is installed already.
void installTrustQuestion();
void installOutputDialogs();
void installEditDialogs(Edit::EditService& edit);
// Every hook above back to its default.
void withdrawDialogHooks();

}  // namespace App
