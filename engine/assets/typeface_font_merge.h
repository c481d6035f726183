// How the fonts of a typeface given again join those stored under its name:
// a font is told apart from the others by its sub-family, weight and style,
// and one of a kind the stored list has keeps the stored font. Both take
// time in proportion to the two lists (a list of 40,000 fonts took 3 s
// where each font looked through all the others).
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/model/assets/asset_records.h"

namespace qor::assets {

// Appends to `stored` the fonts of `given` of a kind it lacks (the first of
// several alike); a font of a kind it has under another URI maps that URI
// to the stored font's in `uriReplacements`.
void mergeTypefaceFonts(std::vector<Font>& stored, const std::vector<Font>& given,
                        std::unordered_map<std::string, std::string>& uriReplacements);

// The fonts `stored` holds once mergeTypefaceFonts has merged `given`.
std::size_t mergedFontCount(const std::vector<Font>& stored, const std::vector<Font>& given);

}  // namespace qor::assets
