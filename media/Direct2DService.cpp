#include "media/Direct2DService.h"

#include "core/Failure.h"
#include "core/SettingService.h"

namespace Media {

namespace {

Direct2DService* current = nullptr;

}  // namespace

Direct2DService::Direct2DService()
{
    const char* place = "Media::Direct2DService::Direct2DService";
    if (current) throw System::makeMessageException(place, "singleton instance already created.");
    Platform::Draw::HRESULT hr = Platform::Draw::Factory::create(factory);
    if (Platform::Draw::failed(hr)) throw System::makeHResultException("D2D1CreateFactory", place, hr);
    hr = Platform::Text::TextFactory::create(writeFactory);
    if (Platform::Draw::failed(hr)) throw System::makeHResultException("DWriteCreateFactory", place, hr);
    // The font menu keeps its settings in the main settings file, which the
    // program opens first; without it (tools, tests) no font is registered
    // and names resolve to the default family.
    if (Setting::SettingService::mainSettingsReference()) fonts.registerFont();
    current = this;
}

Direct2DService::~Direct2DService()
{
    if (current == this) current = nullptr;
}

Direct2DService& Direct2DService::Get()
{
    if (!current) throw System::makeMessageException("Media::Direct2DService::Get", "singleton instance not created.");
    return *current;
}

Direct2DService* Direct2DService::find()
{
    return current;
}

}  // namespace Media
