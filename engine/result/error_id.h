// The numbers of the error catalogue's definitions. ErrorId::CATEGORY_NAME
// names the definition "CATEGORY.NAME"; its value is the 1-based position in
// the catalogue, which is sorted by id text in byte order.
#pragma once

#include <cstdint>

namespace qor {

enum class ErrorId : std::uint32_t {
  None = 0,
#define QOR_ERROR(category, name, message, hint, docs, flag, ...) category##_##name,
#include "engine/result/error_catalogue.inc"
#undef QOR_ERROR
  EndOfCatalogue
};

inline constexpr std::uint32_t kErrorCount = static_cast<std::uint32_t>(ErrorId::EndOfCatalogue) - 1;

}  // namespace qor
