// The bookmarks every explorer shares, and their file.
#include <algorithm>
#include <filesystem>

#include "core/FileName.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "core/StringCompare.h"
#include "core/StringConvert.h"
#include "dialogs/DialogItems.h"
#include "dialogs/DialogTemplate.h"
#include "dialogs/MessageDialog.h"
#include "panels/explorer/ExplorerComponent.h"
#include "window/ListBox.h"
#include "window/ToolTips.h"

namespace Component {

namespace {

std::string sectionOf(size_t i)
{
    return "bookmark." + std::to_string(i);
}

// The last component without the part from its last full stop.
std::wstring defaultName(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"/\\");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    if (const size_t dot = name.rfind(L'.'); dot != std::wstring::npos) name.resize(dot);
    return name;
}

bool isFolder(const std::wstring& path)
{
    const std::filesystem::path p(System::String::wideToUtf8(path));
    std::error_code error;
    return p.is_absolute() && std::filesystem::is_directory(p, error);
}

}  // namespace

std::wstring ExplorerComponent::bookmarkFile()
{
    return System::FileName::expanded(L"%AppData%\\explorer.ini");
}

std::function<bool(std::wstring& name)>& ExplorerComponent::nameDialog()
{
    static std::function<bool(std::wstring&)> dialog = [](std::wstring& name) {
        Dialog::DialogTemplate d(L"ブックマークの追加");
        Dialog::DialogItemText* item = d.addItemText(L"名前", name);
        if (!d.create(0, 0)) return false;
        name = item->text;
        return true;
    };
    return dialog;
}

std::vector<ExplorerComponent::Bookmark> ExplorerComponent::readBookmarks(const System::IniFile& file)
{
    std::vector<Bookmark> list;
    for (size_t i = 0;; ++i) {
        const std::string name = sectionOf(i);
        if (!file.hasSection(name)) break;
        const System::IniFile::SectionRef section = file.getSection(name);
        Bookmark b;
        b.name = section.getValue("name").toString();
        b.path = section.getValue("path").toString();
        list.push_back(std::move(b));
    }
    return list;
}

void ExplorerComponent::writeBookmarks(System::IniFile::Save& save, const std::vector<Bookmark>& list)
{
    for (size_t i = 0; i < list.size(); ++i) {
        save.writeSection(sectionOf(i));
        save.writeValue("name", list[i].name);
        save.writeValue("path", list[i].path);
    }
}

void ExplorerComponent::loadBookmarks()
{
    bookmarkList.clear();
    System::IniFile file;
    file.loadFile(bookmarkFile());
    bookmarkList = readBookmarks(file);
}

void ExplorerComponent::saveBookmarks()
{
    const std::wstring path = bookmarkFile();
    try {
        System::IniFile::Save save(path);
        writeBookmarks(save, bookmarkList);
        save.close();
    } catch (const std::exception& e) {
        // The previous file stays as it was.
        System::Log::warnW("Component::ExplorerComponent::saveBookmarks", L"saveFile failed : %s (%s)", path,
                           System::String::utf8ToWide(e.what()));
    }
}

void ExplorerComponent::addBookmark(const std::wstring& path)
{
    const std::wstring expanded = System::FileName::expanded(path);
    std::wstring name = defaultName(expanded);
    if (!isFolder(expanded)) {
        Dialog::showError(L"このフォルダはブックマークに追加できません");
        return;
    }
    if (!nameDialog() || !nameDialog()(name)) return;
    // A line break would end the name's line in the file.
    std::replace_if(
        name.begin(), name.end(), [](wchar_t c) { return c == L'\r' || c == L'\n'; }, L' ');
    removeBookmarks([&name](const Bookmark& b) { return b.name == name; });
    bookmarkList.push_back({name, path});
    fireBookmarkChanged();
}

void ExplorerComponent::removeBookmarks(const std::function<bool(const Bookmark&)>& predicate)
{
    bookmarkList.erase(std::remove_if(bookmarkList.begin(), bookmarkList.end(), predicate), bookmarkList.end());
}

void ExplorerComponent::fireBookmarkChanged()
{
    if (eventService) eventService->bookmarkChanged.notify();
}

void ExplorerComponent::showBookmarkList()
{
    if (bookmarkList.empty()) {
        Window::ToolTips::showAtCursor(L"ブックマークを追加すると表示されます", 3000);
        return;
    }
    Window::ListBox::initialize();
    std::stable_sort(bookmarkList.begin(), bookmarkList.end(),
                     [](const Bookmark& a, const Bookmark& b) { return System::compareNatural(a.name, b.name) == -1; });
    const std::wstring current = currentPath();
    for (const Bookmark& b : bookmarkList)
        Window::ListBox::addItem(
            b.name, [this, path = b.path] { browser.navigate(path); }, b.path == current);
    const Window::MouseRect& r = pathBar.controlRect;
    Window::ListBox::show(getTopWindow(), r.x, r.y, r.width, r.height, this);
}

}  // namespace Component
