#include "media/resource/RenderTargetWindow.h"

#include "core/Failure.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "media/ImageService.h"
#include "media/resource/Brushes.h"
#include "platform/ui/Window.h"

namespace Media {

using namespace Platform::Draw;

namespace {

enum class Kind { solid, halfAlpha, element0, element1, gradient, fade };

struct BrushEntry {
    const char* key;
    Kind kind;
};

// The theme's brushes in list order.
constexpr BrushEntry brushTable[RenderTargetWindow::brushCount] = {
    {"Background", Kind::solid},
    {"WindowBorder", Kind::solid},
    {"WindowSeparator", Kind::solid},
    {"Grouping", Kind::solid},
    {"GroupingHover", Kind::solid},
    {"GroupingSelect", Kind::solid},
    {"Border", Kind::solid},
    {"BorderFocus", Kind::solid},
    {"BorderSelect", Kind::solid},
    {"Border", Kind::halfAlpha},
    {"Footer", Kind::solid},
    {"FooterProgress", Kind::element0},
    {"FooterProgress", Kind::element1},
    {"TitleHeader", Kind::solid},
    {"Text", Kind::solid},
    {"TextDisable", Kind::solid},
    {"TextSelect", Kind::solid},
    {"ButtonBody", Kind::solid},
    {"ButtonBodyHover", Kind::solid},
    {"ButtonBodyPress", Kind::solid},
    {"ButtonBodyDisable", Kind::solid},
    {"ButtonBodySelect", Kind::solid},
    {"SliderCursor", Kind::solid},
    {"TrackBarRange", Kind::solid},
    {"ZoomGauge", Kind::solid},
    {"ZoomGaugeHover", Kind::solid},
    {"ZoomGaugeOff", Kind::solid},
    {"ZoomGaugeOffHover", Kind::solid},
    {"Layer", Kind::solid},
    {"LayerHeader", Kind::solid},
    {"LayerHover", Kind::solid},
    {"LayerDisable", Kind::solid},
    {"LayerRange", Kind::solid},
    {"LayerRangeFrame", Kind::solid},
    {"ObjectVideo", Kind::gradient},
    {"ObjectVideoSelect", Kind::solid},
    {"ObjectVideoFilter", Kind::gradient},
    {"ObjectVideoFilterSelect", Kind::solid},
    {"ObjectAudio", Kind::gradient},
    {"ObjectAudioSelect", Kind::solid},
    {"ObjectAudioFilter", Kind::gradient},
    {"ObjectAudioFilterSelect", Kind::solid},
    {"ObjectControl", Kind::gradient},
    {"ObjectControlSelect", Kind::solid},
    {"ObjectAudio", Kind::fade},
    {"ClippingObject", Kind::fade},
    {"ClippingObjectMask", Kind::solid},
    {"ObjectHover", Kind::solid},
    {"ObjectSection", Kind::solid},
    {"ObjectWaveform", Kind::element0},
    {"ObjectWaveform", Kind::element1},
    {"FrameRangeSelect", Kind::solid},
    {"FrameRangeOutside", Kind::solid},
    {"FrameCursor", Kind::solid},
    {"FrameCursorWide", Kind::solid},
    {"PlayerCursor", Kind::solid},
    {"GuideLine", Kind::solid},
    {"GridLine", Kind::solid},
    {"Anchor", Kind::solid},
    {"AnchorLine", Kind::solid},
    {"AnchorIn", Kind::solid},
    {"AnchorOut", Kind::solid},
    {"AnchorSelect", Kind::solid},
    {"AnchorHover", Kind::solid},
    {"AnchorEdge", Kind::solid},
    {"HandleX", Kind::solid},
    {"HandleY", Kind::solid},
    {"HandleZ", Kind::solid},
    {"HandleXHover", Kind::solid},
    {"HandleYHover", Kind::solid},
    {"HandleZHover", Kind::solid},
    {"OutsideDisplay", Kind::solid},
    {"LevelMeterRed", Kind::element0},
    {"LevelMeterRed", Kind::element1},
    {"LevelMeterYellow", Kind::element0},
    {"LevelMeterYellow", Kind::element1},
    {"LevelMeterGreen", Kind::element0},
    {"LevelMeterGreen", Kind::element1},
};

constexpr std::array<int, RenderTargetWindow::imageCount> imageTable = {
    136, 138, 137, 133, 134, 141, 142, 149, 144, 145, 147, 148, 152, 153, 150, 151, 154, 155, 156, 157, 159, 160};

constexpr const char* place = "Media::RenderTargetWindow::createRenderTarget";

}  // namespace

const std::array<int, RenderTargetWindow::imageCount>& RenderTargetWindow::imageIds()
{
    return imageTable;
}

RenderTargetWindow::RenderTargetWindow(const System::IniFile* style)
    : RenderTarget(nullptr, &nestingCount_), style_(style)
{
    owner = this;
    for (int i = 0; i < brushCount; ++i) {
        const BrushEntry entry = brushTable[i];
        brushes_[i].setGenerator([this, entry](std::shared_ptr<Brush>* slot) {
            const System::IniFile* style = style_;
            if (!style) {
                auto* settings = System::getInstance<Setting::SettingService>();
                if (!settings) throw System::makeMessageException("Media::ThemeBrushList", "no style file.");
                style = &settings->styleConfig;
            }
            DeviceContext& t = *target;
            switch (entry.kind) {
                case Kind::solid:
                    *slot = Resource::ColorBrush::create(t, *style, entry.key);
                    break;
                case Kind::halfAlpha: {
                    auto b = Resource::ColorBrush::create(t, *style, entry.key);
                    Color c = b->color();
                    c.a *= 0.5f;
                    b->setColor(c);
                    *slot = b;
                    break;
                }
                case Kind::element0:
                    *slot = Resource::ColorBrush::create(t, *style, entry.key, 0);
                    break;
                case Kind::element1:
                    *slot = Resource::ColorBrush::create(t, *style, entry.key, 1);
                    break;
                case Kind::gradient:
                    *slot = Resource::GradientBrush::createFromStyle(t, *style, entry.key);
                    break;
                case Kind::fade:
                    *slot = Resource::GradientBrush::createFadeFromStyle(t, *style, entry.key, 0);
                    break;
            }
        });
    }
    for (int i = 0; i < imageCount; ++i) {
        const int id = imageTable[i];
        images_[i].setGenerator([this, id](std::shared_ptr<Bitmap>* slot) {
            const auto buffer =
                ImageService::get("Media::ThemeImageList").loadFromResource(L"Image" + std::to_wstring(id));
            if (!buffer) throw System::makeMessageException("Media::ThemeImageList", "image resource not found.");
            BitmapProperties props;
            props.pixelFormat = {87, AlphaMode::premultiplied};
            std::shared_ptr<Bitmap> bitmap;
            const HRESULT hr = target->createBitmap({buffer->width, buffer->height}, buffer->data.data(), buffer->pitch,
                                                    props, bitmap);
            if (failed(hr)) throw System::makeHResultException("target->CreateBitmap", "Media::ThemeImageList", hr);
            *slot = bitmap;
        });
    }
}

RenderTargetWindow::~RenderTargetWindow()
{
    for (auto& i : images_) i.reset();
    for (auto& b : brushes_) b.reset();
    if (hwnd_) Platform::Ui::setWindowImage(hwnd_, {});
}

void RenderTargetWindow::createRenderTarget(Platform::Ui::Hwnd hwnd)
{
    std::shared_ptr<Device> device;
    HRESULT hr = Direct2D.factory->createDevice(nullptr, device);
    if (failed(hr)) throw System::makeHResultException("Direct2D.factory->CreateHwndRenderTarget", place, hr);
    std::shared_ptr<DeviceContext> context;
    hr = device->createDeviceContext(context);
    if (failed(hr)) throw System::makeHResultException("hwndRenderTarget->QueryInterface", place, hr);
    target = context;
    hwnd_ = hwnd;
    for (auto& b : brushes_) b.reset();
    for (auto& i : images_) i.reset();
    const Platform::Ui::WindowRect client = Platform::Ui::getClientRect(hwnd);
    makeImage(client.width, client.height);
}

void RenderTargetWindow::makeImage(int32_t width, int32_t height)
{
    std::shared_ptr<Bitmap> bitmap;
    const HRESULT hr = target->createWindowBitmap(
        {static_cast<uint32_t>(std::max(width, 1)), static_cast<uint32_t>(std::max(height, 1))}, bitmap);
    if (failed(hr)) throw System::makeHResultException("Direct2D.factory->CreateHwndRenderTarget", place, hr);
    bitmap_ = bitmap;
    target->setTarget(bitmap_);
    area = {0, 0, width, height};
    if (hwnd_)
        Platform::Ui::setWindowImage(hwnd_,
                                     {bitmap_->data(), bitmap_->pitch(), static_cast<int>(bitmap_->pixelSize().width),
                                      static_cast<int>(bitmap_->pixelSize().height)});
}

bool RenderTargetWindow::resize(int32_t width, int32_t height)
{
    if (bitmap_ && area.width == width && area.height == height) return false;
    makeImage(width, height);
    return true;
}

const std::shared_ptr<Brush>& RenderTargetWindow::brush(int index)
{
    return brushes_.at(static_cast<size_t>(index)).createResource();
}

const std::shared_ptr<Bitmap>& RenderTargetWindow::image(int index)
{
    return images_.at(static_cast<size_t>(index)).createResource();
}

void RenderTargetWindow::drawEnded()
{
    ++framesEnded_;
    if (!bitmap_ || !hwnd_) return;
    const RectU d = bitmap_->takeDrawnArea();
    if (d.right <= d.left || d.bottom <= d.top) return;
    Platform::Ui::presentRect(hwnd_, {static_cast<int>(d.left), static_cast<int>(d.top),
                                      static_cast<int>(d.right - d.left), static_cast<int>(d.bottom - d.top)});
}

}  // namespace Media
