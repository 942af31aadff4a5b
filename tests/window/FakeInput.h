#pragma once
// Pointer input through XTest, kept apart from the editor's headers (X11's
// names clash with them).
namespace FakeInput {

void motion(int screenX, int screenY);
void button(int button, bool press);
// A key by its X keysym, pressed or released.
void key(unsigned long keysym, bool press);

}  // namespace FakeInput
