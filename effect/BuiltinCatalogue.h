#pragma once
// The catalogue of built-in movements and effects as plain data: what each
// registration makes (name, kind, media, target, category) and the items each
// effect's constructor declares, in declaration order. The order of the
// tables is the registration order and so the default order of every menu.
// Item names are the keys of project, alias and default files: exact texts.
#include <cstdint>
#include <span>
#include <string_view>

namespace Effect::Catalogue {

enum class ItemKind : uint8_t {
    Number,         // number item (type 1)
    PlayPosition,   // number item holding a play position (type 10)
    Integer,        // integer (type 0)
    HiddenInteger,  // integer that never gets an editor (type 200)
    Check,          // check (type 2)
    CheckButton,    // check shown as a toggle button (type 3)
    Text,           // multi-line text (type 4)
    File,           // file path (type 6)
    Color,          // colour (type 7)
    Select,         // choice from a shared list (type 8)
    SelectButton,   // choice shown as buttons (type 9)
    Scene,          // scene id (type 11)
    LayerRange,     // number of layers below (type 12)
    FigureSelect,   // figure index or figure file (type 13)
    MaskSelect,     // mask figure, scene or image (type 15)
    FontSelect,     // installed font (type 16)
    Button,         // push button without a value (type 18)
    Yuv,            // YUV colour setting (type 19)
    NumberGroup,    // group of the two or three numbers before it (type 20)
    LayerObject,    // camera target layer, a number (type 1)
};

// Filter of a file item: the input service's lists, or a fixed one.
enum class FileFilter : uint8_t { None, Video, Audio, Image, ObjModel };

// The shared choice lists of the built-in select items.
enum class ChoiceList : uint8_t {
    None,
    BlendMode,         // "合成モード" of the outputs and the gradation
    FlashBlend,        // "合成モード" of "閃光"
    GlowShape,         // "形状" of "グロー"
    ColorShiftType,    // "色ずれの種類"
    LuminanceKeyMode,  // "モード" of "ルミナンスキー"
    GradationShape,    // "形状" of "グラデーション"
    NoiseBlend,        // "合成モード" of "ノイズ"
    NoiseType,         // "ノイズの種類"
    Deinterlace,       // "解除方法"
    DisplacementType,  // "変形方法"
    CameraFacing,      // "オブジェクトの向き"
    TextDecoration,    // "文字装飾"
    TextAlignment,     // "文字揃え"
    SceneChangeType,   // "種類" of "シーンチェンジ" (built-ins; transitions follow)
    FigureList,        // the figure list (built-in figures, then figure files)
    TransitionList,    // the transition list (built-in wipes, then mask images)
};

struct Choice {
    int32_t value;
    const wchar_t* text;
};

// Options of a shared list as the catalogue knows them. The figure and
// transition lists begin with these built-in entries; the resource service
// appends its files behind them.
std::span<const Choice> choices(ChoiceList list);

struct ItemSpec {
    ItemKind kind = ItemKind::Number;
    const wchar_t* name = L"";
    double value = 0;  // default (number, integer, check 0/1, select value, figure index)
    double minimum = 0;
    double maximum = 0;
    double step = 1;
    bool notify = false;  // a change in the settings panel notifies the effect
    ChoiceList list = ChoiceList::None;
    FileFilter filter = FileFilter::None;
    uint32_t color = 0;                 // 0xRRGGBB
    bool colorUnset = false;            // the colour starts unset
    bool colorMayUnset = false;         // the colour may be unset (type 14 behaviour)
    int groupSize = 0;                  // number group: how many numbers before it
    bool playRange = false;             // starts with the movement "再生範囲" and offers it
    const wchar_t* zeroText = nullptr;  // text shown for the value 0 (a file item: for no file)
    float rowStart = 0, rowEnd = 0;     // button row placement
    bool shown = true;

    constexpr ItemSpec notifying() const
    {
        ItemSpec s = *this;
        s.notify = true;
        return s;
    }
    constexpr ItemSpec showingZeroAs(const wchar_t* text) const
    {
        ItemSpec s = *this;
        s.zeroText = text;
        return s;
    }
    constexpr ItemSpec inRow(float start, float end) const
    {
        ItemSpec s = *this;
        s.rowStart = start;
        s.rowEnd = end;
        return s;
    }
};

struct EffectSpec {
    int order;                // the order number its registration takes
    const char* className;    // qualified class name, for failure texts
    const wchar_t* name;      // registry key and display name
    uint8_t kind;             // 1 source, 2 output, 3 filter, 4 control
    uint8_t media;            // 1 video, 2 audio, 3 both, 4 camera filter
    uint8_t target;           // the menus' target byte
    const wchar_t* category;  // menu label default
    std::span<const ItemSpec> items;
    const wchar_t* defaultSource = nullptr;  // the source an output object starts with
};

struct MovementSpec {
    int order;
    const char* className;
    const wchar_t* name;
};

// The 9 built-in movements (orders 0 to 8) and the 81 built-in effects
// (orders 9 to 89), each in registration order.
std::span<const MovementSpec> movements();
std::span<const EffectSpec> effects();

// The row of a built-in effect by name, or null.
const EffectSpec* findEffect(std::wstring_view name);
// The row of a built-in class by its qualified name ("Effect::BokashiFilter").
const EffectSpec& effectOfClass(std::string_view className);

}  // namespace Effect::Catalogue
