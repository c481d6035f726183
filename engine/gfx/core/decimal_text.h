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

// The most characters `writeThousandths` writes (a few more than it needs,
// for the fraction written as four bytes at once).
inline constexpr int kThousandthsSize = 24;

// `v` as `appendThousandths` writes it, to `at` (with room for
// kThousandthsSize characters); returns the end of what it wrote.
char* writeThousandths(char* at, double v);

// `v` moved to the nearest point of a grid of 1/256 (v * 256 rounded as
// std::round rounds it) and written as `writeThousandths` writes that
// point, to `at` (with room for kThousandthsSize characters): the points
// that a PDF's held fill puts where Cairo puts the points it draws. The
// thousandth of a point of the grid follows from its 256th alone, so that
// it is written from its whole number and a table, without the thousandths
// worked out in floating point.
char* writeGridThousandths(char* at, double v);

// `v` as `writeThousandths` writes it after a space where `spaced` and the
// number has no minus sign to part it from what comes before (path data),
// to `at` (with room for kThousandthsSize characters).
char* writeSpacedThousandths(char* at, double v, bool spaced);

}  // namespace qor::gfx
