#pragma once
// Path variables ("%AppData%\system.conf") and the small file-name helpers.
// Helpers accept both "\" and "/" as separators; expanded paths are native.
#include <string>
#include <vector>

namespace System::FileName {

// Fills the variable table from the executable's folder and the program-data
// folder, creating every folder. Called by the first expansion.
void initializeVariableList();
// The data folder: install + "/data" when that is a folder, else
// programData + "/toriva2".
std::wstring resolveDataFolder(const std::wstring& installFolder, const std::wstring& programData);
// Expands a variable at the very start of the path (case-sensitive), replacing
// every occurrence of it; the expanded path uses "/" throughout.
void expandVariable(std::wstring& path);
std::wstring expanded(std::wstring path);
// A path in the form the platform layer takes: UTF-8 with "/" separators.
std::string toNative(const std::wstring& path);
// A relative path from the working folder, with "." and ".." steps taken
// (an absolute path only gets them taken). Variables are not expanded.
std::wstring absolute(const std::wstring& path);

std::wstring getFolder(const std::wstring& path);
std::wstring getBaseName(const std::wstring& path);
std::wstring getExtension(const std::wstring& path);
std::wstring makeTimestampName(const std::wstring& folder, const std::wstring& base, const std::wstring& extension);

std::vector<std::wstring> getFilterExtensions(const std::wstring& filterList);
int findFilterIndex(const std::wstring& filterList, const std::wstring& fileName);
std::wstring getFilterExtension(const std::wstring& filterList, int index);

// ASCII letters lower-cased; other characters unchanged.
std::wstring toLowerAscii(std::wstring text);

}  // namespace System::FileName
