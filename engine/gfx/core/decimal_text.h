// Numbers as text to a thousandth, for the outlines of many thousands of
// points that documents write (a PDF's held fills, an underlayer's path
// data): a whole number without a point and trailing zeros left out, as
// printf's "%.3f" trimmed writes them, at a fifth of the time of the
// shortest form of each float.
#pragma once

#include <string>

namespace qor::gfx {

// `v` rounded to a thousandth (within ±1e12; 0 for a number that is not
// finite), appended to `out`.
void appendThousandths(std::string& out, double v);

}  // namespace qor::gfx
