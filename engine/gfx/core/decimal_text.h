// Numbers as text to a thousandth, for the outlines of many thousands of
// points that documents write (a PDF's held fills, an underlayer's path
// data): a whole number without a point and trailing zeros left out, as
// printf's "%.3f" trimmed writes them, at a fifth of the time of the
// shortest form of each float; and points of a grid as whole numbers.
#pragma once

#include <string>

namespace qor::gfx {

// `v` rounded to a thousandth (within ±1e12; 0 for a number that is not
// finite), appended to `out`.
void appendThousandths(std::string& out, double v);

// The most characters `writeThousandths` writes (a few more than it needs,
// for the fraction written as four bytes at once).
inline constexpr int kThousandthsSize = 24;

// `v` as `appendThousandths` writes it, to `at` (with room for
// kThousandthsSize characters); returns the end of what it wrote.
char* writeThousandths(char* at, double v);

// `v` rounded to the nearest whole number as std::round rounds (within
// ±2^50; 0 for a number that is not finite), written as that whole number
// to `at` (with room for kThousandthsSize characters): the points of a
// grid, in a space scaled to it, that a PDF's held fill writes in two to
// three characters fewer than their thousandths.
char* writeRoundedWhole(char* at, double v);

// `v` as `writeThousandths` writes it after a space where `spaced` and the
// number has no minus sign to part it from what comes before (path data),
// to `at` (with room for kThousandthsSize characters).
char* writeSpacedThousandths(char* at, double v, bool spaced);

}  // namespace qor::gfx
