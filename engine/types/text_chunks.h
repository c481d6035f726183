// A text the host holds in its own memory, read a chunk at a time, so that
// a document of hundreds of megabytes is not copied whole before it is
// read: its length in the host's units (UTF-16 code units for a JavaScript
// string) and the UTF-8 of any run of them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace qor::types {

struct TextChunks {
  // The text's length in the host's units.
  std::size_t length = 0;
  // The UTF-8 of the units [from, from + count), valid until the next call;
  // an unpaired surrogate, also one that a chunk's edge splits from its
  // partner, is written as U+FFFD. Shorter than asked only where the host
  // could not give it (the text then reads as ending there).
  std::function<std::string_view(std::size_t from, std::size_t count)> read;
  // Writes the UTF-8 of the whole text into a buffer that `room` gives:
  // asked for room for at least so many bytes (the text's and a NUL after
  // them), and asked again for more where the text did not fit, each buffer
  // replacing the one before. The bytes written (without the NUL).
  std::function<std::size_t(const std::function<char*(std::size_t bytes)>& room)> wholeInto;
};

}  // namespace qor::types
