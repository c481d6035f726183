// Forward declarations of the drawing types most often only named by
// headers (in parameters, pointers and references).
#pragma once

#include <cstdint>

namespace qor::gfx {
class Canvas;
class DocumentColors;
class Paint;
class Path;
class Image;
class Shader;
class RuntimeEffect;
class Typeface;
struct Rect;

// Defined in canvas.h; the underlying type must match.
enum class ClipOp : std::uint8_t;
}  // namespace qor::gfx
