// What a page's generated title block shows: its text, cut to fit the page,
// its colour and its font.
#pragma once

#include <string>

#include "engine/types/color.h"

namespace qor::designblocks {

struct PageTitleLook {
  std::string text;
  types::Color color;
  std::string fontFileUri;
  bool operator==(const PageTitleLook&) const = default;
};

}  // namespace qor::designblocks
