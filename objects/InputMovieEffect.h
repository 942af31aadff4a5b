#pragma once
// The timing shared by the sources that play media along the timeline (movie
// and audio files, scenes, the waveform): what the media is, which media time
// a frame shows, which samples a block reads, and how the object follows its
// media when the file, the speed or the object's edges change.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "effect/EffectBase.h"
#include "render/AudioCache.h"

namespace Edit {
class Scene;
class UpdateSection;
}  // namespace Edit
namespace Plugin {
class InputFile;
}

namespace Effect {

class EffectItemCheck;
class EffectItemFile;
class EffectItemInteger;
class EffectItemNumber;

class InputMovieEffect {
public:
    // One consistent reading of the media: render workers and the UI thread
    // refresh it at the same moment, so every reader works on a copy.
    struct MediaInfo {
        double length = 0.0;     // seconds
        double frameRate = 0.0;  // 0 for sound and before a file was read
        int32_t trackCount = 0;
        int32_t generation = 0;
        bool hasVideo = false;
        bool hasAudio = false;
        bool yuy2 = false;
        bool yc48 = false;
        bool usable = false;
    };
    struct PlayRange {
        double start = 0.0;
        double end = 0.0;
    };
    // An object's frames as a time mapping sees them.
    struct Layout {
        int32_t start = 0;
        int32_t end = 0;
        const std::vector<int32_t>* midPoints = nullptr;
    };
    struct Items {
        EffectItemNumber* position = nullptr;
        EffectItemNumber* speed = nullptr;
        EffectItemFile* file = nullptr;      // absent in the scene source
        EffectItemInteger* scene = nullptr;  // only in the scene source
        EffectItemCheck* loop = nullptr;     // may be absent
    };
    // What one block of sound asks of the audio cache.
    struct AudioRead {
        Cache::AudioCache::Start start;
        uint32_t count = 0;
        double base = 0.0;
        double rate = 0.0;
    };

    // Speeds at or below this (in parts of 1) are too slow to fit an object to.
    static constexpr double slowestFittedSpeed = 0.09999989718198776;

    // mediaKind 1 reads video, 2 sound.
    InputMovieEffect(EffectBase& self, Items items, int32_t mediaKind);
    InputMovieEffect(const InputMovieEffect&) = delete;
    InputMovieEffect& operator=(const InputMovieEffect&) = delete;

    MediaInfo updateMediaInfo();
    // The next use reads the media again.
    void resetGeneration();

    bool movesByRange() const;
    bool movesByNoMove() const;
    // 移動無し or 再生範囲: the position is a start, not the media time itself.
    bool positionIsStart() const { return movesByRange() || movesByNoMove(); }
    bool speedIsFixed() const;
    bool loops() const;
    bool playsInReverse() const;

    PlayRange getPlayRange(const MediaInfo& info) const;
    // The media time of a (fractional) scene frame over a layout.
    double getTimeAtFrame(const Layout& layout, int32_t rate, int32_t scale, double x) const;
    double applyLoop(double t, const PlayRange& range) const;
    double getVideoTime(const Render::ObjectContextBase& ctx, const MediaInfo& info) const;
    // length + 1 outside the play range.
    double getAudioTime(const Render::ObjectContextBase& ctx, const MediaInfo& info) const;
    // False when the block lies outside the media.
    bool getAudioRead(const Render::ObjectContextBase& ctx, const MediaInfo& info, AudioRead& read) const;
    // 0 unless the media has several tracks and a track item chooses one.
    uint32_t getTrack(const MediaInfo& info) const;
    // The name the caches know the media by.
    // The file's path, or the scene's name (in a buffer of the calling
    // thread, valid until its next call).
    const std::wstring& mediaName() const;

    // The notifications of the file sources (codes 1 to 5 and 100). The movie
    // source sets the two flags.
    struct CommandOptions {
        bool rebuildPanelOnFile = false;
        EffectItemInteger* withAudio = nullptr;  // "音声付き"
    };
    bool fileCommand(EffectBase::NotifyParam& param, const CommandOptions& options);
    bool fitObjectLength(EffectBase::NotifyParam& param, bool reset);
    bool fitObjectLengthToSpeed(EffectBase::NotifyParam& param);
    bool adjustToObjectChange(EffectBase::NotifyParam& param);

    // The tooltip text of the media, the path alone when it does not open,
    // empty without a file.
    std::wstring getMediaInfoText();
    bool showMediaInfo();
    using ToolTipHook = std::function<void(const std::wstring& text)>;
    // The window framework shows the tooltip under the mouse; without it nothing is shown.
    static void setToolTipHook(ToolTipHook hook);
    static void showToolTip(const std::wstring& text);

    // The settings panel's position converters when positions are shown in
    // frames: seconds to the frame number shown (1 based) and back; the
    // slider bound leaves the 1 out. Without a usable frame rate both pass
    // the value through.
    struct PositionConverter {
        double frameRate = 0.0;
        double toText(double seconds, bool bound = false) const;
        double fromText(double value, bool bound = false) const;
    };
    PositionConverter getPositionConverter();

    int32_t mediaKind() const { return mediaKind_; }

protected:
    EffectBase& self_;
    Items items_;
    EffectItemInteger* track_ = nullptr;

private:
    MediaInfo readSceneInfo() const;
    Edit::Scene* sceneOf(const EffectBase::NotifyParam& param) const;
    void markChanged(EffectBase::NotifyParam& param, bool updateLayers) const;

    const int32_t mediaKind_;
    mutable std::mutex infoMutex_;
    MediaInfo info_;
};

// Adds the track choice of files with several tracks.
class InputMultiTrackMovieEffect : public InputMovieEffect {
public:
    InputMultiTrackMovieEffect(EffectBase& self, Items items, EffectItemInteger* track, int32_t mediaKind);
    // The track item shows, with its maximum, only for several tracks.
    void updateTrackItem();
    EffectItemInteger* trackItem() const { return track_; }
};

// Shared by the file sources.
namespace MediaFiles {
// The part after the last separator.
std::wstring fileNameOf(const std::wstring& path);
// Whether the extension is one of the filter's.
bool filterAccepts(const std::wstring* filter, const std::wstring& path);
// "%s%02d:%02d:%02d" of the truncated seconds, "-" first when negative.
std::wstring timeText(double seconds);
// "%f" without trailing zeros and point.
std::wstring numberText(double value);
// A menu's change of an effect of the current scene's focused object: one
// edit scope with an undo step and an effect record, the content marked
// changed and the time panel refreshed. False (nothing changed) once the
// effect belongs to no focused object.
bool changeInFocusedObject(EffectBase& effect, const std::function<void(Edit::UpdateSection& scope)>& change);
}  // namespace MediaFiles

}  // namespace Effect
