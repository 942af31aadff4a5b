#include "plugin/InputService.h"

#include <algorithm>
#include <shared_mutex>

#include "core/ErrorDialog.h"
#include "core/Failure.h"
#include "core/FileName.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/SettingService.h"
#include "core/StringConvert.h"
#include "effect/RegistryHooks.h"
#include "media/CacheKey.h"

namespace Plugin {

namespace {

InputService::PluginLoader& pluginLoader()
{
    static InputService::PluginLoader loader;
    return loader;
}

// The service whose lists the registry's hooks read.
InputService* hooked = nullptr;

}  // namespace

// ---------------------------------------------------------------------------
// Open-file cache

std::shared_ptr<InputFile> InputService::FileHandleCache::getOrOpen(const std::wstring& key, const Opener& opener)
{
    std::unique_lock lock(mutex_);
    if (const auto it = positions_.find(key); it != positions_.end()) {
        entries_.splice(entries_.begin(), entries_, it->second);
        std::shared_ptr<InputFile> file = it->second->file;
        if (file || !opener) return file;
    } else if (!opener) {
        return nullptr;
    }
    std::shared_ptr<InputFile> file;
    try {
        file = opener(*this);
    } catch (...) {
        releaseDropped(lock);
        throw;
    }
    releaseDropped(lock);
    return file;
}

void InputService::FileHandleCache::insert(const std::wstring& key, std::shared_ptr<InputFile> file)
{
    if (const auto it = positions_.find(key); it != positions_.end()) {
        total_ -= it->second->weight;
        dropped_.push_back(std::move(it->second->file));
        entries_.erase(it->second);
        positions_.erase(it);
    }
    entries_.push_front(Entry{1, std::move(file), key});
    positions_[key] = entries_.begin();
    total_ += 1;
    trim();
}

void InputService::FileHandleCache::trim()
{
    while (total_ > limit_ && !entries_.empty()) {
        Entry& last = entries_.back();
        total_ -= last.weight;
        positions_.erase(last.key);
        dropped_.push_back(std::move(last.file));
        entries_.pop_back();
    }
}

void InputService::FileHandleCache::releaseDropped(std::unique_lock<std::mutex>& lock)
{
    std::vector<std::shared_ptr<InputFile>> dropped;
    dropped.swap(dropped_);
    lock.unlock();
    // A reader's file may take its time to close (decoders, plug-in handles):
    // not while other threads wait for the cache.
    dropped.clear();
}

void InputService::FileHandleCache::setLimit(int64_t limit)
{
    std::unique_lock lock(mutex_);
    limit_ = limit;
    trim();
    releaseDropped(lock);
}

void InputService::FileHandleCache::clear()
{
    std::unique_lock lock(mutex_);
    positions_.clear();
    for (auto& entry : entries_) dropped_.push_back(std::move(entry.file));
    entries_.clear();
    total_ = 0;
    releaseDropped(lock);
}

int64_t InputService::FileHandleCache::limit() const
{
    std::lock_guard lock(mutex_);
    return limit_;
}

int64_t InputService::FileHandleCache::totalWeight() const
{
    std::lock_guard lock(mutex_);
    return total_;
}

std::vector<std::wstring> InputService::FileHandleCache::keys() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::wstring> out;
    for (const auto& entry : entries_) out.push_back(entry.key);
    return out;
}

// ---------------------------------------------------------------------------
// Extension lists

void InputService::ExtensionList::add(const std::wstring& extension, const std::shared_ptr<InputPlugin>& reader)
{
    auto [it, added] = readers.try_emplace(extension);
    if (added) order.push_back(extension);
    it->second.push_back(reader);
}

void InputService::ExtensionList::buildFilter(const wchar_t* label)
{
    std::wstring patterns;
    for (const auto& extension : order) {
        if (!patterns.empty()) patterns += L';';
        patterns += L"*." + extension;
    }
    filter = std::wstring(label) + L" (" + patterns + L")";
    filter += L'\0';
    filter += patterns;
    filter += L'\0';
}

// ---------------------------------------------------------------------------
// Service

InputService::InputService() : InputService(Setting::SettingService::mainSettingsFile()) {}

InputService::InputService(System::IniFile& settingsFile) : settingsFile_(settingsFile)
{
    binding_ = std::make_unique<System::Config::SectionBinding>(section_, settingsFile_);
    cache_.setLimit(fileHandleMax_);
    registerBuiltinReaders(*this);
    if (const PluginLoader& loader = pluginLoader()) loader(*this);
    updateExtTypeList();
    installHooks();
}

InputService::~InputService()
{
    removeHooks();
    // Files go before the readers that opened them.
    closeAllFiles();
    std::unique_lock lock(listLock_);
    video_ = {};
    audio_ = {};
    image_ = {};
    plugins_.clear();
}

void InputService::setPluginLoader(PluginLoader loader)
{
    pluginLoader() = std::move(loader);
}

bool InputService::registerReader(const char* className, const ReaderFactory& create)
{
    try {
        std::shared_ptr<InputPlugin> reader = create();
        if (!reader) throw System::makeMessageException("Plugin::InputService::registerPlugin", "not implement.");
        System::Log::infoW("Plugin::InputService::registerPlugin", L"register input plugin [%s]", reader->name);
        std::unique_lock lock(listLock_);
        reader->initializeSetting(nextPriority_, settingsFile_);
        plugins_.push_back(std::move(reader));
        ++nextPriority_;
        return true;
    } catch (const std::exception& e) {
        System::ErrorDialog::showError(System::String::fromAnsi(
            System::String::formatNarrow("failed to register input plugin. [%s]\n\n%s", className, e.what())));
        return false;
    }
}

void InputService::updateExtTypeList()
{
    const char* place = "Plugin::InputService::updateExtTypeList";
    ExtensionList video, audio, image;
    std::unique_lock lock(listLock_);
    std::sort(plugins_.begin(), plugins_.end(), [](const auto& a, const auto& b) { return a->priority < b->priority; });
    for (const auto& reader : plugins_) {
        for (const auto& extension : reader->getExtensions()) {
            if (reader->flags & InputPlugin::ReadsVideo) {
                video.add(extension, reader);
                System::Log::infoW(place, L"[Video] %s -> [%s]", extension, reader->name);
            }
            if (reader->flags & InputPlugin::ReadsAudio) {
                audio.add(extension, reader);
                System::Log::infoW(place, L"[Audio] %s -> [%s]", extension, reader->name);
            }
            if (reader->flags & InputPlugin::ReadsImage) {
                image.add(extension, reader);
                System::Log::infoW(place, L"[Image] %s -> [%s]", extension, reader->name);
            }
        }
    }
    video.buildFilter(L"VideoFile");
    audio.buildFilter(L"AudioFile");
    image.buildFilter(L"ImageFile");
    video_ = std::move(video);
    audio_ = std::move(audio);
    image_ = std::move(image);
    lock.unlock();
    generation_.fetch_add(1, std::memory_order_acq_rel);
    if (hooked == this) {
        Effect::RegistryHooks::setFileFilter(Effect::Catalogue::FileFilter::Video, videoFilter());
        Effect::RegistryHooks::setFileFilter(Effect::Catalogue::FileFilter::Audio, audioFilter());
        Effect::RegistryHooks::setFileFilter(Effect::Catalogue::FileFilter::Image, imageFilter());
    }
}

std::shared_ptr<InputFile> InputService::openFile(const std::wstring& name, int32_t kind)
{
    const char* place = "Plugin::InputService::openFile";
    std::wstring path = name;
    int32_t track = 0;
    if (!name.empty() && name[0] == L':') {
        const uint32_t index = name.size() > 1 ? static_cast<uint32_t>(name[1]) - L'0' : 0xFFFFFFFFu;
        if (index > 50) throw System::makeFormattedNoteException(place, "invalid track index.", L"%s", name);
        track = static_cast<int32_t>(index);
        path = name.substr(2);
    }
    System::Log::infoW(place, L"open media file [%s]:%d", path, track);

    std::vector<std::shared_ptr<InputPlugin>> candidates =
        readersOf(System::FileName::getExtension(path), kind == 1 ? 1 : 2);
    if (candidates.empty()) throw System::makeFormattedNoteException(place, "not supported file.", L"%s", path);

    std::shared_ptr<InputFile> file;
    for (const auto& reader : candidates) {
        file = reader->open(path, track);
        if (file) {
            file->owner = reader.get();
            break;
        }
    }
    if (!file) throw System::makeFormattedNoteException(place, "can not open file.", L"%s", path);
    if (kind == 1 && !file->hasVideo())
        throw System::makeFormattedNoteException(place, "file is no video.", L"%s", path);
    if (kind != 1 && !file->hasAudio())
        throw System::makeFormattedNoteException(place, "file is no audio.", L"%s", path);
    return file;
}

std::shared_ptr<InputFile> InputService::getInputFile(const std::wstring& name, int32_t kind)
{
    if (name.empty()) return nullptr;
    try {
        // Two words of captures, held inside the function object: a hit
        // allocates nothing.
        const struct {
            const std::wstring& name;
            int32_t kind;
        } wanted{name, kind};
        std::shared_ptr<InputFile> file = cache_.getOrOpen(name, [this, &wanted](FileHandleCache& cache) {
            std::shared_ptr<InputFile> opened = openFile(wanted.name, wanted.kind);
            if (opened->frameCount > 1 || opened->hasAudio()) cache.insert(wanted.name, opened);
            return opened;
        });
        if (file && ((kind == 1 && file->hasVideo()) || (kind == 2 && file->hasAudio()))) return file;
        return nullptr;
    } catch (const std::exception&) {
        // The error is in the log already; callers treat empty as unreadable.
        return nullptr;
    }
}

std::shared_ptr<InputFile> InputService::getVideoOrAudioFile(const std::wstring& name)
{
    // A sound file no video reader takes is asked for as sound at once: the
    // refused video attempt would log an error for a file that is fine.
    const std::wstring path = name.size() > 1 && name[0] == L':' ? name.substr(2) : name;
    if (!readersOf(System::FileName::getExtension(path), 1).empty())
        if (auto file = getInputFile(name, 1)) return file;
    return getInputFile(name, 2);
}

void InputService::setFileHandleMax(int32_t count)
{
    fileHandleMax_ = count;
    trimFileHandleCache();
}

void InputService::trimFileHandleCache()
{
    cache_.setLimit(fileHandleMax_);
}

void InputService::closeAllFiles()
{
    cache_.clear();
    generation_.fetch_add(1, std::memory_order_acq_rel);
}

std::wstring InputService::makeMultiTrackFileName(const std::wstring& path, uint32_t track)
{
    return Cache::makeMultiTrackFileName(path, track);
}

std::vector<std::shared_ptr<InputPlugin>> InputService::plugins() const
{
    std::shared_lock lock(listLock_);
    return plugins_;
}

std::wstring InputService::videoFilter() const
{
    std::shared_lock lock(listLock_);
    return video_.filter;
}

std::wstring InputService::audioFilter() const
{
    std::shared_lock lock(listLock_);
    return audio_.filter;
}

std::wstring InputService::imageFilter() const
{
    std::shared_lock lock(listLock_);
    return image_.filter;
}

std::vector<std::wstring> InputService::videoExtensions() const
{
    std::shared_lock lock(listLock_);
    return video_.order;
}

std::vector<std::wstring> InputService::audioExtensions() const
{
    std::shared_lock lock(listLock_);
    return audio_.order;
}

std::vector<std::wstring> InputService::imageExtensions() const
{
    std::shared_lock lock(listLock_);
    return image_.order;
}

std::vector<std::shared_ptr<InputPlugin>> InputService::readersOf(const std::wstring& extension, int32_t kind) const
{
    std::shared_lock lock(listLock_);
    const ExtensionList& list = kind == 1 ? video_ : kind == 8 ? image_ : audio_;
    const auto it = list.readers.find(extension);
    return it == list.readers.end() ? std::vector<std::shared_ptr<InputPlugin>>() : it->second;
}

void InputService::installHooks()
{
    hooked = this;
    Effect::InputProbes probes = Effect::RegistryHooks::inputProbes();
    probes.openInput = [this](const std::wstring& path, Effect::InputFileInfo& info) {
        const std::shared_ptr<InputFile> file = getVideoOrAudioFile(path);
        if (!file) return false;
        info.hasVideo = file->hasVideo();
        info.frameCount = file->frameCount;
        info.hasAudio = file->hasAudio();
        if (info.hasVideo) {
            info.width = file->width;
            info.height = file->height;
            info.rate = static_cast<int32_t>(file->rate);
            info.scale = static_cast<int32_t>(file->scale);
        }
        if (info.hasAudio) info.audioRate = file->samplingRate;
        return true;
    };
    probes.videoExtensions = [this] { return videoExtensions(); };
    probes.audioExtensions = [this] { return audioExtensions(); };
    Effect::RegistryHooks::setInputProbes(std::move(probes));
    Effect::RegistryHooks::setFileFilter(Effect::Catalogue::FileFilter::Video, videoFilter());
    Effect::RegistryHooks::setFileFilter(Effect::Catalogue::FileFilter::Audio, audioFilter());
    Effect::RegistryHooks::setFileFilter(Effect::Catalogue::FileFilter::Image, imageFilter());
}

void InputService::removeHooks()
{
    if (hooked != this) return;
    hooked = nullptr;
    Effect::InputProbes probes = Effect::RegistryHooks::inputProbes();
    probes.openInput = nullptr;
    probes.videoExtensions = nullptr;
    probes.audioExtensions = nullptr;
    Effect::RegistryHooks::setInputProbes(std::move(probes));
}

}  // namespace Plugin
