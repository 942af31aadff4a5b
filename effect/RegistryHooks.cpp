#include "effect/RegistryHooks.h"

namespace Effect::RegistryHooks {
namespace {

MenuCommands& commands()
{
    static MenuCommands c;
    return c;
}

InputProbes& probes()
{
    static InputProbes p;
    return p;
}

std::wstring* filterText(Catalogue::FileFilter filter)
{
    static std::wstring texts[5] = {
        {}, {}, {}, {}, std::wstring(L"ObjFile (*.obj)\0*.obj\0", 22),
    };
    const auto i = static_cast<size_t>(filter);
    return i < 5 ? &texts[i] : &texts[0];
}

ScriptTrustCheck& trustCheck()
{
    static ScriptTrustCheck c;
    return c;
}

FilterPluginProvider& filterProvider()
{
    static FilterPluginProvider p;
    return p;
}

}  // namespace

void setFilterPluginProvider(FilterPluginProvider provider)
{
    filterProvider() = std::move(provider);
}

std::vector<FilterPluginEntry> filterPluginEntries()
{
    return filterProvider() ? filterProvider()() : std::vector<FilterPluginEntry>{};
}

void setScriptTrustCheck(ScriptTrustCheck check)
{
    trustCheck() = std::move(check);
}

bool checkTrustScript(const std::wstring& path, const std::wstring* folder)
{
    if (!trustCheck()) return false;
    const auto slash = path.find_last_of(L"\\/");
    return trustCheck()(slash == std::wstring::npos ? path : path.substr(slash + 1), folder);
}

void setFileFilter(Catalogue::FileFilter filter, std::wstring text)
{
    *filterText(filter) = std::move(text);
}

const std::wstring* fileFilter(Catalogue::FileFilter filter)
{
    return filter == Catalogue::FileFilter::None ? nullptr : filterText(filter);
}

void setMenuCommands(MenuCommands c)
{
    commands() = std::move(c);
}
const MenuCommands& menuCommands()
{
    return commands();
}
void setInputProbes(InputProbes p)
{
    probes() = std::move(p);
}
const InputProbes& inputProbes()
{
    return probes();
}

}  // namespace Effect::RegistryHooks
