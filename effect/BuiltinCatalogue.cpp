#include "effect/BuiltinCatalogue.h"

#include <array>
#include <cstdlib>

namespace Effect::Catalogue {
namespace {

// Helpers that keep the tables close to their written form.
constexpr ItemSpec num(const wchar_t* name, double value, double minimum, double maximum, double step)
{
    ItemSpec s;
    s.kind = ItemKind::Number;
    s.name = name;
    s.value = value;
    s.minimum = minimum;
    s.maximum = maximum;
    s.step = step;
    return s;
}

// The play position of the time-based sources: seconds, moving with the
// range movement by default.
constexpr ItemSpec playPosition(ItemKind kind, double maximum)
{
    ItemSpec s = num(L"再生位置", 0, 0, maximum, 0.001);
    s.kind = kind;
    s.playRange = true;
    return s;
}

constexpr ItemSpec integer(const wchar_t* name, double value, double minimum, double maximum,
                           ItemKind kind = ItemKind::Integer)
{
    ItemSpec s;
    s.kind = kind;
    s.name = name;
    s.value = value;
    s.minimum = minimum;
    s.maximum = maximum;
    return s;
}

constexpr ItemSpec check(const wchar_t* name, bool on = false, ItemKind kind = ItemKind::Check)
{
    ItemSpec s;
    s.kind = kind;
    s.name = name;
    s.value = on ? 1 : 0;
    s.maximum = 1;
    return s;
}

constexpr ItemSpec color(const wchar_t* name, uint32_t rgb)
{
    ItemSpec s;
    s.kind = ItemKind::Color;
    s.name = name;
    s.color = rgb;
    return s;
}

// A colour that may be unset, starting with a colour.
constexpr ItemSpec optionalColor(const wchar_t* name, uint32_t rgb)
{
    ItemSpec s = color(name, rgb);
    s.colorMayUnset = true;
    return s;
}

// A colour that may be unset and starts unset.
constexpr ItemSpec unsetColor(const wchar_t* name)
{
    ItemSpec s = optionalColor(name, 0);
    s.colorUnset = true;
    return s;
}

constexpr ItemSpec select(const wchar_t* name, ChoiceList list, int32_t value = 0, ItemKind kind = ItemKind::Select)
{
    ItemSpec s;
    s.kind = kind;
    s.name = name;
    s.list = list;
    s.value = value;
    return s;
}

constexpr ItemSpec group(const wchar_t* name, int size)
{
    ItemSpec s;
    s.kind = ItemKind::NumberGroup;
    s.name = name;
    s.groupSize = size;
    s.value = 1;
    return s;
}

constexpr ItemSpec file(const wchar_t* name, FileFilter filter)
{
    ItemSpec s;
    s.kind = ItemKind::File;
    s.name = name;
    s.filter = filter;
    return s;
}

constexpr ItemSpec of(ItemKind kind, const wchar_t* name, double value = 0, double minimum = 0, double maximum = 0)
{
    ItemSpec s;
    s.kind = kind;
    s.name = name;
    s.value = value;
    s.minimum = minimum;
    s.maximum = maximum;
    return s;
}

// Mask select items draw the figure 1 ("円") by default and refer to the
// check item declared right after them.
constexpr ItemSpec mask(const wchar_t* name)
{
    return of(ItemKind::MaskSelect, name, 1);
}

// ---------------------------------------------------------------- choices

constexpr Choice kBlendMode[] = {
    {0, L"通常"},         {1, L"加算"},     {2, L"減算"},     {3, L"乗算"}, {4, L"スクリーン"},
    {5, L"オーバーレイ"}, {6, L"比較(明)"}, {7, L"比較(暗)"}, {8, L"輝度"}, {9, L"色差"},
    {10, L"陰影"},        {11, L"明暗"},    {12, L"差分"},
};
constexpr Choice kFlashBlend[] = {{0, L"前方に合成"}, {1, L"後方に合成"}, {2, L"光成分のみ"}};
constexpr Choice kGlowShape[] = {
    {0, L"通常"},         {1, L"クロス(4本)"},  {2, L"クロス(6本)"}, {3, L"クロス(8本)"},
    {4, L"クロス(10本)"}, {5, L"クロス(12本)"}, {6, L"ライン"},
};
constexpr Choice kColorShiftType[] = {
    {0, L"赤緑A"}, {1, L"赤青A"}, {2, L"緑青A"}, {3, L"赤緑B"}, {4, L"赤青B"}, {5, L"緑青B"},
};
constexpr Choice kLuminanceKeyMode[] = {
    {0, L"暗い部分を透過"},           {1, L"明るい部分を透過"}, {2, L"明暗部分を透過"},
    {3, L"明暗部分を透過(補間無し)"}, {4, L"基準部分を透過"},   {5, L"基準部分を透過(補間無し)"},
};
constexpr Choice kGradationShape[] = {{0, L"線形"}, {1, L"円形"}, {2, L"矩形"}, {3, L"凸形"}};
constexpr Choice kNoiseBlend[] = {{0, L"アルファ値と乗算"}, {1, L"明るさと乗算"}};
constexpr Choice kNoiseType[] = {
    {0, L"Type1"}, {1, L"Type2"}, {2, L"Type3"}, {3, L"Type4"}, {4, L"Type5"}, {5, L"Type6"},
};
constexpr Choice kDeinterlace[] = {{0, L"奇数"}, {1, L"偶数"}, {2, L"二重化"}};
constexpr Choice kDisplacementType[] = {{0, L"移動変形"}, {1, L"拡大変形"}, {2, L"回転変形"}};
constexpr Choice kCameraFacing[] = {{0, L"標準"}, {3, L"カメラの方を向く"}};
constexpr Choice kTextDecoration[] = {
    {0, L"標準文字"},       {1, L"影付き文字"},     {2, L"影付き文字(薄)"}, {3, L"縁取り文字"},
    {4, L"縁取り文字(細)"}, {5, L"縁取り文字(太)"}, {6, L"縁取り文字(角)"},
};
constexpr Choice kTextAlignment[] = {
    {0, L"左寄せ[上]"},     {1, L"中央揃え[上]"},   {2, L"右寄せ[上]"},     {3, L"左寄せ[中]"},
    {4, L"中央揃え[中]"},   {5, L"右寄せ[中]"},     {6, L"左寄せ[下]"},     {7, L"中央揃え[下]"},
    {8, L"右寄せ[下]"},     {9, L"縦書 上寄[右]"},  {10, L"縦書 中央[右]"}, {11, L"縦書 下寄[右]"},
    {12, L"縦書 上寄[中]"}, {13, L"縦書 中央[中]"}, {14, L"縦書 下寄[中]"}, {15, L"縦書 上寄[左]"},
    {16, L"縦書 中央[左]"}, {17, L"縦書 下寄[左]"},
};
constexpr Choice kSceneChangeType[] = {
    {0, L"クロスフェード"}, {1, L"暗転"},        {2, L"ホワイトアウト"}, {3, L"スライス"}, {4, L"ランダムライン"},
    {5, L"スライド"},       {6, L"押し出し"},    {7, L"スワップ"},       {8, L"縮小回転"}, {9, L"回転"},
    {10, L"キューブ回転"},  {11, L"放射ブラー"}, {12, L"ぼかし"},
};
constexpr Choice kFigureList[] = {
    {0, L"背景"},   {1, L"円"},     {2, L"四角形"}, {3, L"三角形"},
    {4, L"五角形"}, {5, L"六角形"}, {6, L"星型"},   {7, L"ハート"},
};
constexpr Choice kTransitionList[] = {
    {0, L"ワイプ(円)"}, {1, L"ワイプ(四角)"}, {2, L"ワイプ(時計)"},   {3, L"ワイプ(横)"},
    {4, L"ワイプ(縦)"}, {5, L"ワイプ(星型)"}, {6, L"ワイプ(ハート)"},
};

// ------------------------------------------------------- sources, outputs

constexpr ItemSpec kMovieLoad[] = {
    playPosition(ItemKind::PlayPosition, 100000),
    num(L"再生速度", 100, -2000, 2000, 0.01).notifying(),
    file(L"ファイル", FileFilter::Video).notifying(),
    integer(L"トラック", 0, 0, 0).notifying(),
    check(L"ループ再生"),
    integer(L"音声付き", 0, 0, 1, ItemKind::HiddenInteger),
    of(ItemKind::Yuv, L"YUV"),
};
constexpr ItemSpec kImageLoad[] = {
    file(L"ファイル", FileFilter::Image).notifying(),
    num(L"表示番号", 0, 0, 10000, 1),
    check(L"連番ファイル").notifying(),
};
constexpr ItemSpec kAudioLoad[] = {
    playPosition(ItemKind::Number, 100000),
    num(L"再生速度", 100, -2000, 2000, 0.01).notifying(),
    file(L"ファイル", FileFilter::Audio).notifying(),
    integer(L"トラック", 0, 0, 0).notifying(),
    check(L"ループ再生"),
};
constexpr ItemSpec kModelLoad[] = {
    file(L"ファイル", FileFilter::ObjModel),
    check(L"座標系を調整"),
};
constexpr ItemSpec kTextInput[] = {
    num(L"サイズ", 40, 1, 1000, 0.01),
    num(L"字間", 0, -500, 500, 0.01),
    num(L"行間", 0, -500, 500, 0.01),
    num(L"表示速度", 0, 0, 100, 0.01).notifying(),
    of(ItemKind::FontSelect, L"フォント"),
    color(L"文字色", 0xffffff),
    color(L"影・縁色", 0x000000),
    select(L"文字装飾", ChoiceList::TextDecoration, 0, ItemKind::SelectButton).inRow(0.0f, 0.4f),
    select(L"文字揃え", ChoiceList::TextAlignment, 0, ItemKind::SelectButton).inRow(0.4f, 0.8f),
    check(L"B", false, ItemKind::CheckButton).inRow(0.8f, 0.9f),
    check(L"I", false, ItemKind::CheckButton).inRow(0.9f, 1.0f),
    of(ItemKind::Text, L"テキスト").notifying(),
    check(L"文字毎に個別オブジェクト").notifying(),
    check(L"移動座標上に表示"),
    check(L"オブジェクトの長さを自動調節").notifying(),
};
constexpr ItemSpec kFigureLoad[] = {
    of(ItemKind::FigureSelect, L"図形の種類", 1).notifying(),
    num(L"サイズ", 100, 0, 4000, 1),
    num(L"縦横比", 0, -100, 100, 0.01),
    num(L"ライン幅", 4000, 0, 4000, 1),
    color(L"色", 0xffffff),
    check(L"角を丸くする"),
};
constexpr ItemSpec kSceneLoad[] = {
    playPosition(ItemKind::Number, 100000),
    num(L"再生速度", 100, -2000, 2000, 0.01).notifying(),
    of(ItemKind::Scene, L"シーン", 0, 0, 1000000).notifying(),
    check(L"ループ再生"),
};
constexpr ItemSpec kFrameLoad[] = {
    check(L"アルファチャンネルを維持", true),
    check(L"フレームバッファをクリア"),
};
constexpr ItemSpec kAudioBufferLoad[] = {
    check(L"オーディオバッファをクリア", true),
};

// The items of the basic output ("標準描画"), which "映像再生" extends.
#define TORIVA_BASIC_OUTPUT_ITEMS                                                                                   \
    num(L"X", 0, -100000, 100000, 0.01), num(L"Y", 0, -100000, 100000, 0.01), num(L"Z", 0, -100000, 100000, 0.01),  \
        group(L"Group", 3), num(L"中心X", 0, -5000, 5000, 0.01), num(L"中心Y", 0, -5000, 5000, 0.01),               \
        num(L"中心Z", 0, -5000, 5000, 0.01), num(L"X軸回転", 0, -3600, 3600, 0.01),                                 \
        num(L"Y軸回転", 0, -3600, 3600, 0.01), num(L"Z軸回転", 0, -3600, 3600, 0.01),                               \
        num(L"拡大率", 100, 0, 10000, 0.001), num(L"縦横比", 0, -100, 100, 0.001), num(L"透明度", 0, 0, 100, 0.01), \
        select(L"合成モード", ChoiceList::BlendMode)

constexpr ItemSpec kVideoOutput[] = {TORIVA_BASIC_OUTPUT_ITEMS};
constexpr ItemSpec kMovieOutput[] = {TORIVA_BASIC_OUTPUT_ITEMS, num(L"音量", 100, 0, 1000, 0.01)};
#undef TORIVA_BASIC_OUTPUT_ITEMS

constexpr ItemSpec kVolumePan[] = {
    num(L"音量", 100, 0, 1000, 0.01),
    num(L"左右", 0, -100, 100, 0.01),
};
constexpr ItemSpec kSimpleOutput[] = {
    num(L"X", 0, -10000, 10000, 1),       num(L"Y", 0, -10000, 10000, 1),  group(L"Group", 2),
    num(L"拡大率", 100, 0, 10000, 0.001), num(L"透明度", 0, 0, 100, 0.01), select(L"合成モード", ChoiceList::BlendMode),
};
constexpr ItemSpec kParticleOutput[] = {
    num(L"X", 0, -100000, 100000, 0.01),
    num(L"Y", 0, -100000, 100000, 0.01),
    num(L"Z", 0, -100000, 100000, 0.01),
    group(L"Group", 3),
    num(L"出力頻度", 20, 0, 500, 0.1),
    num(L"出力速度", 400, 0, 20000, 0.1),
    num(L"加速度", 0, -20000, 20000, 0.1),
    num(L"出力方向", 0, -3600, 3600, 0.01),
    num(L"拡散角度", 30, 0, 360, 0.01),
    num(L"透過率", 0, 0, 100, 0.01),
    num(L"透過速度", 0, -200, 200, 0.01),
    num(L"拡大率", 100, 0, 10000, 0.001),
    num(L"拡大速度", 0, -1000, 1000, 0.001),
    num(L"回転角", 0, -3600, 3600, 0.01),
    num(L"回転速度", 0, -10, 10, 0.01),
    num(L"重力", 0, -2000, 2000, 0.01),
    num(L"生存時間", 0, 0, 600, 0.1),
    check(L"移動範囲の座標からランダムに出力"),
    check(L"出力方向の基準を移動方向にする"),
    check(L"回転角の基準を移動方向にする"),
    check(L"3Dランダム回転"),
    select(L"合成モード", ChoiceList::BlendMode),
};

// ------------------------------------------------------------- controls

constexpr ItemSpec kPartEffect[] = {
    num(L"X", 0, -5000, 5000, 1),
    num(L"Y", 0, -5000, 5000, 1),
    group(L"Group", 2),
    num(L"回転", 0, -3600, 3600, 0.01),
    num(L"サイズ", 100, 0, 4000, 1),
    num(L"縦横比", 0, -100, 100, 0.01),
    num(L"ぼかし", 0, 0, 1000, 1),
    mask(L"マスクの種類"),
    check(L"シーンの長さを合わせる"),
    check(L"マスクの反転"),
};
constexpr ItemSpec kGroupControl[] = {
    num(L"X", 0, -100000, 100000, 0.01),
    num(L"Y", 0, -100000, 100000, 0.01),
    num(L"Z", 0, -100000, 100000, 0.01),
    group(L"Group", 3),
    num(L"X軸回転", 0, -3600, 3600, 0.01),
    num(L"Y軸回転", 0, -3600, 3600, 0.01),
    num(L"Z軸回転", 0, -3600, 3600, 0.01),
    num(L"拡大率", 100, 0, 10000, 0.001),
    of(ItemKind::LayerRange, L"対象レイヤー数", 0, 0, 1000),
};
constexpr ItemSpec kGroupAudioControl[] = {
    num(L"音量", 100, 0, 1000, 0.01),
    num(L"左右", 0, -100, 100, 0.01),
    of(ItemKind::LayerRange, L"対象レイヤー数", 0, 0, 1000),
};
constexpr ItemSpec kCameraControl[] = {
    num(L"X", 0, -100000, 100000, 0.01),
    num(L"Y", 0, -100000, 100000, 0.01),
    num(L"Z", -1024, -100000, 100000, 0.01),
    group(L"Group", 3),
    num(L"目標X", 0, -100000, 100000, 0.01),
    num(L"目標Y", 0, -100000, 100000, 0.01),
    num(L"目標Z", 0, -100000, 100000, 0.01),
    group(L"Group2", 3),
    [] {
        ItemSpec s = num(L"目標レイヤー", 0, 0, 1000, 1).showingZeroAs(L"---");
        s.kind = ItemKind::LayerObject;
        return s;
    }(),
    num(L"傾き", 0, -3600, 3600, 0.01),
    num(L"視野角", 0, 0, 120, 0.01).showingZeroAs(L"既定値"),
    of(ItemKind::LayerRange, L"対象レイヤー数", 0, 0, 1000),
};
constexpr ItemSpec kTimeControl[] = {
    num(L"位置", 0, 0, 100, 0.001),
    integer(L"繰り返し", 1, 1, 100),
    integer(L"コマ落ち", 1, 1, 100),
    of(ItemKind::LayerRange, L"対象レイヤー数", 0, 0, 1000),
};
constexpr ItemSpec kWaveImageInput[] = {
    num(L"横幅", 800, 10, 4000, 1),
    num(L"高さ", 400, 10, 4000, 1),
    playPosition(ItemKind::Number, 20000),
    num(L"再生速度", 100, -2000, 2000, 0.01).notifying(),
    num(L"音量", 100, 0, 1000, 0.01),
    file(L"ファイル", FileFilter::Audio).notifying().showingZeroAs(L"現在のシーンの音声"),
    color(L"波形の色", 0xffffff),
    of(ItemKind::Button, L"波形のプリセット").inRow(0.0f, 0.333f),
    check(L"スペクトラム表示", false, ItemKind::CheckButton).inRow(0.333f, 0.666f),
    check(L"ミラー表示", false, ItemKind::CheckButton).inRow(0.666f, 1.0f),
    integer(L"横解像度", 0, 0, 4000).showingZeroAs(L"---"),
    integer(L"縦解像度", 0, 0, 4000).showingZeroAs(L"---"),
    integer(L"横スペース", 0, 0, 100).showingZeroAs(L"---"),
    integer(L"縦スペース", 0, 0, 100).showingZeroAs(L"---"),
};

// ---------------------------------------------------------------- filters

constexpr ItemSpec kColorFilter[] = {
    num(L"明るさ", 100, 0, 200, 0.01), num(L"コントラスト", 100, 0, 200, 0.01), num(L"色相", 0, -3600, 3600, 0.01),
    num(L"輝度", 100, 0, 200, 0.01),   num(L"彩度", 100, 0, 200, 0.01),         check(L"飽和する", true),
};
constexpr ItemSpec kGradationFilter[] = {
    num(L"強さ", 100, 0, 100, 0.1),
    num(L"中心X", 0, -5000, 5000, 0.1),
    num(L"中心Y", 0, -5000, 5000, 0.1),
    group(L"Group", 2),
    num(L"角度", 0, -3600, 3600, 0.01),
    num(L"幅", 100, 0, 2000, 1),
    select(L"合成モード", ChoiceList::BlendMode),
    select(L"形状", ChoiceList::GradationShape),
    optionalColor(L"開始色", 0xffffff),
    unsetColor(L"終了色"),
};
constexpr ItemSpec kMonochromeFilter[] = {
    num(L"強さ", 100, 0, 100, 0.1),
    color(L"色", 0xffffff),
    check(L"輝度を保持する", true),
};
constexpr ItemSpec kColorChangeFilter[] = {
    num(L"色相範囲", 16, 0, 256, 1), num(L"彩度範囲", 96, 0, 256, 1),        num(L"境界補正", 1, 0, 8, 1),
    unsetColor(L"変換前の色"),       optionalColor(L"変換後の色", 0xffffff), check(L"色彩補正"),
};
constexpr ItemSpec kExpandedColorFilter[] = {
    num(L"R", 255, 0, 255, 1),
    num(L"G", 255, 0, 255, 1),
    num(L"B", 255, 0, 255, 1),
    group(L"Group", 3),
};
constexpr ItemSpec kClipFilter[] = {
    num(L"上", 0, 0, 4000, 1), num(L"下", 0, 0, 4000, 1),  num(L"左", 0, 0, 4000, 1),
    num(L"右", 0, 0, 4000, 1), check(L"中心の位置を変更"),
};
constexpr ItemSpec kLineClipFilter[] = {
    num(L"中心X", 0, -5000, 5000, 0.1), num(L"中心Y", 0, -5000, 5000, 0.1), group(L"Group", 2),
    num(L"角度", 0, -3600, 3600, 0.01), num(L"ぼかし", 1, 0, 2000, 1),      num(L"幅", 0, -2000, 2000, 1),
};
constexpr ItemSpec kAngleClipFilter[] = {
    num(L"中心X", 0, -5000, 5000, 0.1),   num(L"中心Y", 0, -5000, 5000, 0.1),  group(L"Group", 2),
    num(L"基準角", 0, -3600, 3600, 0.01), num(L"範囲角", 90, -360, 360, 0.01), num(L"ぼかし", 1, 0, 2000, 1),
    check(L"基準角を中央にする"),
};
constexpr ItemSpec kMaskFilter[] = {
    num(L"X", 0, -5000, 5000, 0.1),
    num(L"Y", 0, -5000, 5000, 0.1),
    group(L"Group", 2),
    num(L"回転", 0, -3600, 3600, 0.01),
    num(L"サイズ", 100, 0, 4000, 1),
    num(L"縦横比", 0, -100, 100, 0.01),
    num(L"ぼかし", 0, 0, 1000, 1),
    mask(L"マスクの種類"),
    check(L"シーンの長さを合わせる"),
    check(L"マスクの反転"),
    check(L"元のサイズに合わせる"),
};
constexpr ItemSpec kBokashiFilter[] = {
    num(L"範囲", 5, 0, 1000, 1),
    num(L"縦横比", 0, -100, 100, 0.01),
    num(L"光の強さ", 0, 0, 60, 0.1),
    check(L"サイズ固定"),
};
constexpr ItemSpec kBokehFilter[] = {
    num(L"範囲", 5, 0, 1000, 1),
    num(L"光の強さ", 32, 0, 60, 0.1),
    select(L"形状", ChoiceList::FigureList, 1),
    check(L"サイズ固定"),
};
constexpr ItemSpec kBlurFilter[] = {
    num(L"範囲", 20, 0, 80, 0.01),
    num(L"X", 0, -2000, 2000, 0.1),
    num(L"Y", 0, -2000, 2000, 0.1),
    check(L"サイズ固定"),
};
constexpr ItemSpec kBlurDirectionFilter[] = {
    num(L"範囲", 20, 0, 1000, 1),
    num(L"角度", 50, -3600, 3600, 0.01),
    check(L"サイズ固定"),
};
constexpr ItemSpec kBorderBlurFilter[] = {
    num(L"範囲", 5, 0, 1000, 1),
    num(L"縦横比", 0, -100, 100, 0.01),
    check(L"透明度の境界をぼかす"),
};
constexpr ItemSpec kGlowFilter[] = {
    num(L"強さ", 40, 0, 500, 0.01),
    num(L"拡散", 50, 0, 500, 1),
    num(L"角度", 25, -3600, 3600, 0.01),
    num(L"しきい値", 80, 0, 200, 0.1),
    num(L"比率", 100, 0, 100, 0.1),
    num(L"ぼかし", 1, 0, 50, 1),
    select(L"形状", ChoiceList::GlowShape, 1),
    unsetColor(L"光色"),
    check(L"光成分のみ"),
    check(L"サイズ固定"),
};
constexpr ItemSpec kBloomFilter[] = {
    num(L"強さ", 100, 0, 500, 0.1),
    num(L"拡散", 250, 10, 1000, 1),
    num(L"しきい値", 80, 0, 200, 0.1),
    num(L"拡散速度", 0, 0, 60, 1),
    unsetColor(L"光色"),
    check(L"サイズ固定"),
};
constexpr ItemSpec kFlashFilter[] = {
    num(L"強さ", 100, 0, 100, 0.1),
    num(L"X", 0, -2000, 2000, 0.1),
    num(L"Y", 0, -2000, 2000, 0.1),
    select(L"合成モード", ChoiceList::FlashBlend),
    unsetColor(L"光色"),
    check(L"サイズ固定"),
};
constexpr ItemSpec kDiffusionFilter[] = {
    num(L"強さ", 50, 0, 100, 0.1),
    num(L"拡散", 12, 0, 500, 1),
    check(L"サイズ固定"),
};
constexpr ItemSpec kLightFilter[] = {
    num(L"強さ", 100, 0, 300, 0.1), num(L"拡散", 25, 0, 500, 1), num(L"比率", 0, -100, 100, 0.1), check(L"逆光"),
    color(L"色", 0xffffff),
};
constexpr ItemSpec kColorShiftFilter[] = {
    num(L"ずれ幅", 5, 0, 2000, 0.1),
    num(L"角度", 90, -3600, 3600, 0.01),
    num(L"強さ", 100, 0, 100, 1),
    select(L"色ずれの種類", ChoiceList::ColorShiftType),
};
constexpr ItemSpec kBorderFilter[] = {
    num(L"サイズ", 5, 0, 500, 1),
    num(L"ぼかし", 5, 0, 100, 1),
    color(L"縁色", 0xffffff),
    file(L"パターン画像", FileFilter::Image),
};
constexpr ItemSpec kFrameLineFilter[] = {
    num(L"X", 0, -1000, 1000, 1), num(L"Y", 0, -1000, 1000, 1), num(L"サイズ", 10, 0, 1000, 1),
    num(L"丸み", 0, 0, 1000, 1),  color(L"枠色", 0xffffff),     file(L"パターン画像", FileFilter::Image),
};
constexpr ItemSpec kDropShadowFilter[] = {
    num(L"X", -40, -1000, 1000, 1), num(L"Y", 24, -1000, 1000, 1), num(L"濃さ", 40, 0, 100, 0.1),
    num(L"拡散", 10, 0, 500, 1),    color(L"影色", 0x000000),      check(L"影を別オブジェクトで描画"),
};
constexpr ItemSpec kBevelFilter[] = {
    num(L"幅", 4, 0, 100, 1),
    num(L"高さ", 1, 0, 3, 0.01),
    num(L"角度", 45, -3600, 3600, 0.01),
};
constexpr ItemSpec kChromaKeyFilter[] = {
    num(L"色相範囲", 16, 0, 256, 1),
    num(L"彩度範囲", 96, 0, 256, 1),
    num(L"境界補正", 1, 0, 8, 1),
    unsetColor(L"基準色"),
    check(L"色彩補正"),
    check(L"透過補正"),
};
constexpr ItemSpec kLuminanceKeyFilter[] = {
    num(L"基準輝度", 2048, -4096, 8192, 1),
    num(L"輝度範囲", 512, 0, 4096, 1),
    select(L"モード", ChoiceList::LuminanceKeyMode),
};
constexpr ItemSpec kColorKeyFilter[] = {
    num(L"輝度範囲", 400, 0, 4096, 1),
    num(L"色差範囲", 400, 0, 4096, 1),
    num(L"境界補正", 1, 0, 80, 1),
    unsetColor(L"基準色"),
};
constexpr ItemSpec kEdgeFilter[] = {
    num(L"強さ", 100, 0, 1000, 0.1),
    num(L"しきい値", 0, -100, 100, 0.01),
    color(L"色", 0xffffff),
    check(L"輝度エッジを抽出", true).notifying(),
    check(L"透明度エッジを抽出").notifying(),
};
constexpr ItemSpec kRippleFilter[] = {
    num(L"中心X", 0, -5000, 5000, 0.1), num(L"中心Y", 0, -5000, 5000, 0.1), group(L"Group", 2),
    num(L"幅", 30, 1, 400, 0.1),        num(L"高さ", 15, -400, 400, 0.1),   num(L"速度", 150, -2000, 2000, 0.1),
    integer(L"波紋数", 0, 0, 100),      integer(L"波紋間隔", 0, 0, 100),    integer(L"増幅減衰回数", 0, -100, 100),
};
constexpr ItemSpec kRasterFilter[] = {
    num(L"横幅", 100, 0, 2000, 1), num(L"高さ", 100, 0, 2000, 1), num(L"周期", 1, -40, 40, 0.01),
    check(L"縦ラスター"),          check(L"ランダム振幅"),
};
constexpr ItemSpec kPolarFilter[] = {
    num(L"中心幅", 0, 0, 2000, 1),
    num(L"拡大率", 100, 100, 800, 0.01),
    num(L"回転", 0, -3600, 3600, 0.01),
    num(L"渦巻", 0, -8, 8, 0.001),
};
constexpr ItemSpec kDisplacementFilter[] = {
    num(L"X", 0, -5000, 5000, 0.1),
    num(L"Y", 0, -5000, 5000, 0.1),
    group(L"Group", 2),
    num(L"回転", 0, -3600, 3600, 0.01),
    num(L"サイズ", 200, 0, 4000, 1),
    num(L"縦横比", 0, -100, 100, 0.001),
    num(L"ぼかし", 5, 0, 1000, 1),
    num(L"変形X", 0, -5000, 5000, 0.01),
    num(L"変形Y", 0, -5000, 5000, 0.01),
    num(L"拡大変形", 0, -5000, 5000, 0.01),
    num(L"拡大縦横", 0, -100, 100, 0.001),
    num(L"回転変形", 0, -5000, 5000, 0.01),
    select(L"変形方法", ChoiceList::DisplacementType).notifying(),
    mask(L"マップの種類"),
    check(L"シーンの長さを合わせる"),
    check(L"元のサイズに合わせる"),
};
constexpr ItemSpec kResizeFilter[] = {
    num(L"拡大率", 100, 0, 10000, 0.001), num(L"X", 100, 0, 10000, 0.001),
    num(L"Y", 100, 0, 10000, 0.001),      check(L"補間なし"),
    check(L"ピクセル数でサイズ指定"),
};
constexpr ItemSpec kShapeFilter[] = {
    num(L"強さ", 50, 0, 800, 0.1),
    num(L"範囲", 5, 0, 100, 1),
};
constexpr ItemSpec kNoiseReductionFilter[] = {
    num(L"強さ", 100, 0, 100, 0.1),
    num(L"範囲", 2, 1, 8, 1),
    num(L"しきい値", 20, 0, 200, 1),
};
constexpr ItemSpec kDeinterlaceFilter[] = {
    select(L"解除方法", ChoiceList::Deinterlace),
};
constexpr ItemSpec kNoiseFilter[] = {
    num(L"強さ", 100, 0, 200, 0.1),
    num(L"速度X", 0, -800, 800, 0.1),
    num(L"速度Y", 0, -800, 800, 0.1),
    num(L"変化速度", 0, 0, 800, 0.1),
    num(L"周期X", 1, 0, 100, 0.01),
    num(L"周期Y", 1, 0, 100, 0.01),
    num(L"しきい値", 0, 0, 100, 0.1),
    integer(L"シード", 0, 0, 100),
    select(L"合成モード", ChoiceList::NoiseBlend),
    select(L"ノイズの種類", ChoiceList::NoiseType),
};
constexpr ItemSpec kMosaicFilter[] = {
    num(L"サイズ", 12, 1, 2000, 1),
};
constexpr ItemSpec kImageLoop[] = {
    num(L"横回数", 1, 1, 100, 1),
    num(L"縦回数", 1, 1, 100, 1),
    num(L"オフセットX", 0, -10000, 10000, 0.001),
    num(L"オフセットY", 0, -10000, 10000, 0.001),
    check(L"個別オブジェクト"),
};
constexpr ItemSpec kObjectDivide[] = {
    num(L"横分割数", 10, 1, 100, 1),
    num(L"縦分割数", 10, 1, 100, 1),
};
constexpr ItemSpec kInOut[] = {
    num(L"イン", 0.5, 0, 10, 0.01),
    num(L"アウト", 0.5, 0, 10, 0.01),
};
constexpr ItemSpec kWipeFilter[] = {
    num(L"イン", 0.5, 0, 10, 0.01), num(L"アウト", 0.5, 0, 10, 0.01),
    num(L"ぼかし", 2, 0, 100, 1),   select(L"ワイプの種類", ChoiceList::TransitionList),
    check(L"縦横比固定", true),     check(L"反転(イン)"),
    check(L"反転(アウト)"),
};
constexpr ItemSpec kSceneChange[] = {
    select(L"種類", ChoiceList::SceneChangeType).notifying(),
    num(L"角度", 0, 0, 360, 1),
    num(L"分割数", 5, 2, 1000, 1),
    num(L"ぼかし", 2, 0, 100, 1),
    check(L"縦方向"),
    check(L"反転"),
    check(L"縦横比固定", true),
};
constexpr ItemSpec kQuakeFilter[] = {
    num(L"X", 10, -500, 500, 1),
    num(L"Y", 10, -500, 500, 1),
    num(L"Z", 0, -500, 500, 1),
    num(L"周期", 1, 1, 100, 1),
    check(L"ランダムに強さを変える", true),
    check(L"複雑に振動"),
};
constexpr ItemSpec kScriptEdit[] = {
    of(ItemKind::Text, L"スクリプト"),
};

// ------------------------------------------------------- camera filters

constexpr ItemSpec kCameraLight[] = {
    num(L"緯度", 0, -3600, 3600, 0.01),
    num(L"経度", 0, -3600, 3600, 0.01),
    num(L"傾き", 0, -3600, 3600, 0.01),
    num(L"明るさ", 50, 0, 200, 0.01),
    color(L"色", 0xffffff),
    check(L"影を付ける", true).notifying(),
    integer(L"影の範囲", 20000, 1000, 100000),
};
constexpr ItemSpec kCameraLightAmbient[] = {
    num(L"明るさ", 50, 0, 200, 0.01),
    color(L"色", 0xffffff),
};
constexpr ItemSpec kCameraLightBloom[] = {
    num(L"強さ", 100, 0, 500, 0.1),
    num(L"拡散", 400, 0, 2000, 1),
};
constexpr ItemSpec kMaterialSetting[] = {
    num(L"光沢度", 70, 0, 100, 1),
};
constexpr ItemSpec kCameraOption[] = {
    select(L"オブジェクトの向き", ChoiceList::CameraFacing),
    check(L"裏面を表示しない"),
};

// ---------------------------------------------------------- basic effects

constexpr ItemSpec kBasicMove[] = {
    num(L"X", 0, -100000, 100000, 0.01),
    num(L"Y", 0, -100000, 100000, 0.01),
    num(L"Z", 0, -100000, 100000, 0.01),
    group(L"Group", 3),
};
constexpr ItemSpec kBasicScale[] = {
    num(L"拡大率", 100, 0, 10000, 0.001),
    num(L"X", 100, 0, 10000, 0.001),
    num(L"Y", 100, 0, 10000, 0.001),
    num(L"Z", 100, 0, 10000, 0.001),
};
constexpr ItemSpec kBasicAlpha[] = {
    num(L"透明度", 0, 0, 100, 0.01),
};
constexpr ItemSpec kBasicAngle[] = {
    num(L"X", 0, -3600, 3600, 0.01),
    num(L"Y", 0, -3600, 3600, 0.01),
    num(L"Z", 0, -3600, 3600, 0.01),
};
constexpr ItemSpec kBasicExpand[] = {
    num(L"上", 0, 0, 4000, 1), num(L"下", 0, 0, 4000, 1), num(L"左", 0, 0, 4000, 1),
    num(L"右", 0, 0, 4000, 1), check(L"塗りつぶし"),
};
constexpr ItemSpec kBasicInvert[] = {
    check(L"上下反転"), check(L"左右反転"), check(L"輝度反転"), check(L"色相反転"), check(L"透明度反転"),
};
constexpr ItemSpec kAudioMonoFilter[] = {
    num(L"比率", 0, -100, 100, 0.01),
};

// ------------------------------------------------------------ catalogue

constexpr std::span<const ItemSpec> none{};

const EffectSpec kEffects[] = {
    {9, "Effect::MovieLoad", L"動画ファイル", 1, 3, 3, L"", kMovieLoad},
    {10, "Effect::ImageLoad", L"画像ファイル", 1, 1, 1, L"", kImageLoad},
    {11, "Effect::AudioLoad", L"音声ファイル", 1, 2, 2, L"", kAudioLoad},
    {12, "Effect::ModelLoad", L"モデルファイル", 1, 1, 1, L"", kModelLoad},
    {13, "Effect::TextInput", L"テキスト", 1, 1, 1, L"", kTextInput},
    {14, "Effect::FigureLoad", L"図形", 1, 1, 1, L"", kFigureLoad},
    {15, "Effect::SceneLoad", L"シーン", 1, 3, 3, L"", kSceneLoad},
    {16, "Effect::FrameLoad", L"フレームバッファ", 1, 1, 1, L"", kFrameLoad},
    {17, "Effect::AudioBufferLoad", L"オーディオバッファ", 1, 2, 2, L"", kAudioBufferLoad},
    {18, "Effect::BeforeObjectLoad", L"直前オブジェクト", 1, 1, 1, L"", none},
    {19, "Effect::VideoOutput", L"標準描画", 2, 1, 1, L"", kVideoOutput},
    {20, "Effect::AudioOutput", L"音声再生", 2, 2, 2, L"", kVolumePan},
    {21, "Effect::MovieOutput", L"映像再生", 2, 3, 3, L"", kMovieOutput},
    {22, "Effect::SimpleOutput", L"基本出力", 2, 1, 1, L"", kSimpleOutput},
    {23, "Effect::ParticleOutput", L"パーティクル出力", 2, 1, 1, L"", kParticleOutput, L"図形"},
    {24, "Effect::PartEffect", L"部分フィルタ", 4, 1, 1, L"", kPartEffect},
    {25, "Effect::GroupControl", L"グループ制御", 4, 1, 1, L"オブジェクト制御", kGroupControl},
    {26, "Effect::GroupAudioControl", L"グループ制御(音声)", 4, 2, 2, L"オブジェクト制御", kGroupAudioControl},
    {27, "Effect::CameraControl", L"カメラ制御", 4, 1, 4, L"オブジェクト制御", kCameraControl},
    {28, "Effect::TimeControl", L"時間制御(オブジェクト)", 4, 3, 5, L"オブジェクト制御", kTimeControl},
    {29, "Effect::WaveImageInput", L"音声波形表示", 1, 1, 1, L"カスタムオブジェクト", kWaveImageInput},
    {30, "Effect::ColorFilter", L"色調補正", 3, 1, 1, L"色調整", kColorFilter},
    {31, "Effect::GradationFilter", L"グラデーション", 3, 1, 1, L"色調整", kGradationFilter},
    {32, "Effect::MonochromeFilter", L"単色化", 3, 1, 1, L"色調整", kMonochromeFilter},
    {33, "Effect::ColorChangeFilter", L"特定色域変換", 3, 1, 1, L"色調整", kColorChangeFilter},
    {34, "Effect::ExpandedColorFilter", L"拡張色設定", 3, 1, 1, L"色調整", kExpandedColorFilter},
    {35, "Effect::ClipFilter", L"クリッピング", 3, 1, 1, L"クリッピング", kClipFilter},
    {36, "Effect::LineClipFilter", L"斜めクリッピング", 3, 1, 1, L"クリッピング", kLineClipFilter},
    {37, "Effect::AngleClipFilter", L"扇クリッピング", 3, 1, 1, L"クリッピング", kAngleClipFilter},
    {38, "Effect::MaskFilter", L"マスク", 3, 1, 1, L"クリッピング", kMaskFilter},
    {39, "Effect::BokashiFilter", L"ぼかし", 3, 1, 1, L"ぼかし", kBokashiFilter},
    {40, "Effect::BokehFilter", L"レンズブラー", 3, 1, 1, L"ぼかし", kBokehFilter},
    {41, "Effect::BlurFilter", L"放射ブラー", 3, 1, 1, L"ぼかし", kBlurFilter},
    {42, "Effect::BlurDirectionFilter", L"方向ブラー", 3, 1, 1, L"ぼかし", kBlurDirectionFilter},
    {43, "Effect::BorderBlurFilter", L"境界ぼかし", 3, 1, 1, L"ぼかし", kBorderBlurFilter},
    {44, "Effect::GlowFilter", L"グロー", 3, 1, 1, L"光効果", kGlowFilter},
    {45, "Effect::BloomFilter", L"発光", 3, 1, 1, L"光効果", kBloomFilter},
    {46, "Effect::FlashFilter", L"閃光", 3, 1, 1, L"光効果", kFlashFilter},
    {47, "Effect::DiffusionFilter", L"拡散光", 3, 1, 1, L"光効果", kDiffusionFilter},
    {48, "Effect::LightFilter", L"ライト", 3, 1, 1, L"光効果", kLightFilter},
    {49, "Effect::ColorShiftFilter", L"色ずれ", 3, 1, 1, L"光効果", kColorShiftFilter},
    {50, "Effect::BorderFilter", L"縁取り", 3, 1, 1, L"装飾", kBorderFilter},
    {51, "Effect::FrameLineFilter", L"枠線", 3, 1, 1, L"装飾", kFrameLineFilter},
    {52, "Effect::DropShadowFilter", L"ドロップシャドウ", 3, 1, 1, L"装飾", kDropShadowFilter},
    {53, "Effect::BevelFilter", L"凸エッジ", 3, 1, 1, L"装飾", kBevelFilter},
    {54, "Effect::ChromaKeyFilter", L"クロマキー", 3, 1, 1, L"抽出", kChromaKeyFilter},
    {55, "Effect::LuminanceKeyFilter", L"ルミナンスキー", 3, 1, 1, L"抽出", kLuminanceKeyFilter},
    {56, "Effect::ColorKeyFilter", L"カラーキー", 3, 1, 1, L"抽出", kColorKeyFilter},
    {57, "Effect::EdgeFilter", L"エッジ抽出", 3, 1, 1, L"抽出", kEdgeFilter},
    {58, "Effect::RippleFilter", L"波紋", 3, 1, 1, L"変形", kRippleFilter},
    {59, "Effect::RasterFilter", L"ラスター", 3, 1, 1, L"変形", kRasterFilter},
    {60, "Effect::PolarFilter", L"極座標変換", 3, 1, 1, L"変形", kPolarFilter},
    {61, "Effect::DisplacementFilter", L"ディスプレイスメントマップ", 3, 1, 1, L"変形", kDisplacementFilter},
    {62, "Effect::ResizeFilter", L"リサイズ", 3, 1, 1, L"変形", kResizeFilter},
    {63, "Effect::ShapeFilter", L"シャープ", 3, 1, 1, L"加工", kShapeFilter},
    {64, "Effect::NoiseReductionFilter", L"ノイズ除去", 3, 1, 1, L"加工", kNoiseReductionFilter},
    {65, "Effect::DeinterlaceFilter", L"インターレース解除", 3, 1, 1, L"加工", kDeinterlaceFilter},
    {66, "Effect::NoiseFilter", L"ノイズ", 3, 1, 1, L"加工", kNoiseFilter},
    {67, "Effect::MosaicFilter", L"モザイク", 3, 1, 1, L"加工", kMosaicFilter},
    {68, "Effect::TempDraw", L"オフスクリーン描画", 3, 1, 1, L"", none},
    {69, "Effect::ImageLoop", L"画像ループ", 3, 1, 1, L"配置", kImageLoop},
    {70, "Effect::ObjectDivide", L"オブジェクト分割", 3, 1, 1, L"配置", kObjectDivide},
    {71, "Effect::FadeFilter", L"フェード", 3, 1, 1, L"切り替え効果", kInOut},
    {72, "Effect::WipeFilter", L"ワイプ", 3, 1, 1, L"切り替え効果", kWipeFilter},
    {73, "Effect::SceneChange", L"シーンチェンジ", 4, 1, 5, L"シーンチェンジ", kSceneChange},
    {74, "Effect::QuakeFilter", L"振動", 3, 1, 1, L"アニメーション効果", kQuakeFilter},
    {75, "Effect::ScriptEdit", L"スクリプト制御", 3, 1, 1, L"アニメーション効果", kScriptEdit},
    {76, "Effect::CameraLight", L"並行光源(カメラ制御)", 3, 4, 4, L"カメラ制御", kCameraLight},
    {77, "Effect::CameraLightAmbient", L"環境光(カメラ制御)", 3, 4, 4, L"カメラ制御", kCameraLightAmbient},
    {78, "Effect::CameraLightBloom", L"ライトブルーム(カメラ制御)", 3, 4, 4, L"カメラ制御", kCameraLightBloom},
    {79, "Effect::MaterialSetting", L"材質設定(カメラ制御)", 3, 1, 1, L"カメラ制御", kMaterialSetting},
    {80, "Effect::CameraOption", L"カメラ制御オプション", 3, 1, 1, L"カメラ制御", kCameraOption},
    {81, "Effect::BasicMove", L"座標", 3, 1, 1, L"基本効果", kBasicMove},
    {82, "Effect::BasicScale", L"拡大率", 3, 1, 1, L"基本効果", kBasicScale},
    {83, "Effect::BasicAlpha", L"透明度", 3, 1, 1, L"基本効果", kBasicAlpha},
    {84, "Effect::BasicAngle", L"回転", 3, 1, 1, L"基本効果", kBasicAngle},
    {85, "Effect::BasicExpand", L"領域拡張", 3, 1, 1, L"基本効果", kBasicExpand},
    {86, "Effect::BasicInvert", L"反転", 3, 1, 1, L"基本効果", kBasicInvert},
    {87, "Effect::AudioFadeFilter", L"音量フェード", 3, 2, 2, L"音声効果", kInOut},
    {88, "Effect::AudioMonoFilter", L"モノラル化", 3, 2, 2, L"音声効果", kAudioMonoFilter},
    {89, "Effect::AudioVolume", L"音量調整", 3, 2, 2, L"音声効果", kVolumePan},
};

constexpr MovementSpec kMovements[] = {
    {0, "Effect::NoMove", L"移動無し"},
    {1, "Effect::MovieRange", L"再生範囲"},
    {2, "Effect::LinearMove", L"直線移動"},
    {3, "Effect::LinearSpeed", L"直線移動(時間制御)"},
    {4, "Effect::InterpolationMove", L"補間移動"},
    {5, "Effect::InterpolationSpeed", L"補間移動(時間制御)"},
    {6, "Effect::RandomMove", L"ランダム移動"},
    {7, "Effect::TeleportationMove", L"瞬間移動"},
    {8, "Effect::SpeedMove", L"移動量指定"},
};

}  // namespace

std::span<const Choice> choices(ChoiceList list)
{
    switch (list) {
        case ChoiceList::None:
            return {};
        case ChoiceList::BlendMode:
            return kBlendMode;
        case ChoiceList::FlashBlend:
            return kFlashBlend;
        case ChoiceList::GlowShape:
            return kGlowShape;
        case ChoiceList::ColorShiftType:
            return kColorShiftType;
        case ChoiceList::LuminanceKeyMode:
            return kLuminanceKeyMode;
        case ChoiceList::GradationShape:
            return kGradationShape;
        case ChoiceList::NoiseBlend:
            return kNoiseBlend;
        case ChoiceList::NoiseType:
            return kNoiseType;
        case ChoiceList::Deinterlace:
            return kDeinterlace;
        case ChoiceList::DisplacementType:
            return kDisplacementType;
        case ChoiceList::CameraFacing:
            return kCameraFacing;
        case ChoiceList::TextDecoration:
            return kTextDecoration;
        case ChoiceList::TextAlignment:
            return kTextAlignment;
        case ChoiceList::SceneChangeType:
            return kSceneChangeType;
        case ChoiceList::FigureList:
            return kFigureList;
        case ChoiceList::TransitionList:
            return kTransitionList;
    }
    return {};
}

std::span<const MovementSpec> movements()
{
    return kMovements;
}
std::span<const EffectSpec> effects()
{
    return kEffects;
}

const EffectSpec* findEffect(std::wstring_view name)
{
    for (const EffectSpec& e : kEffects)
        if (name == e.name) return &e;
    return nullptr;
}

const EffectSpec& effectOfClass(std::string_view className)
{
    for (const EffectSpec& e : kEffects)
        if (className == e.className) return e;
    // Only the built-in classes ask, each with its own name.
    std::abort();
}

}  // namespace Effect::Catalogue
