// Forward declarations of the drawing types most often only named by
// headers (in parameters, pointers and references).
#pragma once

namespace qor::gfx {
class Canvas;
class Paint;
class Path;
class Image;
class Shader;
class RuntimeEffect;
class Typeface;
}  // namespace qor::gfx
