/*
 * Converts between buffer ids and their URI text, accepting only an exact lower-case prefix and a
 * non-zero 32-bit decimal number.
 */
#include "engine/resources/buffer_uri.h"

#include <charconv>

namespace qor::resource {

std::optional<std::uint32_t> parseBufferUri(std::string_view text) {
  constexpr std::string_view prefix = "buffer://";
  if (!text.starts_with(prefix)) return std::nullopt;
  const std::string_view digits = text.substr(prefix.size());
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::uint32_t id = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (error != std::errc() || end != digits.data() + digits.size() || id == 0) return std::nullopt;
  return id;
}

std::string bufferUri(std::uint32_t id) { return "buffer://" + std::to_string(id); }

}  // namespace qor::resource
