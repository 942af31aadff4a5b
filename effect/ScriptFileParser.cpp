#include "effect/ScriptFileParser.h"

#include <exception>

#include "core/Failure.h"
#include "core/File.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/StringConvert.h"

namespace Effect {

namespace {

std::wstring trimmed(const std::wstring& text)
{
    const auto first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos) return {};
    const auto last = text.find_last_not_of(L" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<ScriptEntry> ScriptFileParser::splitScriptText(const std::string& text, const std::wstring& baseName,
                                                           bool sectioned)
{
    std::vector<ScriptEntry> entries;
    if (!sectioned) {
        entries.push_back({baseName, text});
        return entries;
    }
    ScriptEntry* open = nullptr;
    bool skipping = true;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t next = text.find('\n', pos);
        const size_t lineEnd = next == std::string::npos ? text.size() : next;
        next = next == std::string::npos ? text.size() : next + 1;
        if (text[pos] == '@') {
            std::string title = text.substr(pos + 1, lineEnd - pos - 1);
            if (!title.empty() && title.back() == '\r') title.pop_back();
            const std::wstring name = trimmed(System::String::utf8ToWide(title));
            // A section with an empty title is dropped with its text.
            skipping = name.empty();
            if (!skipping) {
                entries.push_back({name + baseName, {}});
                open = &entries.back();
            } else {
                open = nullptr;
            }
        } else if (open && !skipping) {
            open->text.append(text, pos, next - pos);
        }
        pos = next;
    }
    return entries;
}

std::vector<ScriptEntry> ScriptFileParser::loadScriptFile(const std::wstring& path, bool legacy, bool builtin)
{
    try {
        const std::wstring base = builtin ? std::wstring() : System::FileName::getBaseName(path);
        std::string bytes;
        if (!System::File::readBytes(System::FileName::expanded(path), bytes))
            throw System::makeMessageException("System::File::open", System::String::wideToUtf8(path).c_str());
        if (legacy) bytes = System::String::wideToUtf8(System::String::fromAnsi(bytes));
        return splitScriptText(bytes, base, builtin || (!base.empty() && base[0] == L'@'));
    } catch (const std::exception& e) {
        System::Log::warn("Effect::ScriptFileParser::loadScriptFile", "script file load faild.\n%s", e.what());
        return {};
    }
}

}  // namespace Effect
