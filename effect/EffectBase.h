#pragma once
// An effect instance in an object's effect stack, and the prototype that an
// effect definition keeps for its type. Concrete effects override the
// operations they need; every operation has a default here.
//
// Threads. Three kinds of thread call an effect:
// - a render worker's request thread walks a scene for one frame holding
//   the project lock shared: it reads items and pre-loads, and may not
//   change the project or draw;
// - that worker's object thread runs the per-object work the walk posted, in
//   posting order; the video object thread holds the GPU lock while it
//   runs them.
//   It reads items (the walk's shared lock is still held for it), draws into
//   the context's buffers and may keep per-instance drawing state, but it
//   changes no item and no object;
// - the UI thread runs edit commands and setting controls inside an edit
//   scope (the project lock held exclusively, no render walking): it may
//   change items, objects and the scope's flags, and takes the GPU lock
//   itself when it touches GPU objects.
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

    // What the settings panel and the edit commands tell an effect
    // (NotifyParam::code), with the field each notice fills.
    enum NotifyCode : int32_t {
        notifyItemChanged = 1,   // item: changed in the setting panel
        notifyFileDropped = 2,   // path: a file dropped on the object
        notifySplit = 3,         // source: the object this piece was split from
        notifyStartMoved = 4,    // frame: the object's start before a drag
        notifyEndMoved = 5,      // frame: the object's end before a drag
        notifyTrackChanged = 6,  // track: the sound track chosen
        notifyMediaInfo = 100,   // shows the information of the object's media
    };
    struct NotifyParam {
        int32_t code = 0;
        Edit::UpdateSection* scope = nullptr;
        std::shared_ptr<Edit::Object> object;
        std::shared_ptr<EffectBase> effect;
        EffectItem* item = nullptr;
        std::wstring path;
        std::shared_ptr<Edit::Object> source;
        int32_t frame = 0;
        int32_t track = 0;
    };

    // A sound's timeline waveform: 128 (minimum, maximum) byte pairs a second.
    using Waveform = std::shared_ptr<const System::AlignedBuffer>;

    // Target equals media unless the effect says otherwise.
    EffectBase(const wchar_t* name, uint8_t kind, uint8_t media);
    EffectBase(const EffectBase&) = delete;
    EffectBase& operator=(const EffectBase&) = delete;
    virtual ~EffectBase();

    // Request thread (the walk): reads the items and asks the caches for the
    // frame's media ahead of the draw; a nested scene may be rendered here.
    virtual void preLoadVideo(Render::ObjectContext& ctx);
    virtual void preLoadAudio(Render::AudioObjectContext& ctx);

    // Video object thread, GPU lock held: the draws of one object's frame.
    virtual std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::ObjectContext& ctx);
    virtual void outputVideo(Render::ObjectContext& ctx, Media::ResourceBuffer& image);
    virtual void collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height);
    // The view is filled in place: its type belongs to the renderer. Also on
    // the request thread, which orders objects under a camera by it: reads
    // items only.
    virtual void getOutputView(Render::ObjectContext& ctx, Render::OutputView& view);
    // The input is released when the default fails.
    virtual std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                               std::unique_ptr<Media::ResourceBuffer> input);
    virtual void controlVideo(Render::ObjectContext& ctx);
    // Request thread, reading items only: the size of the image inputVideo
    // hands over at the context's frame, when that is known without drawing
    // or loading anything and every pixel of it is opaque. False by default.
    virtual bool peekOpaqueVideo(Render::ObjectContext& ctx, uint32_t& width, uint32_t& height);
    // Whether all the effect does at a frame lands in its object's image and
    // in the frame under the object, and neither a later frame nor another
    // object reads anything of it (no script, no state shared on): an object
    // of such effects may go undrawn where an opaque object above covers the
    // whole frame. False unless the effect says so.
    virtual bool staysInItsObject() const;

    // Audio object thread, no GPU lock: one object's samples of a frame.
    virtual std::unique_ptr<Media::AudioBlockBuffer> inputAudio(Render::AudioObjectContext& ctx);
    virtual void outputAudio(Render::AudioObjectContext& ctx, Media::AudioBlockBuffer& block);
    virtual std::unique_ptr<Media::AudioBlockBuffer> filterAudio(Render::AudioObjectContext& ctx,
                                                                 std::unique_ptr<Media::AudioBlockBuffer> input);
    virtual void controlAudio(Render::AudioObjectContext& ctx);

    // UI thread, under the project lock: what the timeline, the menus and
    // the edit commands ask of the effect. getLayerRange is read by the walk
    // as well (shared lock).
    // The source to pair with this output, or none.
    virtual EffectDefine* getDefaultInputEffect();
    virtual std::wstring getDisplayName();
    // The same into the caller's string: a repaint that shows it each time
    // allocates nothing once the string has room, where the effect writes it
    // in place (those named after their file do).
    virtual void writeDisplayName(std::wstring& out);
    // Selector 0: carries sound (non-zero yes); 1: number of sound tracks.
    virtual int32_t hasAudio(int32_t selector);
    virtual EffectItem& getLayerRange();
    virtual Waveform getWaveform();
    virtual double getWaveformPosition(Render::ObjectContextBase& ctx);

    // UI thread, inside an edit scope: handle drags, notices, drops and the
    // setting panel. They may change the items and set the scope's flags.
    virtual bool anchorEvent(Anchor::AnchorEvent& event);
    virtual bool command(NotifyParam& param);
    virtual bool isDropFileSupported(const std::wstring& path);
    virtual void initializeValue();
    virtual void updateItemState();
    virtual void setupSettingControl(Component::EffectSetting& setting);

    // UI thread (or start-up): a new effect of this type, and the resources
    // the instances of a type share, made once for the prototype when the
    // type registers and handed to each instance the definition makes.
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
