/*
 * Fetches the string, repairs its UTF-8, then refuses it if it holds a NUL; the test runs on the
 * repaired text, the same text that is returned.
 */
#include "engine/types/spot_color_name.h"

#include <string_view>

#include <cereal/archives/json.hpp>
#include <fmt/format.h>

#include "engine/types/json_fields.h"
#include "engine/types/json_forms.h"
#include "engine/utils/utf8_repair.h"

namespace qor::types {

namespace {

// The name as it reads, its NULs written "\u0000".
std::string shownName(std::string_view name) {
  std::string shown;
  for (const char c : name) {
    if (c == '\0') {
      // The escaped backslash makes this six visible characters, so the message shows where the
      // NUL stood.
      shown += "\\u0000";
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace

std::string readSpotColorName(cereal::JSONInputArchive& archive, jsonfields::MemberName name) {
  std::string whole;
  // When the in-place read reports false, the archive's own read supplies the value or the
  // failure.
  if (!jsonfields::readWholeStringInPlace(archive, name, whole)) whole = jsonfields::readString(archive, name);
  whole = utils::repairedUtf8(whole);
  if (whole.find('\0') != std::string::npos) {
    throw JsonFormError(makeError(
        ErrorId::UTILS_STD_EXPECTED_STRING_ERROR,
        {{"message", fmt::format("the spot colour name \"{}\" (member \"{}\") holds U+0000, which no name may hold",
                                 shownName(whole), name.text)}}));
  }
  return whole;
}

}  // namespace qor::types
