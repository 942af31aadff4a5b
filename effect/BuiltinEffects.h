#pragma once
// The built-in effect classes. Each carries its catalogue definition (name,
// kind, media, target, category) and builds its items from the catalogue in
// declaration order; what an effect does when rendered is added by the
// subsystems that specify it, on top of the defaults of Effect::EffectBase.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "effect/BuiltinCatalogue.h"
#include "effect/EffectBase.h"
#include "effect/EffectItem.h"

namespace Effect {

// Every built-in effect class, in registration order.
#define TORIVA_BUILTIN_EFFECTS(X) \
    X(MovieLoad)                  \
    X(ImageLoad)                  \
    X(AudioLoad)                  \
    X(ModelLoad)                  \
    X(TextInput)                  \
    X(FigureLoad)                 \
    X(SceneLoad)                  \
    X(FrameLoad)                  \
    X(AudioBufferLoad)            \
    X(BeforeObjectLoad)           \
    X(VideoOutput)                \
    X(AudioOutput)                \
    X(MovieOutput)                \
    X(SimpleOutput)               \
    X(ParticleOutput)             \
    X(PartEffect)                 \
    X(GroupControl)               \
    X(GroupAudioControl)          \
    X(CameraControl)              \
    X(TimeControl)                \
    X(WaveImageInput)             \
    X(ColorFilter)                \
    X(GradationFilter)            \
    X(MonochromeFilter)           \
    X(ColorChangeFilter)          \
    X(ExpandedColorFilter)        \
    X(ClipFilter)                 \
    X(LineClipFilter)             \
    X(AngleClipFilter)            \
    X(MaskFilter)                 \
    X(BokashiFilter)              \
    X(BokehFilter)                \
    X(BlurFilter)                 \
    X(BlurDirectionFilter)        \
    X(BorderBlurFilter)           \
    X(GlowFilter)                 \
    X(BloomFilter)                \
    X(FlashFilter)                \
    X(DiffusionFilter)            \
    X(LightFilter)                \
    X(ColorShiftFilter)           \
    X(BorderFilter)               \
    X(FrameLineFilter)            \
    X(DropShadowFilter)           \
    X(BevelFilter)                \
    X(ChromaKeyFilter)            \
    X(LuminanceKeyFilter)         \
    X(ColorKeyFilter)             \
    X(EdgeFilter)                 \
    X(RippleFilter)               \
    X(RasterFilter)               \
    X(PolarFilter)                \
    X(DisplacementFilter)         \
    X(ResizeFilter)               \
    X(ShapeFilter)                \
    X(NoiseReductionFilter)       \
    X(DeinterlaceFilter)          \
    X(NoiseFilter)                \
    X(MosaicFilter)               \
    X(TempDraw)                   \
    X(ImageLoop)                  \
    X(ObjectDivide)               \
    X(FadeFilter)                 \
    X(WipeFilter)                 \
    X(SceneChange)                \
    X(QuakeFilter)                \
    X(ScriptEdit)                 \
    X(CameraLight)                \
    X(CameraLightAmbient)         \
    X(CameraLightBloom)           \
    X(MaterialSetting)            \
    X(CameraOption)               \
    X(BasicMove)                  \
    X(BasicScale)                 \
    X(BasicAlpha)                 \
    X(BasicAngle)                 \
    X(BasicExpand)                \
    X(BasicInvert)                \
    X(AudioFadeFilter)            \
    X(AudioMonoFilter)            \
    X(AudioVolume)

// The items of a catalogue row, appended to the owner's item list in order.
// Effects of another base (the text source is a script effect) build theirs
// with this too.
std::vector<std::unique_ptr<EffectItem>> makeCatalogueItems(EffectBase& owner, const Catalogue::EffectSpec& entry);

class BuiltinEffect : public EffectBase {
public:
    explicit BuiltinEffect(const Catalogue::EffectSpec& entry);
    ~BuiltinEffect() override;

    // The source a new object of this output starts with (the particle
    // output names the figure source), or none.
    EffectDefine* getDefaultInputEffect() override;
    // The controls that act on the layers below answer with their layer
    // count item; every other effect keeps the base behaviour.
    EffectItem& getLayerRange() override;
    // Built-in effects draw their own object only; those that run scripts or
    // other scenes say otherwise.
    bool staysInItsObject() const override;

    const Catalogue::EffectSpec& getSpec() const { return spec_; }
    // The item of that name, or null.
    EffectItem* findItem(std::wstring_view name) const;

private:
    const Catalogue::EffectSpec& spec_;
    std::vector<std::unique_ptr<EffectItem>> ownedItems_;
};

// The classes that give built-in effects their work live in the folders
// above this one: the application installs their constructors by class name
// ("Effect::BokashiFilter") before the effect service starts, and a row
// without one registers its item-only class below.
using BuiltinConstructor = std::function<std::shared_ptr<EffectBase>()>;
using BuiltinConstructorTable = std::unordered_map<std::string, BuiltinConstructor>;
void setBuiltinConstructors(BuiltinConstructorTable table);
const BuiltinConstructorTable& builtinConstructors();

// The item-only class of each row: its items and the defaults of
// EffectBase. It leaves the row's class name to the real class, which the
// constructor table installs.
namespace ItemOnly {
#define TORIVA_DECLARE_BUILTIN_EFFECT(Class)                       \
    class Class : public BuiltinEffect {                           \
    public:                                                        \
        static constexpr const char* typeName = "Effect::" #Class; \
        static const wchar_t* effectName();                        \
        Class();                                                   \
        std::shared_ptr<EffectBase> create() override;             \
    };

TORIVA_BUILTIN_EFFECTS(TORIVA_DECLARE_BUILTIN_EFFECT)
#undef TORIVA_DECLARE_BUILTIN_EFFECT
}  // namespace ItemOnly

}  // namespace Effect
