#include "core/GlobalTables.h"

#include "core/SettingService.h"

namespace Global {

std::wstring defaultFontFamily;
int32_t windowSeparatorSize = 0;
int32_t footerHeight = 0;
int32_t scrollBarSize = 0;
int32_t settingItemHeight = 0;
int32_t settingItemHeight2 = 0;
int32_t explorerHeaderHeight = 0;
int32_t titleHeaderHeight = 0;
int32_t listItemHeight = 0;

std::vector<std::function<void(Setting::SettingService&)>> styleReloadCallbacks()
{
    using S = Setting::SettingService;
    return {
        [](S& s) { defaultFontFamily = s.font.getValue("DefaultFamily").toString(L"Yu Gothic UI"); },
        [](S& s) { windowSeparatorSize = s.layout.getValue("WindowSeparatorSize").toInt(5); },
        [](S& s) { footerHeight = s.layout.getValue("FooterHeight").toInt(24); },
        [](S& s) { scrollBarSize = s.layout.getValue("ScrollBarSize").toInt(20); },
        [](S& s) { settingItemHeight = s.layout.getValue("SettingItemHeight").toInt(); },
        [](S& s) { settingItemHeight2 = s.layout.getValue("SettingItemHeight").toInt() + 2; },
        [](S& s) { explorerHeaderHeight = s.layout.getValue("ExplorerHeaderHeight").toInt(); },
        [](S& s) { titleHeaderHeight = s.layout.getValue("TitleHeaderHeight").toInt(22); },
        [](S& s) { listItemHeight = s.layout.getValue("ListItemHeight").toInt(); },
    };
}

const ChoiceList textDecorationList{
    {0, L"標準文字"},       {1, L"影付き文字"},     {2, L"影付き文字(薄)"}, {3, L"縁取り文字"},
    {4, L"縁取り文字(細)"}, {5, L"縁取り文字(太)"}, {6, L"縁取り文字(角)"},
};
const ChoiceList textAlignmentList{
    {0, L"左寄せ[上]"},     {1, L"中央揃え[上]"},   {2, L"右寄せ[上]"},     {3, L"左寄せ[中]"},
    {4, L"中央揃え[中]"},   {5, L"右寄せ[中]"},     {6, L"左寄せ[下]"},     {7, L"中央揃え[下]"},
    {8, L"右寄せ[下]"},     {9, L"縦書 上寄[右]"},  {10, L"縦書 中央[右]"}, {11, L"縦書 下寄[右]"},
    {12, L"縦書 上寄[中]"}, {13, L"縦書 中央[中]"}, {14, L"縦書 下寄[中]"}, {15, L"縦書 上寄[左]"},
    {16, L"縦書 中央[左]"}, {17, L"縦書 下寄[左]"},
};
const ChoiceList blendModeList{
    {0, L"通常"},         {1, L"加算"},     {2, L"減算"},     {3, L"乗算"}, {4, L"スクリーン"},
    {5, L"オーバーレイ"}, {6, L"比較(明)"}, {7, L"比較(暗)"}, {8, L"輝度"}, {9, L"色差"},
    {10, L"陰影"},        {11, L"明暗"},    {12, L"差分"},
};
const ChoiceList flashCompositionList{{0, L"前方に合成"}, {1, L"後方に合成"}, {2, L"光成分のみ"}};
const ChoiceList glowShapeList{
    {0, L"通常"},         {1, L"クロス(4本)"},  {2, L"クロス(6本)"}, {3, L"クロス(8本)"},
    {4, L"クロス(10本)"}, {5, L"クロス(12本)"}, {6, L"ライン"},
};
const ChoiceList luminanceKeyModeList{
    {0, L"暗い部分を透過"},           {1, L"明るい部分を透過"}, {2, L"明暗部分を透過"},
    {3, L"明暗部分を透過(補間無し)"}, {4, L"基準部分を透過"},   {5, L"基準部分を透過(補間無し)"},
};
const ChoiceList displacementKindList{{0, L"移動変形"}, {1, L"拡大変形"}, {2, L"回転変形"}};
const ChoiceList noiseCombinationList{{0, L"アルファ値と乗算"}, {1, L"明るさと乗算"}};
const ChoiceList noiseTypeList{
    {0, L"Type1"}, {1, L"Type2"}, {2, L"Type3"}, {3, L"Type4"}, {4, L"Type5"}, {5, L"Type6"},
};
const ChoiceList colorShiftPairList{
    {0, L"赤緑A"}, {1, L"赤青A"}, {2, L"緑青A"}, {3, L"赤緑B"}, {4, L"赤青B"}, {5, L"緑青B"},
};
const ChoiceList gradationShapeList{{0, L"線形"}, {1, L"円形"}, {2, L"矩形"}, {3, L"凸形"}};
const ChoiceList deinterlaceFieldList{{0, L"奇数"}, {1, L"偶数"}, {2, L"二重化"}};
const ChoiceList cameraFacingList{{0, L"標準"}, {3, L"カメラの方を向く"}};
const ChoiceList emptyChoiceList{};

const std::vector<PresetColor> presetColors{
    {L"white", 1, 1, 1, 1}, {L"red", 1, 0, 0, 1},  {L"yellow", 1, 1, 0, 1},  {L"green", 0, 1, 0, 1},
    {L"aqua", 0, 1, 1, 1},  {L"blue", 0, 0, 1, 1}, {L"magenta", 1, 0, 1, 1}, {L"black", 0, 0, 0, 1},
};

const std::vector<TransitionName> transitions{
    {L"クロスフェード", 0}, {L"暗転", 0},       {L"ホワイトアウト", 0}, {L"スライス", 37}, {L"ランダムライン", 36},
    {L"スライド", 3},       {L"押し出し", 33},  {L"スワップ", 33},      {L"縮小回転", 1},  {L"回転", 33},
    {L"キューブ回転", 33},  {L"放射ブラー", 0}, {L"ぼかし", 0},
};

const std::map<int32_t, std::wstring>& keyNames()
{
    static const std::map<int32_t, std::wstring> table = [] {
        std::map<int32_t, std::wstring> t;
        for (int c = 'A'; c <= 'Z'; ++c) t[c] = std::wstring(1, static_cast<wchar_t>(c));
        for (int c = '0'; c <= '9'; ++c) t[c] = std::wstring(1, static_cast<wchar_t>(c));
        for (int i = 1; i <= 12; ++i) t[111 + i] = L"F" + std::to_wstring(i);
        t[8] = L"BackSpace";
        t[9] = L"Tab";
        t[13] = L"Enter";
        t[32] = L"Space";
        t[45] = L"Insert";
        t[46] = L"Delete";
        t[36] = L"Home";
        t[35] = L"End";
        t[33] = L"PageUp";
        t[34] = L"PageDown";
        t[38] = L"↑";
        t[40] = L"↓";
        t[37] = L"←";
        t[39] = L"→";
        for (int i = 0; i <= 9; ++i) t[96 + i] = std::to_wstring(i) + L" (NumPad)";
        t[111] = L"/ (NumPad)";
        t[106] = L"* (NumPad)";
        t[109] = L"- (NumPad)";
        t[107] = L"+ (NumPad)";
        t[110] = L". (NumPad)";
        return t;
    }();
    return table;
}

const std::vector<const char*> scriptLoadTypes{"movie",       "image",      "text",  "figure", "plane",
                                               "framebuffer", "tempbuffer", "layer", "before"};
const std::vector<ScriptBlend> scriptBlendModes{
    {"none", 0},  {"add", 1},        {"sub", 2},         {"mul", 3},        {"screen", 4},     {"overlay", 5},
    {"light", 6}, {"dark", 7},       {"brightness", 8},  {"chroma", 9},     {"shadow", 10},    {"light_dark", 11},
    {"diff", 12}, {"alpha_add", 20}, {"alpha_add2", 21}, {"alpha_max", 22}, {"alpha_sub", 23},
};

namespace {

std::wstring filterList(std::initializer_list<const wchar_t*> parts)
{
    std::wstring list;
    for (const wchar_t* p : parts) {
        list += p;
        list += L'\0';
    }
    return list;
}

}  // namespace

const std::wstring projectFileFilter = filterList({L"ProjectFile (*.tvp2)", L"*.tvp2", L"AllFile (*.*)", L"*.*"});
const std::wstring svgFileFilter = filterList({L"SvgFile (*.svg)", L"*.svg", L"AllFile (*.*)", L"*.*"});
const std::wstring objFileFilter = filterList({L"ObjFile (*.obj)", L"*.obj"});
const std::wstring pngFileFilter = filterList({L"PngFile (*.png)", L"*.png", L"AllFile (*.*)", L"*.*"});
const std::wstring allFileFilter = filterList({L"AllFile (*.*)", L"*.*"});

const std::wregex& placeholderPattern()
{
    static const std::wregex re(L"\\{(.+?)\\}");
    return re;
}

const std::wregex& embeddedScriptPattern()
{
    // "[^\x00]" spelled with the escape itself, as the pattern gives it.
    static const std::wregex re(L"<\\?([^\\x00]*?)\\?>");
    return re;
}

const std::wregex& numberedFilePattern()
{
    static const std::wregex re(L"^(.+?)([0-9]+)(\\.[^.]+)$");
    return re;
}

const std::wregex& dialogFieldCharPattern()
{
    static const std::wregex re(L"[0-9a-zA-Z,_-]");
    return re;
}

const ClientLayout& defaultLayout(Panel panel)
{
    static const ClientLayout layouts[] = {
        {0.0f, 0.0f, 0.2f, 0.7f, 0, true},  {0.0f, 0.0f, 0.2f, 0.7f, 0, false}, {0.0f, 0.7f, 0.2f, 1.0f, 0, true},
        {0.8f, 0.0f, 1.0f, 0.3f, 1, true},  {0.8f, 0.3f, 1.0f, 0.7f, 1, true},  {0.8f, 0.7f, 1.0f, 1.0f, 1, false},
        {0.2f, 0.0f, 0.8f, 0.7f, 2, true},  {0.2f, 0.7f, 0.5f, 1.0f, 3, true},  {0.5f, 0.7f, 0.8f, 1.0f, 3, false},
        {0.5f, 0.7f, 0.8f, 1.0f, 3, false}, {0.0f, 0.7f, 1.0f, 1.0f, 4, false}, {0.0f, 0.7f, 1.0f, 1.0f, 4, false},
    };
    return layouts[static_cast<int>(panel)];
}

const std::vector<int32_t> frameZoomSteps{20,   30,    40,    50,    75,    100,   150,   200,   300,
                                          400,  500,   750,   1000,  1500,  2000,  3000,  4000,  5000,
                                          7500, 10000, 15000, 20000, 30000, 40000, 50000, 75000, 100000};
const std::vector<const wchar_t*> aviVideoFormats{L"RGB24bit", L"RGBA32bit", L"YUY2"};
const std::vector<const wchar_t*> aviAudioFormats{L"PCM16bit", L"PCM(float)32bit"};
const std::vector<WaveformPreset> waveformPresets{
    {L"Type1", {0, 0, 0, 0}, {false, false}},    {L"Type2", {200, 100, 50, 50}, {false, false}},
    {L"Type3", {32, 40, 25, 25}, {true, false}}, {L"Type4", {0, 0, 0, 0}, {true, false}},
    {L"Type5", {40, 40, 80, 0}, {true, true}},
};

std::map<int32_t, std::function<void()>>& listBoxCommands()
{
    static std::map<int32_t, std::function<void()>> commands;
    return commands;
}

}  // namespace Global
