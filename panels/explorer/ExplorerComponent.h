#pragma once
// The media explorer: a tool bar (back, forward, parent, a path box and the
// bookmark button) over a folder view, in several numbered panels that
// never float. The bookmarks are the process's, shared by every explorer;
// the first one loads them from "%AppData%\explorer.ini" and saves them at
// its end.
#include <functional>
#include <string>
#include <vector>

#include "core/EventService.h"
#include "core/IniFile.h"
#include "panels/explorer/ExplorerControl.h"
#include "panels/explorer/MultiInstanceComponent.h"
#include "window/WindowClient.h"
#include "window/controls/ButtonControl.h"
#include "window/controls/EditControl.h"
#include "window/controls/LayoutControl.h"

namespace Component {

class ExplorerComponent : public MultiInstanceComponent<ExplorerComponent>, public Window::WindowClientRenderTarget {
public:
    struct Bookmark {
        std::wstring name;
        std::wstring path;
    };

    explicit ExplorerComponent(int index);
    ~ExplorerComponent() override;

    void contextMenu(int x, int y) override;
    void paint() override;
    void resize() override;
    std::wstring getTitle() const override;
    // Explorers are never rebuilt: they cannot float.
    void recreateClient() override;

    // The first bookmark's name for the folder shown, else its path.
    std::wstring getDisplayPath() const;
    void updatePathText();
    // The folder shown now: the view's path (or display name).
    const std::wstring& currentPath() const { return browser.folderPath; }

    static void loadBookmarks();
    // "bookmark.0", "bookmark.1", ... up to the first missing section; a
    // section without "name" or "path" throws.
    static std::vector<Bookmark> readBookmarks(const System::IniFile& file);
    static void writeBookmarks(System::IniFile::Save& save, const std::vector<Bookmark>& list);
    // The list into the file; a failure leaves the previous file and logs a warning.
    static void saveBookmarks();
    void addBookmark(const std::wstring& path);
    void removeBookmarks(const std::function<bool(const Bookmark&)>& predicate);
    void showBookmarkList();

    // "%AppData%\explorer.ini" expanded.
    static std::wstring bookmarkFile();
    // The name dialog of a new bookmark (the default name in, the entered
    // one out); false on Cancel.
    static std::function<bool(std::wstring& name)>& nameDialog();

    static inline std::vector<Bookmark> bookmarkList;

    Event::EventService* eventService;
    Window::WindowControlHost host;
    Control::IconButtonControl backButton, forwardButton, parentButton;
    Control::LayoutControl pathBar;
    Control::EditControl pathBox;
    Control::IconButtonControl bookmarkButton;
    Control::ExplorerControl browser;

private:
    void fireBookmarkChanged();
    void browse(uint32_t flags);
    Event::EventInstance events_;
};

}  // namespace Component
