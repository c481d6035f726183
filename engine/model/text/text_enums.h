// The enumerations of text that blocks store and the text service reads.
#pragma once

#include <cstdint>

namespace qor::text {

// 0 unset, 1 left to right, 2 right to left, 3 bottom to top, 4 top to bottom.
enum class TextDirection : std::uint8_t { Unset = 0, LeftToRight = 1, RightToLeft = 2, BottomToTop = 3, TopToBottom = 4 };

enum class ListStyle : std::uint8_t { None = 0, Unordered = 1, Ordered = 2 };

enum class TextCase : std::uint8_t { Normal = 0, Uppercase = 1, Lowercase = 2, Titlecase = 3 };

}  // namespace qor::text
