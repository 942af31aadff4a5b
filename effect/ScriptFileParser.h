#pragma once
// Reads a script file into its named scripts. Sectioned files (the
// installation folder's script files, and files whose name begins with "@")
// are cut at lines beginning with "@": each opens a script named by the rest
// of the line followed by the file's base name (none for the installation
// files). Any other file is one script named by its base name.
#include <string>
#include <utility>
#include <vector>

namespace Effect {

struct ScriptEntry {
    std::wstring name;
    std::string text;  // UTF-8
};

class ScriptFileParser {
public:
    // Legacy files are CP932 text, converted to UTF-8. Never throws: a file
    // that cannot be read is logged and gives what was collected (nothing).
    static std::vector<ScriptEntry> loadScriptFile(const std::wstring& path, bool legacy, bool builtin);
    // The same cut of text already read, for the base name given.
    static std::vector<ScriptEntry> splitScriptText(const std::string& text, const std::wstring& baseName,
                                                    bool sectioned);
};

}  // namespace Effect
