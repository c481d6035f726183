/*
 * Builds the messages for three SVG limits: element count, total drawn text and the length of one
 * run. Each function only formats the limit it is given; comparing against it is left to the
 * caller.
 */
#include "engine/gfx/svg/budget_refusals.h"

namespace qor::gfx::svg_pass {

std::string tooManyElements(std::uint64_t limit) {
  return "Failed to parse SVG. It has more than " + std::to_string(limit) +
         " elements (the setting imageDecoding/maxSvgElements).";
}

std::string tooMuchText(std::uint64_t limit) {
  return "Failed to parse SVG. It draws more than " + std::to_string(limit) +
         " characters of text (the setting imageDecoding/maxSvgTextLength).";
}

std::string runTooLong(std::uint64_t limit) {
  return "Failed to parse SVG. A run of its text is longer than " + std::to_string(limit) +
         " characters (the setting imageDecoding/maxSvgTextRun).";
}

}  // namespace qor::gfx::svg_pass
