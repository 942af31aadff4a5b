#include "panels/explorer/ExplorerComponent.h"

#include <algorithm>

#include "core/Failure.h"
#include "core/FileName.h"
#include "core/GlobalTables.h"
#include "core/Singleton.h"
#include "window/Menu.h"
#include "window/controls/ControlPaint.h"

namespace Component {

namespace {

using Line = Media::RenderTarget::Icon::Line;

constexpr Line backLines[] = {
    {0.25f, 0.5f, 0.75f, 0.5f, 0.1f}, {0.25f, 0.5f, 0.45f, 0.3f, 0.1f}, {0.25f, 0.5f, 0.45f, 0.7f, 0.1f}};
constexpr Line forwardLines[] = {
    {0.25f, 0.5f, 0.75f, 0.5f, 0.1f}, {0.75f, 0.5f, 0.55f, 0.3f, 0.1f}, {0.75f, 0.5f, 0.55f, 0.7f, 0.1f}};
constexpr Line parentLines[] = {
    {0.5f, 0.25f, 0.5f, 0.75f, 0.1f}, {0.5f, 0.25f, 0.3f, 0.45f, 0.1f}, {0.5f, 0.25f, 0.7f, 0.45f, 0.1f}};
constexpr Line folderLines[] = {{0.18f, 0.28f, 0.4f, 0.3f, 0.1f},   {0.4f, 0.28f, 0.5f, 0.38f, 0.1f},
                                {0.5f, 0.38f, 0.82f, 0.38f, 0.1f},  {0.82f, 0.38f, 0.82f, 0.72f, 0.1f},
                                {0.18f, 0.72f, 0.82f, 0.72f, 0.1f}, {0.18f, 0.28f, 0.18f, 0.72f, 0.1f}};

template <size_t N>
Media::RenderTarget::Icon icon(const Line (&lines)[N])
{
    Media::RenderTarget::Icon i;
    i.lines = lines;
    i.lineCount = static_cast<int32_t>(N);
    return i;
}

int32_t headerHeight()
{
    return Global::explorerHeaderHeight > 0 ? Global::explorerHeaderHeight : 26;
}

Window::PanelDefaults defaultsOf(int index)
{
    return Window::panelDefaults(index == 0 ? Global::Panel::FirstExplorer : Global::Panel::FurtherExplorer);
}

void styleButton(Control::IconButtonControl& button, const wchar_t* tip)
{
    button.toolTip = tip;
    button.backgroundBrush = Control::brushBackground;
    button.iconBrush = Control::brushText;
}

struct SpecialFolder {
    const wchar_t* label;
    const wchar_t* path;
};
constexpr SpecialFolder specialFolders[] = {
    {L"アプリケーションデータフォルダ", L"%AppData%\\"},
    {L"スクリプトフォルダ", L"%Script%\\"},
    {L"プラグインフォルダ", L"%Plugin%\\"},
    {L"図形ファイルフォルダ", L"%Figure%\\"},
    {L"遷移画像ファイルフォルダ", L"%Transition%\\"},
    {L"エイリアスファイルフォルダ", L"%Alias%\\"},
    {L"初期値・プリセットフォルダ", L"%Default%\\"},
    {L"バックアップファイルフォルダ", L"%Backup%\\"},
    {L"ログファイルフォルダ", L"%Log%\\"},
    {L"言語ファイルフォルダ", L"%Language%\\"},
};

}  // namespace

ExplorerComponent::ExplorerComponent(int index_)
    : MultiInstanceComponent(defaultsOf(index_).title, defaultsOf(index_).sectionName, index_),
      WindowClientRenderTarget(instanceTitle.c_str(), instanceSectionName, defaultsOf(index_).layout, 0),
      eventService(System::getInstance<Event::EventService>()),
      host(this, 200),
      backButton(host, 0, 0, headerHeight(), headerHeight(), icon(backLines)),
      forwardButton(host, headerHeight(), 0, headerHeight(), headerHeight(), icon(forwardLines)),
      parentButton(host, 2 * headerHeight(), 0, headerHeight(), headerHeight(), icon(parentLines)),
      pathBar(host, 3 * headerHeight(), 0, 0, headerHeight()),
      pathBox(pathBar, 0, -headerHeight()),
      bookmarkButton(pathBar, -headerHeight(), 0, 0, 0, icon(folderLines)),
      browser(host, 0, headerHeight(), 0, 0, instanceSectionName.c_str()),
      events_(eventService)
{
    contextMenuFlag = true;
    styleButton(backButton, L"前に戻る");
    styleButton(forwardButton, L"次に移動");
    styleButton(parentButton, L"親のフォルダに移動");
    styleButton(bookmarkButton, L"ブックマークを表示");
    backButton.onClick = [this](Control::ButtonControl&) { browse(Platform::Ui::BrowseBack); };
    forwardButton.onClick = [this](Control::ButtonControl&) { browse(Platform::Ui::BrowseForward); };
    parentButton.onClick = [this](Control::ButtonControl&) { browse(Platform::Ui::BrowseParent); };
    bookmarkButton.onClick = [this](Control::ButtonControl&) { showBookmarkList(); };
    pathBox.setFilter(L"[^\\x00-\\x1f]");
    pathBox.centerVertical = true;
    pathBox.keyHook = [this](uint32_t virtualKey) {
        if (virtualKey != 13) return false;
        browser.navigate(pathBox.text);
        return true;
    };
    browser.onNavigated = [this](Control::ExplorerControl&) { updatePathText(); };
    if (eventService) events_.add(eventService->bookmarkChanged, [this] { updatePathText(); });
    if (index == 0) loadBookmarks();
}

ExplorerComponent::~ExplorerComponent()
{
    if (index == 0) saveBookmarks();
}

void ExplorerComponent::browse(uint32_t flags)
{
    if (browser.initialized) browser.explorer->browse(flags);
}

std::wstring ExplorerComponent::getDisplayPath() const
{
    for (const Bookmark& b : bookmarkList)
        if (b.path == currentPath()) return b.name;
    return currentPath();
}

void ExplorerComponent::updatePathText()
{
    pathBox.setText(getDisplayPath());
    pathBox.updateTextLayout();
    pathBox.updateScroll();
    if (!isHidden()) pathBox.paint();
}

std::wstring ExplorerComponent::getTitle() const
{
    const std::wstring shown = getDisplayPath();
    return shown.empty() ? WindowClient::getTitle() : shown;
}

void ExplorerComponent::paint()
{
    if (isHidden()) return;
    const Window::MouseRect& r = clientRect;
    if (r.width <= 0 || r.height <= 0) return;
    DrawSection s(*this, r.x, r.y, r.x + r.width, r.y + r.height);
    Control::paintHost(host);
    // The path bar draws nothing of its own: its two controls.
    pathBox.paint();
    bookmarkButton.paint();
}

void ExplorerComponent::resize()
{
    host.updateLayout();
}

void ExplorerComponent::recreateClient()
{
    throw System::makeMessageException("Component::ExplorerComponent::recreateClient", "not support floating window");
}

void ExplorerComponent::contextMenu(int, int)
{
    const std::wstring current = currentPath();
    const bool bookmarked =
        std::any_of(bookmarkList.begin(), bookmarkList.end(), [&](const Bookmark& b) { return b.path == current; });
    Window::PopupMenu menu;
    menu.insertItem(L"ブックマークに追加", [this, current] { addBookmark(current); }).enable(!bookmarked);
    menu.insertItem(L"ブックマークから削除",
                    [this, current] {
                        removeBookmarks([&current](const Bookmark& b) { return b.path == current; });
                        fireBookmarkChanged();
                    })
        .enable(bookmarked);
    menu.insertSeparator();
    {
        Window::BaseMenu folders(menu, L"アプリケーションデータ");
        for (const SpecialFolder& f : specialFolders)
            folders.insertItem(f.label, [this, path = f.path] { browser.navigate(System::FileName::expanded(path)); });
    }
    menu.insertSeparator();
    createOptionMenu(menu);
    // The chosen command runs after the menu has closed.
    menu.show();
}

}  // namespace Component
