// A saved document's text: in a kept block (KeptText) where the save was
// asked to write it into one and could, else in a string.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "engine/types/kept_text.h"

namespace qor::types {

struct SavedText {
  std::string text;
  KeptText kept;

  bool inKeptBlock() const noexcept { return kept.holdsBlock(); }
  std::string_view view() const noexcept { return inKeptBlock() ? kept.view() : std::string_view(text); }
  std::size_t size() const noexcept { return view().size(); }
  // The text as a string: the string itself, or a copy of the kept block's
  // text (whose block is freed).
  std::string takeString() && {
    if (!inKeptBlock()) return std::move(text);
    std::string copy(kept.view());
    kept = KeptText();
    return copy;
  }
};

}  // namespace qor::types
