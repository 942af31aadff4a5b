#pragma once
// The four reference compositions built into the current scene of an edit
// service through the editor's own edit commands, and saved by its own
// project writer. The caller provides the effect registry (the built-in
// catalogue) and an empty project.
#include <string>

#include "bench/compositions/CompositionInputs.h"

namespace Edit {
class EditService;
}

namespace BenchProjects {

inline constexpr int compositionCount = 4;
// "layers", "blend-blur", "text", "movie" for 1..4.
const char* compositionName(int composition);

// Builds composition 1..4 over inputs written by BenchInputs::writeAll in
// inputFolder; the sizes scale every position. Throws on failure.
void build(Edit::EditService& edit, int composition, const std::string& inputFolder, const BenchInputs::Sizes& s);

// The top-left corner of sprite k (1..4) of compositions 1 and 2 at a frame.
void spritePosition(const BenchInputs::Sizes& s, int sprite, int frame, double& x, double& y);

}  // namespace BenchProjects
