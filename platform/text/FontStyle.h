#pragma once
// DirectWrite's font style values, shared by the font collection and the
// interface text formats.
#include <cstdint>

namespace Platform::Text {

enum class FontStyle : uint32_t { normal = 0, oblique = 1, italic = 2 };

}  // namespace Platform::Text
