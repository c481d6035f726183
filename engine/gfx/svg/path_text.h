// Path text in the plain absolute form that editing writes: a command letter
// and its points, numbers printed with "%g" (six significant digits), one
// space between coordinates and points, none before a letter, "Z" for a
// close ("M100 0L100 100Z"). Conics are written as quadratic curves (2^k
// pieces within 0.25); a move that ends the path is left out.
#pragma once

#include <string>

namespace qor::gfx {

class Path;

std::string toSvgPathText(const Path& path);

}  // namespace qor::gfx
