// The catalogue table and its build-time checks: sorted by id in byte order,
// ids unique and well formed, every declared placeholder used by a template
// and every placeholder-shaped name in a template declared.
#include <algorithm>
#include <array>

#include "engine/result/error.h"

namespace qor {
namespace {

#define QOR_PH(name, type) ErrorPlaceholder{#name, ErrorPlaceholderType::type}
#define QOR_ERROR(category, name, message, hint, docs, flag, ...) \
  inline constexpr ErrorPlaceholder kPh_##category##_##name[] = {{"", ErrorPlaceholderType::String} __VA_OPT__(, ) __VA_ARGS__};
#include "engine/result/error_catalogue.inc"
#undef QOR_ERROR

#define QOR_ERROR(category, name, message, hint, docs, flag, ...)                                       \
  ErrorDefinition{#category "." #name, #category, message, hint, docs, flag,                             \
                  std::span<const ErrorPlaceholder>(kPh_##category##_##name).subspan(1)},
inline constexpr ErrorDefinition kCatalogue[] = {
#include "engine/result/error_catalogue.inc"
};
#undef QOR_ERROR
#undef QOR_PH

static_assert(std::size(kCatalogue) == kErrorCount);

constexpr bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

constexpr bool usesPlaceholder(std::string_view text, std::string_view name) {
  for (std::size_t pos = 0; (pos = text.find('{', pos)) != std::string_view::npos; ++pos) {
    auto close = text.find('}', pos + 1);
    if (close == std::string_view::npos) return false;
    if (text.substr(pos + 1, close - pos - 1) == name) return true;
  }
  return false;
}

// Every "{name}" whose name looks like an identifier must be declared.
constexpr bool placeholdersDeclared(std::string_view text, std::span<const ErrorPlaceholder> declared) {
  for (std::size_t pos = 0; (pos = text.find('{', pos)) != std::string_view::npos; ++pos) {
    auto close = text.find('}', pos + 1);
    if (close == std::string_view::npos) return true;
    auto name = text.substr(pos + 1, close - pos - 1);
    if (name.empty() || !std::all_of(name.begin(), name.end(), isNameChar)) continue;
    if (std::none_of(declared.begin(), declared.end(), [&](const ErrorPlaceholder& p) { return p.name == name; }))
      return false;
  }
  return true;
}

// Index of the first row that breaks a rule; the row count when all is well.
// The static_assert below shows the index when it fails.
constexpr std::size_t firstInvalidRow() {
  for (std::size_t i = 0; i < std::size(kCatalogue); ++i) {
    const auto& def = kCatalogue[i];
    if (i > 0 && !(kCatalogue[i - 1].id < def.id)) return i;  // sorted and unique
    if (def.message.empty() || def.hint.empty()) return i;
    if (def.id.substr(0, def.id.find('.')) != def.category) return i;
    if (def.placeholders.size() > 5) return i;
    for (std::size_t p = 0; p < def.placeholders.size(); ++p) {
      const auto& ph = def.placeholders[p];
      if (!usesPlaceholder(def.message, ph.name) && !usesPlaceholder(def.hint, ph.name)) return i;
      for (std::size_t q = 0; q < p; ++q)
        if (def.placeholders[q].name == ph.name) return i;
    }
    if (!placeholdersDeclared(def.message, def.placeholders) || !placeholdersDeclared(def.hint, def.placeholders))
      return i;
  }
  return std::size(kCatalogue);
}

static_assert(firstInvalidRow() == std::size(kCatalogue),
              "error catalogue: the row at the index shown breaks order, uniqueness or placeholder use");

}  // namespace

std::span<const ErrorDefinition> errorCatalogue() { return kCatalogue; }

}  // namespace qor
