#include "effect/EffectBase.h"

#include "core/Failure.h"
#include "effect/EffectHooks.h"
#include "effect/EffectItem.h"

namespace Effect {

namespace {

[[noreturn]] void notImplemented(const char* place)
{
    throw System::makeMessageException(place, "not implement.");
}

}  // namespace

EffectBase::EffectBase(const wchar_t* name, uint8_t kind, uint8_t media)
    : name(name), kind(kind), media(media), target(media)
{
}

EffectBase::~EffectBase() = default;

std::unique_ptr<Media::ResourceBuffer> EffectBase::inputVideo(Render::ObjectContext&)
{
    notImplemented("Effect::EffectBase::inputVideo");
}

void EffectBase::preLoadVideo(Render::ObjectContext&) {}

void EffectBase::outputVideo(Render::ObjectContext&, Media::ResourceBuffer&)
{
    notImplemented("Effect::EffectBase::outputVideo");
}

void EffectBase::collectAnchor(Render::ObjectContext&, int32_t, int32_t) {}

void EffectBase::getOutputView(Render::ObjectContext&, Render::OutputView&)
{
    notImplemented("Effect::EffectBase::getOutputView");
}

// The input image is a by-value parameter: it is released by the time the
// failure reaches the caller.
std::unique_ptr<Media::ResourceBuffer> EffectBase::filterVideo(Render::ObjectContext&,
                                                               std::unique_ptr<Media::ResourceBuffer>)
{
    notImplemented("Effect::EffectBase::filterVideo");
}

void EffectBase::controlVideo(Render::ObjectContext&) {}

bool EffectBase::peekOpaqueVideo(Render::ObjectContext&, uint32_t&, uint32_t&)
{
    return false;
}

bool EffectBase::staysInItsObject() const
{
    return false;
}

std::unique_ptr<Media::AudioBlockBuffer> EffectBase::inputAudio(Render::AudioObjectContext&)
{
    notImplemented("Effect::EffectBase::inputAudio");
}

void EffectBase::preLoadAudio(Render::AudioObjectContext&) {}

void EffectBase::outputAudio(Render::AudioObjectContext&, Media::AudioBlockBuffer&)
{
    notImplemented("Effect::EffectBase::outputAudio");
}

std::unique_ptr<Media::AudioBlockBuffer> EffectBase::filterAudio(Render::AudioObjectContext&,
                                                                 std::unique_ptr<Media::AudioBlockBuffer>)
{
    notImplemented("Effect::EffectBase::filterAudio");
}

void EffectBase::controlAudio(Render::AudioObjectContext&) {}

EffectDefine* EffectBase::getDefaultInputEffect()
{
    return nullptr;
}

std::wstring EffectBase::getDisplayName()
{
    return Hooks::translateEffect(name);
}

void EffectBase::writeDisplayName(std::wstring& out)
{
    out = getDisplayName();
}

int32_t EffectBase::hasAudio(int32_t)
{
    return 0;
}

EffectItem& EffectBase::getLayerRange()
{
    notImplemented("Effect::EffectBase::getLayerRange");
}

EffectBase::Waveform EffectBase::getWaveform()
{
    return {};
}

double EffectBase::getWaveformPosition(Render::ObjectContextBase&)
{
    notImplemented("Effect::EffectBase::getWaveformPosition");
}

bool EffectBase::anchorEvent(Anchor::AnchorEvent&)
{
    notImplemented("Effect::EffectBase::anchorEvent");
}

bool EffectBase::command(NotifyParam&)
{
    return false;
}

bool EffectBase::isDropFileSupported(const std::wstring&)
{
    return false;
}

void EffectBase::initializeValue() {}

void EffectBase::updateItemState() {}

void EffectBase::setupSettingControl(Component::EffectSetting&) {}

void EffectBase::createCommonResource() {}

void EffectBase::shareResource(EffectBase&) {}

void EffectBase::setItemData(const EffectBase& other)
{
    if (other.items.size() != items.size())
        throw System::makeMessageException("Effect::EffectBase::setItemData", "different number of items.");
    if (&other == this) return;
    for (size_t k = 0; k < items.size(); ++k) items[k]->copyFrom(*other.items[k]);
}

}  // namespace Effect
