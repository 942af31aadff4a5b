#pragma once
// An effect instance in an object's effect stack, and the prototype that an
// effect definition keeps for its type. Concrete effects override the
// operations they need; every operation has a default here.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/AlignedBuffer.h"
#include "core/IniFile.h"

namespace Render {
class ObjectContext;
class ObjectContextBase;
class AudioObjectContext;
class OutputView;
}  // namespace Render
namespace Media {
class ResourceBuffer;
class AudioBuffer;
using AudioBlockBuffer = AudioBuffer;
}  // namespace Media
namespace Anchor {
class AnchorEvent;
}
namespace Edit {
class Object;
class UpdateSection;
}  // namespace Edit
namespace Component {
class EffectSetting;
}

namespace Effect {

class EffectDefine;
class EffectItem;

// An item value that could not be written, with the effect and the item it
// belongs to, so that a save can say which object failed and why.
class ItemWriteError : public std::runtime_error {
public:
    ItemWriteError(std::wstring effect, std::wstring item, const std::string& reason)
        : std::runtime_error(reason), effect(std::move(effect)), item(std::move(item))
    {
    }
    std::wstring effect;
    std::wstring item;
};

class EffectBase {
public:
    enum Kind : uint8_t { kindInput = 1, kindOutput = 2, kindFilter = 3, kindControl = 4 };
    enum MediaFlag : uint8_t { mediaVideo = 1, mediaAudio = 2, mediaCamera = 4 };

    // What the settings panel and the edit commands tell an effect.
    struct NotifyParam {
        int32_t code = 0;  // 1 item changed, 2 file dropped, 3 split, 4/5 file notes, 6 sound track, 100 media info
        Edit::UpdateSection* scope = nullptr;
        std::shared_ptr<Edit::Object> object;
        std::shared_ptr<EffectBase> effect;
        EffectItem* item = nullptr;            // code 1
        std::wstring path;                     // code 2
        std::shared_ptr<Edit::Object> source;  // code 3: the object the piece was split from
        int32_t frame = 0;                     // codes 4 and 5: the start or end frame before the drag
        int32_t track = 0;                     // code 6
    };

    // A sound's timeline waveform: 128 (minimum, maximum) byte pairs a second.
    using Waveform = std::shared_ptr<const System::AlignedBuffer>;

    // Target equals media unless the effect says otherwise.
    EffectBase(const wchar_t* name, uint8_t kind, uint8_t media);
    EffectBase(const EffectBase&) = delete;
    EffectBase& operator=(const EffectBase&) = delete;
    virtual ~EffectBase();

    virtual std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::ObjectContext& ctx);
    virtual void preLoadVideo(Render::ObjectContext& ctx);
    virtual void outputVideo(Render::ObjectContext& ctx, Media::ResourceBuffer& image);
    virtual void collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height);
    // The view is filled in place: its type belongs to the renderer.
    virtual void getOutputView(Render::ObjectContext& ctx, Render::OutputView& view);
    // The input is released when the default fails.
    virtual std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                               std::unique_ptr<Media::ResourceBuffer> input);
    virtual void controlVideo(Render::ObjectContext& ctx);
    virtual std::unique_ptr<Media::AudioBlockBuffer> inputAudio(Render::AudioObjectContext& ctx);
    virtual void preLoadAudio(Render::AudioObjectContext& ctx);
    virtual void outputAudio(Render::AudioObjectContext& ctx, Media::AudioBlockBuffer& block);
    virtual std::unique_ptr<Media::AudioBlockBuffer> filterAudio(Render::AudioObjectContext& ctx,
                                                                 std::unique_ptr<Media::AudioBlockBuffer> input);
    virtual void controlAudio(Render::AudioObjectContext& ctx);
    // The source to pair with this output, or none.
    virtual EffectDefine* getDefaultInputEffect();
    virtual std::wstring getDisplayName();
    // Selector 0: carries sound (non-zero yes); 1: number of sound tracks.
    virtual int32_t hasAudio(int32_t selector);
    virtual EffectItem& getLayerRange();
    virtual Waveform getWaveform();
    virtual double getWaveformPosition(Render::ObjectContextBase& ctx);
    virtual bool anchorEvent(Anchor::AnchorEvent& event);
    virtual bool command(NotifyParam& param);
    virtual bool isDropFileSupported(const std::wstring& path);
    virtual void initializeValue();
    virtual void updateItemState();
    virtual void setupSettingControl(Component::EffectSetting& setting);
    virtual std::shared_ptr<EffectBase> create() = 0;
    virtual void createCommonResource();
    virtual void shareResource(EffectBase& other);

    // Copies every item value of another effect of the same definition; the
    // flags are not copied. Throws and copies nothing when the counts differ.
    void setItemData(const EffectBase& other);

    // The effect as the body of an INI section: "effect.name", the flags that
    // are set, then one line per item in item order. An item that cannot
    // write its value throws ItemWriteError.
    void saveIniSectionParameter(System::IniFile::Save& save) const;
    // Reads the flags and the item values; a malformed item value is logged
    // and skipped, a malformed flag fails the reading.
    void loadIniSectionParameter(const System::IniFile::SectionRef& section);
    // A section of a legacy scene file.
    void loadKmoSectionParameter(const System::IniFile::SectionRef& section);
    // The item a legacy key names through the "OldScript." section of the
    // effect configuration, or null.
    EffectItem* findKmoItem(const std::wstring& key) const;

    const wchar_t* name;
    uint8_t kind;
    uint8_t media;
    uint8_t target;
    const wchar_t* category = L"";
    std::vector<EffectItem*> items;
    bool disable = false;
    bool hide = false;
    bool lock = false;
};

}  // namespace Effect
