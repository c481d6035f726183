// Reading and writing the path-data syntax of SVG (the "d" attribute).
#pragma once

#include <string>
#include <string_view>

#include "engine/gfx/core/path.h"
#include "engine/result/result.h"

namespace qor::gfx {

// Parses SVG path data: the absolute and relative commands M, L, H, V, C, S,
// Q, T, A and Z, with implicitly repeated commands, numbers with signs,
// fractions and exponents written with or without separators ("1-2",
// ".5.5"), and arc flags written without separators. Elliptical arcs become
// conic segments of at most a quarter turn each; an arc to its own start
// point is left out, an arc with a zero radius is a line.
//
// Empty text (or only white space) is the empty path. Anything that does
// not follow the syntax, a first command other than a move, and numbers or
// resulting coordinates that single precision cannot hold (the text cannot
// spell infinity or NaN) fail the whole text with BLOCK.SVG_PATH_PARSE_FAILED;
// nothing is read partly. The fill rule of the result is the default one.
Result<Path> parseSvgPathData(std::string_view text);

// Writes the path as compact SVG path data with absolute commands only (M,
// L, Q, C, A, Z) and numbers in their shortest form that reads back to the
// same single-precision value, so lines, quadratic and cubic curves read
// back exactly. A conic of weight 1 is written as a quadratic curve, an
// elliptic conic as the equivalent arc (it reads back as the same curve,
// up to rounding); a hyperbolic or degenerate conic, which SVG cannot
// express, is approximated by one cubic curve. Non-finite coordinates are
// written as "inf" or "nan", which parsing refuses. The fill rule is not
// part of path data and is not written.
std::string toSvgPathData(const Path& path);

// The same with every number to a thousandth (as gfx/core/decimal_text.h
// writes it), for outlines of many thousands of points (an underlayer's),
// which it writes in a fifth of the time.
std::string toSvgPathDataInThousandths(const Path& path);

}  // namespace qor::gfx
