#pragma once
// The one place through which the program opens media files. It owns the
// readers, picks the candidates for a file by its extension, tries them in
// priority order, and keeps a bounded number of opened movies alive in a
// least-recently-used cache so that the media caches reading a file frame by
// frame do not reopen it. It publishes the extension lists and file-dialog
// filters of video, audio and still images.
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Config.h"
#include "platform/os/ReadWriteLock.h"
#include "plugin/InputPlugin.h"

namespace System {
class IniFile;
}

namespace Plugin {

class InputService {
public:
    enum Kind : int32_t { Video = 1, Audio = 2 };

    class FileHandleCache {
    public:
        // Runs under the cache's lock; it inserts what it wants kept.
        using Opener = std::function<std::shared_ptr<InputFile>(FileHandleCache& cache)>;

        explicit FileHandleCache(int64_t limit) : limit_(limit) {}
        FileHandleCache(const FileHandleCache&) = delete;
        FileHandleCache& operator=(const FileHandleCache&) = delete;

        // A hit becomes the most recent entry; a miss calls the opener with the
        // lock held, so files are opened through the cache one at a time.
        std::shared_ptr<InputFile> getOrOpen(const std::wstring& key, const Opener& opener);
        // Only from inside an opener.
        void insert(const std::wstring& key, std::shared_ptr<InputFile> file);
        void setLimit(int64_t limit);
        void clear();

        int64_t limit() const;
        int64_t totalWeight() const;
        // The keys, most recent first.
        std::vector<std::wstring> keys() const;

    private:
        struct Entry {
            int64_t weight = 1;
            std::shared_ptr<InputFile> file;
            std::wstring key;
        };
        void trim();
        // Files dropped under the lock are closed after it is released.
        void releaseDropped(std::unique_lock<std::mutex>& lock);

        std::list<Entry> entries_;
        std::unordered_map<std::wstring, std::list<Entry>::iterator> positions_;
        int64_t limit_;
        int64_t total_ = 0;
        std::vector<std::shared_ptr<InputFile>> dropped_;
        mutable std::mutex mutex_;
    };

    using ReaderFactory = std::function<std::shared_ptr<InputPlugin>()>;
    // Registers the readers that live in their own DLLs (the plug-in host);
    // runs once during construction after the built-in readers.
    using PluginLoader = std::function<void(InputService& service)>;

    // On the main settings file.
    InputService();
    explicit InputService(System::IniFile& settingsFile);
    ~InputService();
    InputService(const InputService&) = delete;
    InputService& operator=(const InputService&) = delete;

    static void setPluginLoader(PluginLoader loader);

    // Creates a reader and gives it the next priority. className is the
    // reader's class written out ("class Plugin::ImageFileReader") for the
    // registration failure box. Never throws: a failure is shown and the
    // reader is skipped. Takes part in opening files after the next
    // updateExtTypeList.
    bool registerReader(const char* className, const ReaderFactory& create);
    template <class Reader>
    bool registerReader(const char* className)
    {
        return registerReader(className, [] { return std::make_shared<Reader>(); });
    }

    // Sorts the readers by priority and rebuilds the extension lists and the
    // filters; readers that open files meanwhile see either the old lists or
    // the new ones.
    void updateExtTypeList();

    // Kind 1 asks for video, any other value for audio. Throws the program's
    // error; never looks at the open-file cache.
    std::shared_ptr<InputFile> openFile(const std::wstring& name, int32_t kind);
    // The cached or newly opened file when it has the kind asked for, else
    // empty; never throws. Only files with more than one frame or with audio
    // are kept in the cache.
    std::shared_ptr<InputFile> getInputFile(const std::wstring& name, int32_t kind);
    std::shared_ptr<InputFile> getVideoOrAudioFile(const std::wstring& name);
    // Also raises the generation: what was read of the files may be stale.
    void closeAllFiles();

    // Rises whenever the readers' order or extensions change or the open
    // files are dropped; never 0, so a holder of 0 always reads again.
    int32_t generation() const { return generation_.load(std::memory_order_acquire); }

    static std::wstring makeMultiTrackFileName(const std::wstring& path, uint32_t track);

    FileHandleCache& fileHandleCache() { return cache_; }
    int32_t fileHandleMax() const { return fileHandleMax_; }
    // A new "FileHandleMax"; the open files beyond it close at once.
    void setFileHandleMax(int32_t count);
    // Closes the least recently used open files, oldest first, until at most
    // "FileHandleMax" remain. The cache takes its own lock.
    void trimFileHandleCache();

    // For the settings and file dialogs.
    std::vector<std::shared_ptr<InputPlugin>> plugins() const;
    // "VideoFile (*.avi;...)\0*.avi;...\0" and the same for audio and images.
    std::wstring videoFilter() const;
    std::wstring audioFilter() const;
    std::wstring imageFilter() const;
    // The extensions of a list in the order they were first claimed.
    std::vector<std::wstring> videoExtensions() const;
    std::vector<std::wstring> audioExtensions() const;
    std::vector<std::wstring> imageExtensions() const;
    // The readers of an extension in candidate order (kind 1, 2 or 8).
    std::vector<std::shared_ptr<InputPlugin>> readersOf(const std::wstring& extension, int32_t kind) const;

private:
    struct ExtensionList {
        std::unordered_map<std::wstring, std::vector<std::shared_ptr<InputPlugin>>> readers;
        std::vector<std::wstring> order;
        std::wstring filter;
        void add(const std::wstring& extension, const std::shared_ptr<InputPlugin>& reader);
        void buildFilter(const wchar_t* label);
    };

    void installHooks();
    void removeHooks();

    System::IniFile& settingsFile_;
    System::Config::Section section_{"Input"};
    int32_t fileHandleMax_ = 20;
    System::Config::Int fileHandleMaxParam_{section_, "FileHandleMax", &fileHandleMax_, 20};
    std::unique_ptr<System::Config::SectionBinding> binding_;

    FileHandleCache cache_{20};
    std::atomic<int32_t> generation_{1};

    // Guards the reader list, the extension lists and the filters: rebuilt
    // on the UI thread while cache workers may be opening files.
    mutable Platform::Os::ReadWriteLock listLock_;
    int32_t nextPriority_ = 0;
    std::vector<std::shared_ptr<InputPlugin>> plugins_;
    ExtensionList video_;
    ExtensionList audio_;
    ExtensionList image_;
};

// The readers that come with the program, in their priority order.
void registerBuiltinReaders(InputService& service);

}  // namespace Plugin
