// The grapheme cluster boundaries of the last few long texts. One long
// text's boundaries are read several times for one change of it (by the
// text calls, by its resolution into fonts and by its layout); each reader
// iterating the whole text anew made that cost a multiple of the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace qor::text {

class GraphemeBoundaryMemo {
 public:
  // Shorter texts are iterated anew: keeping them costs about what that does.
  static constexpr std::size_t kMinimumBytes = 4096;
  // The long texts kept, the oldest going first.
  static constexpr std::size_t kTexts = 4;

  // graphemeBoundaries(text) (text_breaks.h).
  std::vector<std::int32_t> boundaries(const std::string& text);

 private:
  struct Entry {
    std::string text;
    std::vector<std::int32_t> boundaries;
  };
  std::deque<Entry> entries_;
};

}  // namespace qor::text
