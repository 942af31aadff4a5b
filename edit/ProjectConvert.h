#pragma once
// Scene text files of the legacy format ("kmo"): INI text in the ANSI code
// page with a "kelmat" section for the scene, one section per object
// (numbered from 0, 1-based layers and frames, a run of chained objects
// standing for one object's sections) and one section per effect with the
// legacy effect and parameter names. The import converts what it can into
// a new scene and drops the rest.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/IniFile.h"

namespace Edit {

class Scene;

namespace ProjectConvert {

// Reads the file into an empty scene. Throws when the file or its scene
// section fails; an object that fails is skipped, and when any was, the
// warning box is posted once at the end.
void loadSceneFromKmo(Scene& scene, const std::wstring& path);
// The current effect name of a legacy effect section: "_name", or for the
// three script-based effects their script name, else the "OldScript."
// table entry of their script type.
std::wstring getKmoEffectName(const System::IniFile::SectionRef& section);
// A legacy number text "start,end,mode[@movement][,parameter...]" in the
// current form "start,end,movement,flags[|parameter]"; texts of fewer than
// three pieces are returned as they are.
std::string convertTrackValue(std::string_view text);

}  // namespace ProjectConvert
}  // namespace Edit
