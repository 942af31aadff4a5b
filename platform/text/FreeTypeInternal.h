#pragma once
// The process's FreeType library. Faces are opened and closed under its
// mutex; each face is then used under a lock of its own.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>
#include <string>

namespace Platform::Text::Internal {

FT_Library freeTypeLibrary();
std::mutex& freeTypeMutex();

// Opens one face under the library mutex; null when FreeType cannot read it.
FT_Face openFace(const std::string& file, int32_t faceIndex);
void closeFace(FT_Face face);

}  // namespace Platform::Text::Internal
