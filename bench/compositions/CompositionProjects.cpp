#include "bench/compositions/CompositionProjects.h"

#include <charconv>
#include <cwchar>
#include <functional>
#include <stdexcept>

#include "core/StringConvert.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/SetEffectCommand.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/EffectItem.h"

namespace BenchProjects {

namespace {

using ObjectPtr = std::shared_ptr<Edit::Object>;

// The project's number form whatever the process locale.
std::string number(double v)
{
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 3).ptr;
    return std::string(text, end);
}

// The object goes on the layer over every frame of the composition.
ObjectPtr place(Edit::EditService& edit, const wchar_t* source, int layer, const BenchInputs::Sizes& s)
{
    Edit::EditCommand::createObject(edit, source, layer, 0,
                                    [&](Edit::Object* object, Edit::UpdateSection&) { object->end = s.frames - 1; });
    ObjectPtr object = edit.getCurrentScene()->focusObject;
    if (!object || object->layer != layer || object->start != 0)
        throw std::runtime_error("cannot create " + System::String::wideToUtf8(source));
    return object;
}

Effect::EffectBase& effectOf(Edit::Object& object, const wchar_t* name)
{
    for (const auto& e : object.effects)
        if (std::wcscmp(e->name, name) == 0) return *e;
    throw std::runtime_error("object has no " + System::String::wideToUtf8(name));
}

void set(Edit::Object& object, const wchar_t* effect, const wchar_t* item, const std::string& text)
{
    for (Effect::EffectItem* i : effectOf(object, effect).items)
        if (i->name == item) {
            i->fromString(text);
            return;
        }
    throw std::runtime_error(System::String::wideToUtf8(effect) + " has no " + System::String::wideToUtf8(item));
}

// A value per key point (start, mid points, end) of a linear movement.
std::string linear(const Edit::Object& object, const std::function<double(int)>& at)
{
    std::string text = number(at(object.start)) + ",";
    for (int32_t m : object.midPoints) text += number(at(m)) + ",";
    return text + number(at(object.end)) + ",直線移動,0";
}

double lerp(double a, double b, int frame, int frames)
{
    return a + (b - a) * frame / (frames - 1);
}

// The output's X and Y put the object's centre relative to the frame's.
void placeLinear(Edit::Object& object, const BenchInputs::Sizes& s, double w, double h, double x0, double y0, double x1,
                 double y1)
{
    set(object, L"標準描画", L"X",
        linear(object, [&](int f) { return lerp(x0, x1, f, s.frames) + w / 2 - s.width / 2.0; }));
    set(object, L"標準描画", L"Y",
        linear(object, [&](int f) { return lerp(y0, y1, f, s.frames) + h / 2 - s.height / 2.0; }));
}

void background(Edit::EditService& edit, const BenchInputs::Sizes& s)
{
    const ObjectPtr o = place(edit, L"図形", 0, s);
    set(*o, L"図形", L"図形の種類", "背景");
    set(*o, L"図形", L"色", "203040");
}

double scaleOf(const BenchInputs::Sizes& s)
{
    return s.width / 1920.0;
}

void layers(Edit::EditService& edit, const std::string& in, const BenchInputs::Sizes& s, bool blendBlur)
{
    background(edit, s);
    const ObjectPtr photo = place(edit, L"画像ファイル", 1, s);
    set(*photo, L"画像ファイル", L"ファイル", in + "/photo.png");
    if (blendBlur) {
        Edit::EditCommand::setEffect(edit, L"ぼかし", photo, &effectOf(*photo, L"画像ファイル"), false);
        set(*photo, L"ぼかし", L"範囲", number(10 * scaleOf(s)));
    }
    for (int k = 1; k <= 4; ++k) {
        const ObjectPtr sprite = place(edit, L"画像ファイル", k + 1, s);
        set(*sprite, L"画像ファイル", L"ファイル", in + "/sprite" + std::to_string(k) + ".png");
        double x0, y0, x1, y1;
        spritePosition(s, k, 0, x0, y0);
        spritePosition(s, k, s.frames - 1, x1, y1);
        placeLinear(*sprite, s, s.spriteWidth, s.spriteHeight, x0, y0, x1, y1);
        set(*sprite, L"標準描画", L"透明度", "50");
        if (blendBlur && k >= 3) set(*sprite, L"標準描画", L"合成モード", "加算");
    }
}

void texts(Edit::EditService& edit, const BenchInputs::Sizes& s)
{
    background(edit, s);
    struct Line {
        const char* text;
        const char* colour;
        double x0, y0, x1, y1;
        int fadeStart, fadeEnd;
    } const lines[3] = {{"こんにちは、世界 Hello World", "ffffff", 100, 150, 700, 250, 0, 30},
                        {"動画編集ベンチマーク Layer 2", "ffd040", 1100, 480, 250, 430, 30, 60},
                        {"The quick brown fox 日本語テキスト", "80e0ff", 200, 850, 800, 750, 60, 90}};
    const double k = scaleOf(s);
    for (int i = 0; i < 3; ++i) {
        const Line& line = lines[i];
        const ObjectPtr o = place(edit, L"テキスト", i + 1, s);
        // Key points where the fade begins and ends, so that the opacity is linear between them.
        const int fadeStart = line.fadeStart * s.frames / 300, fadeEnd = line.fadeEnd * s.frames / 300;
        if (fadeStart > 0) Edit::EditCommand::createSection(edit, o, fadeStart);
        Edit::EditCommand::createSection(edit, o, fadeEnd);
        set(*o, L"テキスト", L"テキスト", line.text);
        set(*o, L"テキスト", L"サイズ", number(72 * k));
        set(*o, L"テキスト", L"フォント", "Noto Sans CJK JP");
        set(*o, L"テキスト", L"文字色", line.colour);
        set(*o, L"テキスト", L"影・縁色", "000000");
        set(*o, L"テキスト", L"文字装飾", "縁取り文字");
        set(*o, L"テキスト", L"文字揃え", "左寄せ[上]");
        // The text's top-left corner is its place: left-aligned at the top, X and Y are that corner.
        set(*o, L"標準描画", L"X",
            linear(*o, [&](int f) { return k * lerp(line.x0, line.x1, f, s.frames) - s.width / 2.0; }));
        set(*o, L"標準描画", L"Y",
            linear(*o, [&](int f) { return k * lerp(line.y0, line.y1, f, s.frames) - s.height / 2.0; }));
        set(*o, L"標準描画", L"透明度", linear(*o, [&](int f) {
            return f <= fadeStart ? 100.0 : f >= fadeEnd ? 0.0 : 100.0 * (fadeEnd - f) / (fadeEnd - fadeStart);
        }));
    }
}

void movie(Edit::EditService& edit, const std::string& in, const BenchInputs::Sizes& s)
{
    background(edit, s);
    const ObjectPtr video = place(edit, L"動画ファイル", 1, s);
    set(*video, L"動画ファイル", L"ファイル", in + "/movie.avi");
    set(*video, L"映像再生", L"拡大率", "50");  // centred: (480, 270) at full size
    const ObjectPtr music = place(edit, L"音声ファイル", 2, s);
    set(*music, L"音声ファイル", L"ファイル", in + "/music.wav");
    const ObjectPtr tone = place(edit, L"音声ファイル", 3, s);
    set(*tone, L"音声ファイル", L"ファイル", in + "/tone.wav");
}

}  // namespace

const char* compositionName(int composition)
{
    static const char* const names[] = {"layers", "blend-blur", "text", "movie"};
    return composition >= 1 && composition <= compositionCount ? names[composition - 1] : "";
}

void spritePosition(const BenchInputs::Sizes& s, int sprite, int frame, double& x, double& y)
{
    static const double path[4][4] = {{0, 60, 1440, 60}, {1440, 360, 0, 360}, {200, 0, 1240, 720}, {1240, 0, 200, 720}};
    const double* p = path[sprite - 1];
    const double k = scaleOf(s);
    x = k * lerp(p[0], p[2], frame, s.frames);
    y = k * lerp(p[1], p[3], frame, s.frames);
}

void build(Edit::EditService& edit, int composition, const std::string& inputFolder, const BenchInputs::Sizes& s)
{
    auto& scene = *edit.getCurrentScene();
    scene.width = s.width;
    scene.height = s.height;
    scene.videoRate = 30;
    scene.videoScale = 1;
    scene.audioRate = s.sampleRate;
    switch (composition) {
        case 1:
            layers(edit, inputFolder, s, false);
            break;
        case 2:
            layers(edit, inputFolder, s, true);
            break;
        case 3:
            texts(edit, s);
            break;
        case 4:
            movie(edit, inputFolder, s);
            break;
        default:
            throw std::runtime_error("no composition " + std::to_string(composition));
    }
    Edit::UpdateSection section(edit);
    section.updateLayers = true;
}

}  // namespace BenchProjects
