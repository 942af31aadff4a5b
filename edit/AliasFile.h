#pragma once
// Object and effect aliases: small INI files in the alias folder. Form 1
// holds one object ("Object" with its key points and flags, then Object.0,
// Object.1, ... for its effects); form 2 several (sections 0, 1, ... with
// their layers and groups, each followed by its effect sections); form 3
// (extension "effect") effects alone (Effect.0, Effect.1, ...). Readers raise
// their error and never leave an object behind on a layer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/IniFile.h"

namespace Effect {
class EffectBase;
}

namespace Edit {

class GroupNumbering;
class Object;
class ObjectCopyBuffer;
class Scene;

namespace AliasFile {

enum class Form { object, objects, effects };
// "effect" (in any case) is form 3, a file with "Object" form 1, else form 2.
Form formOf(const std::wstring& path, const System::IniFile& file);

// Form 1 into a new object on the layer from the start; without a frame
// list the object ends at the given end. Without fit a place that is not
// free fails with "object overlap"; with fit the object takes the first free
// place at or after the start (shortened to a smaller gap when it has no mid
// points, else moved behind the next object whole).
std::shared_ptr<Object> loadObject(Scene& scene, const System::IniFile& file, int32_t layer, int32_t start, int32_t end,
                                   bool fit);
// Form 3 into a new object at the first free place at or after the start.
std::shared_ptr<Object> loadObjectFromEffects(Scene& scene, const System::IniFile& file, int32_t layer, int32_t start,
                                              int32_t end);
// One numbered section of form 2 as a detached copy in the list.
void pushObjectToList(const System::IniFile& file, const std::string& section, GroupNumbering& numbering,
                      ObjectCopyBuffer& list);
// Every numbered section of form 2, up to the first missing number.
void loadObjectList(const System::IniFile& file, ObjectCopyBuffer& list);
// Form 3's effects appended to the object (moved up behind the anchor).
void loadEffects(Object& object, const System::IniFile& file, const Effect::EffectBase* anchor);

// Writers; each throws the save's failure, and the previous file stays.
void saveObjects(const std::wstring& path, const std::vector<std::shared_ptr<Object>>& objects);
void saveObjectEffects(const std::wstring& path, const Object& object);
void saveEffect(const std::wstring& path, const Effect::EffectBase& effect);

}  // namespace AliasFile
}  // namespace Edit
