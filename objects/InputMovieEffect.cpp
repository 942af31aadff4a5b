#include "objects/InputMovieEffect.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cwchar>

#include "core/FileName.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "core/TranslateService.h"
#include "edit/EditBox.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effect/MovementDirectory.h"
#include "media/CacheKey.h"
#include "plugin/InputPlugin.h"
#include "plugin/InputService.h"
#include "render/CacheService.h"
#include "render/ObjectContext.h"

namespace Effect {

namespace {

constexpr const wchar_t* unsupportedFile = L"このファイルには対応していません";

InputMovieEffect::ToolTipHook& toolTipHook()
{
    static InputMovieEffect::ToolTipHook hook;
    return hook;
}

Plugin::InputService* inputService()
{
    return System::getInstance<Plugin::InputService>();
}

Edit::EditService* editServiceOf(const EffectBase::NotifyParam& param)
{
    if (param.scope && param.scope->getService()) return param.scope->getService();
    return Edit::EditService::instance();
}

Undo::UndoService* undoServiceOf(const EffectBase::NotifyParam& param)
{
    Edit::EditService* edit = editServiceOf(param);
    if (edit && edit->getUndoService()) return edit->getUndoService();
    return Undo::UndoService::instance();
}

// Seconds per scene frame.
double frameSeconds(int32_t rate, int32_t scale)
{
    return rate > 0 ? static_cast<double>(scale) / rate : 0.0;
}

const wchar_t* pixelFormatName(int32_t format)
{
    switch (format) {
        case 10:
            return L"RGBA64bit(HF64)";
        case 11:
            return L"RGBA64bit(PA64)";
        case 13:
            return L"YC48";
        case 87:
            return L"RGB32bit";
        case 88:
            return L"RGB24bit";
        case 107:
            return L"YUY2";
        default:
            return L"";
    }
}

}  // namespace

// ---------------------------------------------------------------------------

namespace MediaFiles {

std::wstring fileNameOf(const std::wstring& path)
{
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool filterAccepts(const std::wstring* filter, const std::wstring& path)
{
    if (!filter) return false;
    const std::wstring extension = System::FileName::getExtension(path);
    if (extension.empty()) return false;
    for (const std::wstring& e : System::FileName::getFilterExtensions(*filter))
        if (System::FileName::toLowerAscii(e) == extension) return true;
    return false;
}

std::wstring timeText(double seconds)
{
    const bool negative = seconds < 0;
    const double whole = std::trunc(std::fabs(seconds));
    const auto total = whole < 9.0e15 ? static_cast<long long>(whole) : 0LL;
    wchar_t buffer[64];
    std::swprintf(buffer, 64, L"%ls%02lld:%02lld:%02lld", negative ? L"-" : L"", total / 3600, total / 60 % 60,
                  total % 60);
    return buffer;
}

std::wstring numberText(double value)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    std::string text(buffer, result.ptr);
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return System::String::utf8ToWide(text);
}

bool changeInFocusedObject(EffectBase& effect, const std::function<void(Edit::UpdateSection& scope)>& change)
{
    Edit::EditService* edit = Edit::EditService::instance();
    if (!edit || !edit->getCurrentScene()) return false;
    const std::shared_ptr<Edit::Object> focused = edit->getCurrentScene()->focusObject;
    if (!focused || focused->layer < 0) return false;
    std::shared_ptr<EffectBase> self;
    for (const auto& e : focused->effects)
        if (e.get() == &effect) self = e;
    if (!self) return false;
    Edit::UpdateSection section(*edit);
    section.openUndoStep();
    if (Undo::UndoService* undo = edit->getUndoService()) undo->pushEffectUpdate(self);
    change(section);
    section.notifyObjectChanged = true;
    section.targetObject = focused;
    section.refreshTimeSetting = true;
    return true;
}

}  // namespace MediaFiles

// ---------------------------------------------------------------------------

InputMovieEffect::InputMovieEffect(EffectBase& self, Items items, int32_t mediaKind)
    : self_(self), items_(items), mediaKind_(mediaKind)
{
}

void InputMovieEffect::setToolTipHook(ToolTipHook hook)
{
    toolTipHook() = std::move(hook);
}

void InputMovieEffect::resetGeneration()
{
    std::lock_guard lock(infoMutex_);
    info_.generation = 0;
}

InputMovieEffect::MediaInfo InputMovieEffect::readSceneInfo() const
{
    MediaInfo info;
    info.hasVideo = info.hasAudio = true;
    const int32_t id = items_.scene->value;
    std::shared_ptr<Edit::Scene> scene = id != 0 ? Cache::findSceneByFileName(Cache::makeSceneFileName(id)) : nullptr;
    if (scene && scene->videoRate > 0) {
        info.length = (static_cast<double>(scene->lastFrame) + 1.0) * scene->videoScale / scene->videoRate;
        info.frameRate = scene->videoScale > 0 ? static_cast<double>(scene->videoRate) / scene->videoScale : 0.0;
    }
    info.usable = info.length != 0.0;
    return info;
}

InputMovieEffect::MediaInfo InputMovieEffect::updateMediaInfo()
{
    if (items_.scene) return readSceneInfo();
    Plugin::InputService* input = inputService();
    const int32_t current = input ? input->generation() : 1;
    {
        std::lock_guard lock(infoMutex_);
        if (info_.generation == current) return info_;
    }
    // Opened without the lock: a slow open holds up no other reader, and two
    // threads that both open store the same values.
    MediaInfo info;
    info.generation = current;
    std::shared_ptr<Plugin::InputFile> file;
    if (input && items_.file && !items_.file->path.empty()) file = input->getInputFile(items_.file->path, mediaKind_);
    if (file) {
        info.hasVideo = file->hasVideo();
        info.hasAudio = file->hasAudio();
        info.yuy2 = info.hasVideo && file->pixelFormat == 107;
        info.yc48 = info.hasVideo && file->pixelFormat == 13;
        if (file->flags & Plugin::InputFile::MultiTrack)
            info.trackCount =
                mediaKind_ == 2 ? file->audioTrackCount : std::max(file->videoTrackCount, file->audioTrackCount);
        if (mediaKind_ == 2)
            info.length =
                file->samplingRate > 0 ? static_cast<double>(file->audioSampleCount) / file->samplingRate : 0.0;
        else
            info.length = file->rate > 0 ? static_cast<double>(file->frameCount) * file->scale / file->rate : 0.0;
        info.frameRate = mediaKind_ == 1 && file->scale > 0 ? static_cast<double>(file->rate) / file->scale : 0.0;
    }
    info.usable = file && (mediaKind_ == 2 ? info.hasAudio : info.hasVideo);
    std::lock_guard lock(infoMutex_);
    info_ = info;
    return info;
}

bool InputMovieEffect::movesByRange() const
{
    const MovementBase* range = MovementDirectory::movieRange();
    return range && items_.position->movement == range;
}

bool InputMovieEffect::movesByNoMove() const
{
    const MovementBase* none = MovementDirectory::noMovePointer();
    return none && items_.position->movement == none;
}

bool InputMovieEffect::speedIsFixed() const
{
    const MovementBase* none = MovementDirectory::noMovePointer();
    return none && items_.speed->movement == none;
}

bool InputMovieEffect::loops() const
{
    return items_.loop && items_.loop->value;
}

bool InputMovieEffect::playsInReverse() const
{
    return items_.speed->valueAt(0) < 0 && positionIsStart();
}

InputMovieEffect::PlayRange InputMovieEffect::getPlayRange(const MediaInfo& info) const
{
    PlayRange r{0.0, info.length};
    if (!movesByRange()) return r;
    r.start = std::clamp(items_.position->valueAt(0), 0.0, std::max(info.length, 0.0));
    const double end = items_.position->valueAt(1);
    r.end = end > 0 && end <= info.length ? std::max(end, r.start) : info.length;
    return r;
}

double InputMovieEffect::getTimeAtFrame(const Layout& layout, int32_t rate, int32_t scale, double x) const
{
    const double step = frameSeconds(rate, scale);
    const double p0 = items_.position->valueAt(0);
    if (speedIsFixed()) return p0 + (x - layout.start) * step * items_.speed->valueAt(0) / 100.0;
    static const std::vector<int32_t> none;
    const std::vector<int32_t>& mids = layout.midPoints ? *layout.midPoints : none;
    const double offset = std::floor(x) - layout.start;
    const auto section = static_cast<int32_t>(std::upper_bound(mids.begin(), mids.end(), offset) - mids.begin());
    double sum = 0.0;
    int32_t sectionStart = layout.start;
    for (int32_t i = 0; i < section; ++i) {
        const int32_t from = i == 0 ? layout.start : layout.start + mids[i - 1];
        const int32_t to = layout.start + mids[i];
        sum += (to - from) * step * items_.speed->valueAt(i) / 100.0;
        sectionStart = to;
    }
    return p0 + sum + (x - sectionStart) * step * items_.speed->valueAt(section) / 100.0;
}

double InputMovieEffect::applyLoop(double t, const PlayRange& range) const
{
    const double length = range.end - range.start;
    const bool reverse = playsInReverse();
    if (loops()) {
        if (length <= 0) return range.start;
        double a = std::fmod(t - range.start, length);
        if (reverse && a > 0)
            a -= length;
        else if (!reverse && a < 0)
            a += length;
        t = range.start + a;
    }
    if (reverse) t += length;
    return t;
}

namespace {

// The time before the loop: the position as a start or as the time itself.
double rawTime(const InputMovieEffect& effect, const EffectItemNumber& position, const Render::ObjectContextBase& ctx)
{
    if (!effect.positionIsStart()) return static_cast<float>(position.getValue(ctx.valueContext()));
    if (!ctx.object || !ctx.scene) return position.valueAt(0);
    const InputMovieEffect::Layout layout{ctx.object->start, ctx.object->end, &ctx.object->midPoints};
    return effect.getTimeAtFrame(layout, ctx.scene->videoRate, ctx.scene->videoScale, ctx.time + ctx.playOffset);
}

}  // namespace

double InputMovieEffect::getVideoTime(const Render::ObjectContextBase& ctx, const MediaInfo& info) const
{
    const PlayRange range = getPlayRange(info);
    const double t = applyLoop(rawTime(*this, *items_.position, ctx), range);
    // A movie runs on through a scene change's before-picture.
    const double upper = ctx.playOffset > 0 && positionIsStart() ? info.length : range.end;
    return std::min(std::max(t, range.start), upper);
}

double InputMovieEffect::getAudioTime(const Render::ObjectContextBase& ctx, const MediaInfo& info) const
{
    const PlayRange range = getPlayRange(info);
    const double t = applyLoop(rawTime(*this, *items_.position, ctx), range);
    // Backwards the range is played from its end down to its start: the end
    // itself is the first sample, the start lies past the last.
    const bool inside = playsInReverse() ? t > range.start && t <= range.end : t >= range.start && t < range.end;
    return inside ? t : info.length + 1.0;
}

bool InputMovieEffect::getAudioRead(const Render::ObjectContextBase& ctx, const MediaInfo& info, AudioRead& read) const
{
    if (!info.usable || !ctx.scene || !ctx.object) return false;
    const double time = getAudioTime(ctx, info);
    // length + 1 marks a time outside the range; backwards the length itself is the first sample.
    if (!(time <= info.length)) return false;
    const int32_t section = ctx.sectionTime.index;
    const double speed = items_.speed->valueAt(section) / 100.0;
    double rate = speed;
    // An animated position that runs backwards in this section plays its sound backwards.
    if (!positionIsStart() && items_.position->valueAt(section + 1) < items_.position->valueAt(section)) rate = -rate;
    read.base = time - std::fabs(speed) * (ctx.frame - ctx.object->start) *
                           frameSeconds(ctx.scene->videoRate, ctx.scene->videoScale);
    read.rate = rate;
    const Render::SampleRange range = ctx.getFrameSampleRange();
    read.start = {range.offsetInObject, static_cast<uint32_t>(std::max(range.sampleRate, 0))};
    read.count = static_cast<uint32_t>(std::max(range.sampleCount, 0));
    if (read.count == 0 || read.start.rate == 0) return false;
    // The cache plays a backwards block as the stretch after its start
    // reversed: starting one block earlier makes the block end at the time of
    // the frame, so the sound neither runs a frame ahead of the picture nor
    // misses the first backwards frame.
    if (rate < 0) read.base -= std::fabs(rate) * read.count / read.start.rate;
    return true;
}

uint32_t InputMovieEffect::getTrack(const MediaInfo& info) const
{
    if (!track_ || !info.usable || info.trackCount <= 1) return 0;
    return static_cast<uint32_t>(std::clamp(track_->value, 0, info.trackCount - 1));
}

const std::wstring& InputMovieEffect::mediaName() const
{
    static const std::wstring none;
    if (items_.file && !items_.scene) return items_.file->path;
    if (!items_.scene) return none;
    thread_local std::wstring sceneName;
    sceneName = Cache::makeSceneFileName(items_.scene->value);
    return sceneName;
}

// ---------------------------------------------------------------------------
// Keeping the object in step with its media (UI thread, inside the edit scope)

Edit::Scene* InputMovieEffect::sceneOf(const EffectBase::NotifyParam& param) const
{
    if (param.scope && param.scope->scene) return param.scope->scene.get();
    Edit::EditService* edit = editServiceOf(param);
    return edit ? edit->getCurrentScene().get() : nullptr;
}

void InputMovieEffect::markChanged(EffectBase::NotifyParam& param, bool updateLayers) const
{
    if (!param.scope) return;
    param.scope->notifyObjectChanged = true;
    if (param.object) param.scope->targetObject = param.object;
    param.scope->refreshSettingPanel = true;
    param.scope->refreshTimeSetting = true;
    param.scope->refreshColorSetting = true;
    if (updateLayers) param.scope->updateLayers = true;
}

bool InputMovieEffect::fitObjectLength(EffectBase::NotifyParam& param, bool reset)
{
    if (!param.object || !positionIsStart() || !speedIsFixed() || loops() || !param.object->midPoints.empty())
        return false;
    const MediaInfo info = updateMediaInfo();
    if (!info.usable) return false;
    Edit::Scene* scene = sceneOf(param);
    if (!scene || scene->videoScale <= 0) return false;
    const PlayRange range = getPlayRange(info);
    double c = movesByNoMove() ? items_.position->valueAt(0) : range.start;
    double b = range.end;
    if (reset) {
        const double first = info.length < 0 ? info.length : 0.0;
        items_.position->setValue(first, 0);
        if (movesByRange())
            items_.position->setValue(std::clamp(info.length, items_.position->valueAt(0), info.length), 1);
        c = 0.0;
        b = info.length;
    }
    const double speed = items_.speed->valueAt(0) / 100.0;
    if (!(std::fabs(speed) > slowestFittedSpeed)) return false;
    const double frames = std::fabs((b - c) / speed) * scene->videoRate / scene->videoScale;
    const auto n = static_cast<int32_t>(std::clamp<double>(std::lround(std::min(frames, 2.0e9)), 1.0, 2.0e9));
    Edit::Object& object = *param.object;
    if (!reset && int64_t{n} >= int64_t{object.end} - object.start + 1) return false;
    if (param.code != EffectBase::notifyFileDropped) {
        if (param.code != EffectBase::notifyStartMoved && param.code != EffectBase::notifyEndMoved)
            if (Undo::UndoService* undo = undoServiceOf(param)) undo->pushObjectUpdate(param.object);
        markChanged(param, true);
    }
    scene->fitObjectLength(object, n, param.code == EffectBase::notifyStartMoved);
    return true;
}

bool InputMovieEffect::fitObjectLengthToSpeed(EffectBase::NotifyParam& param)
{
    if (!param.object || !positionIsStart() || !speedIsFixed() || loops() || !param.object->midPoints.empty())
        return false;
    const MediaInfo info = updateMediaInfo();
    if (!info.usable) return false;
    Edit::Scene* scene = sceneOf(param);
    if (!scene || scene->videoScale <= 0) return false;
    const double speed = items_.speed->valueAt(0) / 100.0;
    if (!(std::fabs(speed) > slowestFittedSpeed)) return false;
    const PlayRange range = getPlayRange(info);
    const double frames = std::fabs((range.end - range.start) / speed) * scene->videoRate / scene->videoScale;
    const auto n = static_cast<int32_t>(std::clamp<double>(std::lround(std::min(frames, 2.0e9)), 1.0, 2.0e9));
    if (Undo::UndoService* undo = undoServiceOf(param)) undo->pushObjectUpdate(param.object);
    markChanged(param, true);
    scene->fitObjectLength(*param.object, n, false);
    return true;
}

bool InputMovieEffect::adjustToObjectChange(EffectBase::NotifyParam& param)
{
    if (!param.object || !positionIsStart() || !speedIsFixed() || loops()) return false;
    if (param.code == EffectBase::notifySplit && !param.source) return false;
    const MediaInfo info = updateMediaInfo();
    if (!info.usable) return false;
    if (movesByRange() && (param.code == EffectBase::notifyStartMoved || param.code == EffectBase::notifyEndMoved)) {
        Edit::EditService* edit = editServiceOf(param);
        if (edit && edit->getSettings().fixedMovieTimeRange) return false;
    }
    Edit::Scene* scene = sceneOf(param);
    if (!scene || scene->videoScale <= 0) return false;
    const Edit::Object& now = *param.object;
    Layout old{now.start, now.end, &now.midPoints};
    if (param.code == EffectBase::notifySplit) old = {param.source->start, param.source->end, &param.source->midPoints};
    if (param.code == EffectBase::notifyStartMoved) old.start = param.frame;
    if (param.code == EffectBase::notifyEndMoved) old.end = param.frame;
    const bool startChanged = now.start != old.start;
    const bool endChanged = now.end != old.end;
    const auto t = [&](int32_t frame) {
        return getTimeAtFrame(old, scene->videoRate, scene->videoScale, static_cast<double>(frame));
    };

    const PlayRange range = getPlayRange(info);
    const double d0 = movesByNoMove() ? items_.position->valueAt(0) : range.start;
    double d = d0;
    double e = range.end;
    if (items_.speed->valueAt(0) < 0) {
        // Backwards the range start is where the object ends and its end where it starts.
        if (endChanged) d = t(now.end + 1) + range.end - d0;
        if (startChanged) e = t(now.start) + range.end - d0;
    } else {
        if (startChanged) d = t(now.start);
        if (endChanged) e = t(now.end + 1);
    }
    if (param.code != EffectBase::notifySplit)
        if (Undo::UndoService* undo = undoServiceOf(param)) undo->pushEffectUpdate(param.effect);
    markChanged(param, false);
    const double length = std::max(info.length, 0.0);
    items_.position->setValue(std::clamp(d, 0.0, length), 0);
    if (movesByRange()) {
        const double first = items_.position->valueAt(0);
        items_.position->setValue(std::clamp(e, first, std::max(first, length)), 1);
    }
    if (param.code == EffectBase::notifyStartMoved || param.code == EffectBase::notifyEndMoved)
        fitObjectLength(param, false);
    return true;
}

bool InputMovieEffect::fileCommand(EffectBase::NotifyParam& param, const CommandOptions& options)
{
    Plugin::InputService* input = inputService();
    const auto noteAudio = [&] {
        if (!options.withAudio) return;
        const MediaInfo info = updateMediaInfo();
        const bool current = input && info.generation == input->generation();
        options.withAudio->value = current && info.hasAudio ? 1 : 0;
    };
    switch (param.code) {
        case EffectBase::notifyItemChanged: {
            if (param.item == items_.speed) return fitObjectLengthToSpeed(param);
            if (track_ && param.item == track_) {
                resetGeneration();
                if (!items_.file || items_.file->path.empty()) return false;
                return updateMediaInfo().usable;
            }
            resetGeneration();
            if (!items_.file) return false;
            if (options.rebuildPanelOnFile && param.scope) param.scope->refreshEffectPanels();
            if (items_.file->path.empty()) {
                noteAudio();
                return false;
            }
            bool result = false;
            if (updateMediaInfo().usable) {
                fitObjectLength(param, true);
                result = true;
            } else {
                items_.file->path.clear();
                resetGeneration();
                Edit::postErrorBox(unsupportedFile);
            }
            noteAudio();
            return result;
        }
        case EffectBase::notifyFileDropped:
            resetGeneration();
            if (!items_.file) return false;
            items_.file->path = System::FileName::expanded(param.path);
            fitObjectLength(param, true);
            noteAudio();
            return true;
        case EffectBase::notifySplit:
        case EffectBase::notifyStartMoved:
        case EffectBase::notifyEndMoved:
            return adjustToObjectChange(param);
        case EffectBase::notifyMediaInfo:
            return showMediaInfo();
        default:
            return false;
    }
}

// ---------------------------------------------------------------------------

std::wstring InputMovieEffect::getMediaInfoText()
{
    if (!items_.file || items_.file->path.empty()) return {};
    const std::wstring& path = items_.file->path;
    Plugin::InputService* input = inputService();
    std::shared_ptr<Plugin::InputFile> file = input ? input->getInputFile(path, mediaKind_) : nullptr;
    if (!file) return path;
    const double length =
        mediaKind_ == 2
            ? (file->samplingRate > 0 ? static_cast<double>(file->audioSampleCount) / file->samplingRate : 0.0)
            : (file->rate > 0 ? static_cast<double>(file->frameCount) * file->scale / file->rate : 0.0);
    std::wstring text = path + L"\nTotalTime: " + MediaFiles::timeText(length) + L"\n";
    if (file->hasVideo())
        text += L"Video: " + std::to_wstring(file->width) + L" x " + std::to_wstring(file->height) + L" / " +
                MediaFiles::numberText(
                    Edit::toFrameRate(static_cast<int32_t>(file->rate), static_cast<int32_t>(file->scale))) +
                L"fps / " + pixelFormatName(file->pixelFormat) + L"\n";
    if (file->hasAudio()) {
        const wchar_t* format = file->sampleFormat == 1 ? L"PCM" : file->sampleFormat == 3 ? L"PCM(float)" : L"";
        text += L"Audio: " + MediaFiles::numberText(file->samplingRate / 1000.0) + L"khz / " +
                std::to_wstring(file->channels) + L"ch / " + format + std::to_wstring(file->bitsPerSample) + L"bit\n";
    }
    std::wstring reader = file->owner ? file->owner->name : std::wstring();
    if (auto* translate = System::getInstance<Translate::TranslateService>()) reader = translate->translateMenu(reader);
    return text + L"Plugin: " + reader;
}

bool InputMovieEffect::showMediaInfo()
{
    const std::wstring text = getMediaInfoText();
    if (text.empty()) return false;
    showToolTip(text);
    return true;
}

void InputMovieEffect::showToolTip(const std::wstring& text)
{
    if (toolTipHook()) toolTipHook()(text);
}

double InputMovieEffect::PositionConverter::toText(double seconds, bool bound) const
{
    if (!(frameRate > 0)) return seconds;
    return std::round(seconds * frameRate) + (bound ? 0.0 : 1.0);
}

double InputMovieEffect::PositionConverter::fromText(double value, bool bound) const
{
    if (!(frameRate > 0)) return value;
    return (value - (bound ? 0.0 : 1.0)) / frameRate;
}

InputMovieEffect::PositionConverter InputMovieEffect::getPositionConverter()
{
    const MediaInfo info = updateMediaInfo();
    return {info.usable ? info.frameRate : 0.0};
}

// ---------------------------------------------------------------------------

InputMultiTrackMovieEffect::InputMultiTrackMovieEffect(EffectBase& self, Items items, EffectItemInteger* track,
                                                       int32_t mediaKind)
    : InputMovieEffect(self, items, mediaKind)
{
    track_ = track;
}

void InputMultiTrackMovieEffect::updateTrackItem()
{
    if (!track_) return;
    const MediaInfo info = updateMediaInfo();
    const bool several = info.usable && info.trackCount > 1;
    track_->maximum = several ? info.trackCount - 1 : 0;
    track_->shown = several;
}

}  // namespace Effect
