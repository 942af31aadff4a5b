#pragma once
// The project file "*.tvp2": UTF-8 INI text of the project section, each
// scene with its layer settings and objects (each object followed by its
// effect sections), and the plug-in data. The same form serves the user's
// projects, the start-up projects and the backups.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/IniFile.h"

namespace Edit {

class GroupNumbering;
class Layer;
class Object;
class Project;
class Scene;

namespace ProjectFile {

inline constexpr int32_t version = 2001800;

// Whole: an object that cannot be written fails the save, naming the object
// and the item. Salvage (backups, resume, recovery): such an object is left
// out with a WARN and everything else is written, so that one object never
// costs the whole file.
enum class SaveMode { Whole, Salvage };
struct SaveResult {
    int32_t skippedObjects = 0;
};
// Writes the project through a temporary file renamed over the target;
// throws the writer's failure, and the previous file stays.
SaveResult save(const Project& project, const std::wstring& path, SaveMode mode = SaveMode::Whole);
// The text save writes, without a file.
std::string saveText(const Project& project, SaveMode mode = SaveMode::Whole);

struct LoadResult {
    // Objects skipped by their own guard; the rest loaded. The object a cut
    // fell into is not among them: it is told by incomplete.
    int32_t failedObjects = 0;
    // The text was cut short: it does not end with a line break, as every
    // written file does, or the object it ends in lacks what the writer
    // always writes (its effect sections, an effect's name, the keys of an
    // effect's later items after its first ones).
    bool incomplete = false;
};
// What one load may make: layer slots only up to the layers that hold
// objects or settings, at most layerSlotAllowance plus one per
// bytesPerLayerSlot bytes of the file; and the heap may grow by at most
// heapPerFileByte times the file's size plus heapAllowance (the heap is the
// process's: the allowance leaves room for what other threads take
// meanwhile). Past either the load fails.
inline constexpr int64_t layerSlotAllowance = 65536;
inline constexpr int64_t bytesPerLayerSlot = 16;
inline constexpr int64_t heapPerFileByte = 128;
inline constexpr int64_t heapAllowance = int64_t{256} << 20;
// Reads a file into an emptied project. A failure of the project, scene or
// layer sections, or a file that holds no project at all, throws; a bad
// object is skipped, logged and counted.
LoadResult load(Project& project, const std::wstring& path);
// The same from text already read; the path names the file in warnings.
LoadResult loadText(Project& project, const std::string& text, const std::wstring& path = {});

// The pieces.
void saveScene(System::IniFile::Save& out, const Scene& scene, int32_t sectionNumber);
void loadScene(Scene& scene, const System::IniFile::SectionRef& section);
void saveLayer(System::IniFile::Save& out, const Layer& layer, int32_t sceneId, int32_t index, int32_t sectionNumber);
void loadLayer(Layer& layer, const System::IniFile::SectionRef& section);
void saveObject(System::IniFile::Save& out, int32_t sceneId, const std::string& sectionName, const Object& object,
                GroupNumbering& numbering, const Object* focusObject);
// Creates the object on its layer; on any error it is taken out again.
std::shared_ptr<Object> loadObject(Scene& scene, const System::IniFile& file,
                                   const System::IniFile::SectionRef& section, GroupNumbering& numbering);
void writeEffectSections(System::IniFile::Save& out, const Object& object, const std::string& sectionName);
// What the alias files share with the project file: the key-point list
// "start,start+m...,end", the two flags, a frame number as the standard
// integer reading takes it (throwing with the place), and "%s.%d".
std::string formatFrameList(const Object& object);
void writeFlags(System::IniFile::Save& out, const Object& object);
void loadFlags(Object& object, const System::IniFile::SectionRef& section);
int32_t parseFrameNumber(const std::string& text, const char* place);
std::string sectionName(const std::string& name, int32_t index);
void loadEffects(Object& object, const System::IniFile& file, const std::string& sectionName);

// "%f" of each of the six saved camera values joined by ",", or "" while
// they are at their defaults; the reader takes exactly six numbers.
std::string formatCamera(const std::array<float, 14>& values);
void parseCamera(std::array<float, 14>& values, const std::string& text);

// Re-bases effect item file paths below the project's old folder to the
// folder of the new path, for files that no longer exist where they were.
// Asks once before the first change; Cancel changes nothing. Returns the
// number of paths changed.
using AskFunction = std::function<bool(const std::wstring& text)>;
int32_t updateEffectItemFilePath(Project& project, const std::wstring& newPath, const AskFunction& ask);

}  // namespace ProjectFile

}  // namespace Edit
