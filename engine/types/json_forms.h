// JSON forms of the value types, written and read through cereal's JSON
// archives. The archives find the save and load functions by the value's
// type; calling one directly writes or reads the members of the current
// object.
//
// The forms report failure by exception, as the archives do: a missing
// member is the archive's exception, a member of the wrong type or out of
// range a cereal::Exception naming the member, and a value that has no JSON
// form (a non-finite number, an enumeration number the enumeration does not
// have) a JsonFormError carrying the engine error. A read that fails leaves
// its target as it was. Code that must not throw runs the archive inside
// catchJsonFormErrors, or uses toJson and fromJson.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <glm/fwd.hpp>

#include "engine/result/result.h"
#include "engine/types/value_types.h"
#include "engine/utils/archive_fwd.h"

namespace qor::types {

struct Color;
struct DropShadow;
struct Stroke;
struct GradientColorStop;
struct GradientBase;
struct FillValue;
struct Fill;
struct Scopes;

// Thrown by a form for a value that has no JSON form; carries the error.
class JsonFormError : public std::runtime_error {
 public:
  explicit JsonFormError(Error error);
  const Error& error() const noexcept { return error_; }

 private:
  Error error_;
};

// Runs `body` and turns any exception into an error result: a JsonFormError
// gives its error, any other exception "UTILS.STD_EXPECTED_STRING_ERROR" with
// its text.
Result<void> catchJsonFormErrors(const std::function<void()>& body);

// Writes one JSON object through `write` and returns its text.
Result<std::string> writeJsonObject(const std::function<void(cereal::JSONOutputArchive&)>& write);
// Parses `text` (iteratively, so deep nesting cannot exhaust the stack) and
// reads its root object or array through `read`.
Result<void> readJsonObject(std::string_view text, const std::function<void(cereal::JSONInputArchive&)>& read);

void save(cereal::JSONOutputArchive& archive, const Color& value);
void load(cereal::JSONInputArchive& archive, Color& value);
void save(cereal::JSONOutputArchive& archive, const RGBColor& value);
void load(cereal::JSONInputArchive& archive, RGBColor& value);
void save(cereal::JSONOutputArchive& archive, const CMYKColor& value);
void load(cereal::JSONInputArchive& archive, CMYKColor& value);
void save(cereal::JSONOutputArchive& archive, const Point2& value);
void load(cereal::JSONInputArchive& archive, Point2& value);
void save(cereal::JSONOutputArchive& archive, const Size2& value);
void load(cereal::JSONInputArchive& archive, Size2& value);
void save(cereal::JSONOutputArchive& archive, const Source& value);
void load(cereal::JSONInputArchive& archive, Source& value);
// A source set is a JSON array of sources in the set's order.
void save(cereal::JSONOutputArchive& archive, const SourceSet& value);
void load(cereal::JSONInputArchive& archive, SourceSet& value);
void save(cereal::JSONOutputArchive& archive, const DropShadow& value);
void load(cereal::JSONInputArchive& archive, DropShadow& value);
void save(cereal::JSONOutputArchive& archive, const Stroke& value);
void load(cereal::JSONInputArchive& archive, Stroke& value);
// One stop: "first" (position) and "second" (colour).
void save(cereal::JSONOutputArchive& archive, const GradientColorStop& value);
void load(cereal::JSONInputArchive& archive, GradientColorStop& value);
// A gradient's stops: "version" and "colorStops".
void save(cereal::JSONOutputArchive& archive, const GradientBase& value);
void load(cereal::JSONInputArchive& archive, GradientBase& value);
void save(cereal::JSONOutputArchive& archive, const Scopes& value);
void load(cereal::JSONInputArchive& archive, Scopes& value);
// The legacy fill value of older documents is only read.
void load(cereal::JSONInputArchive& archive, FillValue& value);
void load(cereal::JSONInputArchive& archive, Fill& value);

// Writes "version" 1 and "colorStops" into the current object.
void serializeGradientColorStops(cereal::JSONOutputArchive& archive, const GradientBase& gradient);
// Reads the "colorStops" array of the current object: the list is resized to
// the array's length and every element read in order.
void deserializeGradientColorStops(cereal::JSONInputArchive& archive, std::vector<GradientColorStop>& stops);
// Writes "version" 1, "x" and "y" into the current object.
void serializeVec2(cereal::JSONOutputArchive& archive, const glm::vec2& value);
// The scope flags, written into and read from the current object.
void serializeScopes(cereal::JSONOutputArchive& archive, const Scopes& scopes);
void deserializeScopes(cereal::JSONInputArchive& archive, Scopes& scopes);

// The JSON text of a value's form.
template <typename T>
Result<std::string> toJson(const T& value) {
  return writeJsonObject([&](cereal::JSONOutputArchive& archive) { save(archive, value); });
}

// Reads a value's form from `text`, starting from `initial` for members the
// form does not carry.
template <typename T>
Result<T> fromJson(std::string_view text, T initial = T{}) {
  QOR_TRY_VOID(readJsonObject(text, [&](cereal::JSONInputArchive& archive) { load(archive, initial); }));
  return initial;
}

}  // namespace qor::types

namespace qor::math {
void save(cereal::JSONOutputArchive& archive, const Vec4<float>& value);
void load(cereal::JSONInputArchive& archive, Vec4<float>& value);
}  // namespace qor::math

// glm's vectors: found through the archive's namespace.
namespace cereal {
void save(JSONOutputArchive& archive, const glm::vec2& value);
void load(JSONInputArchive& archive, glm::vec2& value);
void save(JSONOutputArchive& archive, const glm::vec3& value);
void load(JSONInputArchive& archive, glm::vec3& value);
}  // namespace cereal
