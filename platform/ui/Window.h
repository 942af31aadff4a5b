#pragma once
// Top-level windows in the shape of Win32's, on GTK 3 (X11) or on a headless
// backend for tests and runs without a screen. A window shows one persistent
// opaque image its owner draws into: the owner marks what it drew with
// presentRect, and the screen copies only that. WM_PAINT comes only when the
// window needs a new image (first shown, resized). Input arrives as posted
// messages with the Windows numbers, virtual keys and lParam packing.
#include <cstdint>
#include <string>

#include "platform/ui/MessageQueue.h"

namespace Platform::Ui {

enum : uint32_t {
    WmCreate = 0x0001,
    WmDestroy = 0x0002,
    WmMove = 0x0003,
    WmSize = 0x0005,
    WmActivate = 0x0006,
    WmSetFocus = 0x0007,
    WmKillFocus = 0x0008,
    WmPaint = 0x000F,
    WmClose = 0x0010,
    WmShowWindow = 0x0018,
    WmGetMinMaxInfo = 0x0024,
    WmWindowPosChanged = 0x0047,
    WmContextMenu = 0x007B,
    WmNcMouseMove = 0x00A0,
    WmNcLButtonDown = 0x00A1,
    WmKeyDown = 0x0100,
    WmKeyUp = 0x0101,
    WmChar = 0x0102,
    WmSysKeyDown = 0x0104,
    WmSysKeyUp = 0x0105,
    WmSysChar = 0x0106,
    WmImeStartComposition = 0x010D,
    WmImeEndComposition = 0x010E,
    WmImeComposition = 0x010F,
    WmCommand = 0x0111,
    WmSysCommand = 0x0112,
    WmInitMenuPopup = 0x0117,
    WmMouseMove = 0x0200,
    WmLButtonDown = 0x0201,
    WmLButtonUp = 0x0202,
    WmRButtonDown = 0x0204,
    WmRButtonUp = 0x0205,
    WmMButtonDown = 0x0207,
    WmMButtonUp = 0x0208,
    WmMouseWheel = 0x020A,
    WmMouseHWheel = 0x020E,
    WmCaptureChanged = 0x0215,
    WmMouseHover = 0x02A1,
    WmMouseLeave = 0x02A3,
};

// Mouse message wParam flags.
enum : uint32_t { MkLButton = 1, MkRButton = 2, MkShift = 4, MkControl = 8, MkMButton = 0x10 };

// Virtual keys (the others are their ASCII letters and digits).
enum : uint32_t {
    VkLButton = 0x01,
    VkRButton = 0x02,
    VkMButton = 0x04,
    VkBack = 0x08,
    VkTab = 0x09,
    VkReturn = 0x0D,
    VkShift = 0x10,
    VkControl = 0x11,
    VkMenu = 0x12,
    VkPause = 0x13,
    VkCapital = 0x14,
    VkEscape = 0x1B,
    VkSpace = 0x20,
    VkPrior = 0x21,
    VkNext = 0x22,
    VkEnd = 0x23,
    VkHome = 0x24,
    VkLeft = 0x25,
    VkUp = 0x26,
    VkRight = 0x27,
    VkDown = 0x28,
    VkInsert = 0x2D,
    VkDelete = 0x2E,
    VkLWin = 0x5B,
    VkRWin = 0x5C,
    VkApps = 0x5D,
    VkNumpad0 = 0x60,
    VkMultiply = 0x6A,
    VkAdd = 0x6B,
    VkSeparator = 0x6C,
    VkSubtract = 0x6D,
    VkDecimal = 0x6E,
    VkDivide = 0x6F,
    VkF1 = 0x70,
    VkNumLock = 0x90,
    VkScroll = 0x91,
    VkOem1 = 0xBA,
    VkOemPlus = 0xBB,
    VkOemComma = 0xBC,
    VkOemMinus = 0xBD,
    VkOemPeriod = 0xBE,
    VkOem2 = 0xBF,
    VkOem3 = 0xC0,
    VkOem4 = 0xDB,
    VkOem5 = 0xDC,
    VkOem6 = 0xDD,
    VkOem7 = 0xDE,
    VkOem102 = 0xE2,
    VkPacket = 0xE7,
};

// ShowWindow commands.
enum : int { SwHide = 0, SwShowNormal = 1, SwShowMinimized = 2, SwMaximize = 3, SwShow = 5, SwRestore = 9 };

// TrackMouseEvent flags; hover comes after 400 ms within 4 pixels.
enum : uint32_t { TmeHover = 1, TmeLeave = 2, TmeCancel = 0x80000000u };

constexpr uint32_t wheelDelta = 120;

constexpr LParam makeLParam(int lo, int hi)
{
    return static_cast<LParam>(static_cast<uint32_t>((static_cast<uint32_t>(hi) & 0xFFFF) << 16) |
                               (static_cast<uint32_t>(lo) & 0xFFFF));
}
constexpr int pointX(LParam lParam)
{
    return static_cast<int16_t>(static_cast<uint32_t>(lParam) & 0xFFFF);
}
constexpr int pointY(LParam lParam)
{
    return static_cast<int16_t>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF);
}

struct WindowRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The restored frame (outer position, and the window's size with its menu
// bar: what createWindow takes) and the state.
struct WindowPlacement {
    WindowRect restored;
    bool maximized = false;
    bool minimized = false;
};

struct WindowImage {
    const uint8_t* data = nullptr;  // B, G, R, x per pixel
    uint32_t pitch = 0;
    int width = 0, height = 0;
};

// A top-level window at an outer position with a size (a menu bar set later
// takes its height from the area); hidden until shown. WM_CREATE reaches the
// procedure before this returns, then WM_GETMINMAXINFO, whose minimum
// tracking size the window manager keeps. UI thread.
Hwnd createWindow(const std::wstring& title, const WindowRect& rect, WindowProc proc);
struct WindowStyle {
    Hwnd owner = 0;         // kept above its owner, not in the task bar
    bool decorated = true;  // false: no caption or frame of the window manager
    // A press within 4 pixels of the edge comes as WM_NCLBUTTONDOWN with
    // the edge's hit code (10 left ... 17 bottom right), which the default
    // procedure turns into our own size loop.
    bool resizeBorder = false;
    // A popup over everything, placed where asked, taking no focus of its
    // own: its input comes through grabInput.
    bool popup = false;
};
Hwnd createWindow(const std::wstring& title, const WindowRect& rect, WindowProc proc, const WindowStyle& style);
// The frame's screen position and size, the menu bar's included.
WindowRect getWindowRect(Hwnd hwnd);
// Moves and sizes a window that is not maximised.
bool moveWindow(Hwnd hwnd, const WindowRect& rect);
// The primary button as held now (not as of the last message).
bool isPrimaryButtonHeld();
// createWindow's windows are also destroyed by destroyWindow (MessageQueue.h):
// WM_DESTROY first, then the screen window goes.
bool isTopLevelWindow(Hwnd hwnd);

// SW_* command; false when the window was hidden before.
bool showWindow(Hwnd hwnd, int command);
bool isWindowVisible(Hwnd hwnd);
WindowPlacement getWindowPlacement(Hwnd hwnd);
// The client size.
WindowRect getClientRect(Hwnd hwnd);
void setWindowTitle(Hwnd hwnd, const std::wstring& title);
// The caption as the toolkit's window holds it (the stored one headless).
std::wstring getWindowTitle(Hwnd hwnd);
// The window's icon from a PNG; false when it cannot be read.
bool setWindowIcon(Hwnd hwnd, const uint8_t* png, size_t size);
// The toolkit's own parts (menu bar, menus, boxes, dialogs) in the dark or
// the light variant of its theme.
void setDarkTheme(bool dark);

// The image the screen copies from; the owner keeps it alive and sets it
// again after it replaced it (on WM_SIZE).
void setWindowImage(Hwnd hwnd, const WindowImage& image);
// Marks a drawn rectangle for the screen to copy.
void presentRect(Hwnd hwnd, const WindowRect& rect);
// Rectangles marked since the last call (headless tests read them).
uint32_t takePresentCount(Hwnd hwnd);

// What unhandled messages do: WM_CLOSE destroys the window; WM_RBUTTONUP
// sends WM_CONTEXTMENU with the screen point; WM_SYSCOMMAND and
// WM_NCLBUTTONDOWN on an edge run the system commands (Frame.h); the rest
// give 0.
LResult defWindowProc(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam);

// A disabled window takes no input.
bool enableWindow(Hwnd hwnd, bool enable);
bool isWindowEnabled(Hwnd hwnd);

Hwnd setFocus(Hwnd hwnd);
Hwnd getFocus();

// The pointer stays with the window until released; WM_CAPTURECHANGED is
// sent on release and when the grab breaks.
Hwnd setCapture(Hwnd hwnd);
bool releaseCapture();
Hwnd getCapture();
// The capture with the keyboard too: every pointer and key event of the
// program goes to the window (clicks elsewhere with points outside it)
// until releaseCapture.
Hwnd grabInput(Hwnd hwnd);

bool trackMouseEvent(Hwnd hwnd, uint32_t flags);

struct ScreenPoint {
    int x = 0, y = 0;
};
ScreenPoint clientToScreen(Hwnd hwnd, ScreenPoint p);
ScreenPoint screenToClient(Hwnd hwnd, ScreenPoint p);
ScreenPoint getCursorPos();
bool setCursorPos(int x, int y);
// The screen's pixel as R, G, B; false without a screen.
bool getScreenPixel(int x, int y, uint8_t rgb[3]);

// Cursors: a CSS cursor name ("default", "ew-resize", "text", ...; "none"
// hides the pointer) or a PNG with its hot spot. 0 when it cannot be made.
using Cursor = uintptr_t;
Cursor loadNamedCursor(const char* name);
Cursor loadPngCursor(const uint8_t* png, size_t size, int hotX, int hotY);
void setWindowCursor(Hwnd hwnd, Cursor cursor);

// Posts WM_CHAR (WM_SYSCHAR with Alt) for a key-down message that makes a
// character, control codes as Windows makes them (Ctrl+A 1, Ctrl+Backspace 127).
bool translateMessage(const Msg& msg);
// Of the last retrieved message: bit 0x8000 held, bit 1 toggled.
int16_t getKeyState(uint32_t virtualKey);

uint32_t doubleClickTime();

// The input method, in the shape of IMM32's: every window has its default
// context, attached until detached. While attached, keys that compose go to
// the input method, which sends WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION
// (lParam: GcsCompStr while composing, GcsResultStr with the result) and
// WM_IME_ENDCOMPOSITION; keys it takes produce no WM_KEYDOWN. A key the input
// method passes on unchanged stays an ordinary key with its WM_CHAR, and text
// it commits outside a composition comes as WM_CHAR only. The composition
// font cannot be imposed on the input method: it keeps its own.
enum : uint32_t { GcsCompStr = 0x0008, GcsResultStr = 0x0800 };
// ImmAssociateContextEx(IACE_DEFAULT) when true, ImmAssociateContext(null)
// when false.
bool immAssociateContext(Hwnd hwnd, bool attach);
bool immContextAttached(Hwnd hwnd);
// ImmGetCompositionStringW: the last result (GcsResultStr) or the text being
// composed (GcsCompStr).
std::wstring immGetCompositionString(Hwnd hwnd, uint32_t which);
// ImmSetCompositionWindow with CFS_RECT | CFS_POINT in client pixels: where
// the input method shows the text being composed.
bool immSetCompositionWindow(Hwnd hwnd, int x, int y, const WindowRect& area);

// The headless backend's input, translated as GTK's is. Coordinates are
// client pixels; keyvals are GDK's; modifiers a bit set of ModifierKey.
namespace Headless {
void pointerMove(Hwnd hwnd, int x, int y);
void button(Hwnd hwnd, int button, bool press, int x, int y);
void scroll(Hwnd hwnd, int x, int y, double deltaY);
void key(Hwnd hwnd, uint32_t keyval, bool press, uint32_t modifiers);
void leave(Hwnd hwnd);
void requestClose(Hwnd hwnd);
// An input method composing the text and committing it, as GTK's does.
void imeCompose(Hwnd hwnd, const std::wstring& composing);
void imeCommit(Hwnd hwnd, const std::wstring& result);
WindowRect imeCompositionWindow(Hwnd hwnd);
void resize(Hwnd hwnd, int width, int height);
Cursor appliedCursor(Hwnd hwnd);
// The name of the cursor the window shows: a resize border's edge cursor
// over the border of a window without frame, else the applied one's.
const char* shownCursorName(Hwnd hwnd);
}  // namespace Headless

}  // namespace Platform::Ui
