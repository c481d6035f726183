#include "engine/designblocks/base/stored_value_bounds.h"

#include <array>
#include <cstdint>

#include <fmt/format.h>

#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/shape_props.h"
#include "engine/reflection/meta_type.h"

namespace qor::designblocks {

namespace {

struct BoundedMember {
  reflection::MetaType (*component)();
  std::string_view member;
  StoredBound bound;
};

template <typename T>
reflection::MetaType typeOf() {
  return reflection::MetaType::fromType<T>();
}

const std::array<BoundedMember, 7> kBoundedMembers{{
    {typeOf<Camera>, "zoomLevel", StoredBound::Positive},
    {typeOf<Camera>, "pixelRatio", StoredBound::Positive},
    {typeOf<Camera>, "resolution/width", StoredBound::NonNegative},
    {typeOf<Camera>, "resolution/height", StoredBound::NonNegative},
    {typeOf<SceneProps>, "dpi", StoredBound::Positive},
    {typeOf<PolygonShape>, "sides", StoredBound::VertexCount},
    {typeOf<StarShape>, "points", StoredBound::VertexCount},
}};

std::optional<double> numberOf(const ecs::MetaAny& value) {
  if (const auto* f = value.tryCast<float>()) return static_cast<double>(*f);
  if (const auto* d = value.tryCast<double>()) return *d;
  if (const auto* i = value.tryCast<std::int32_t>()) return static_cast<double>(*i);
  return std::nullopt;
}

}  // namespace

bool withinStoredBound(StoredBound bound, double value) {
  switch (bound) {
    case StoredBound::Positive: return value > 0.0;
    case StoredBound::NonNegative: return value >= 0.0;
    case StoredBound::VertexCount: return value >= kMinShapeVertexCount && value <= kMaxShapeVertexCount;
  }
  return false;
}

std::string storedBoundText(StoredBound bound) {
  switch (bound) {
    case StoredBound::Positive: return "above 0";
    case StoredBound::NonNegative: return "0 or more";
    case StoredBound::VertexCount: return fmt::format("from {} to {}", kMinShapeVertexCount, kMaxShapeVertexCount);
  }
  return {};
}

std::optional<StoredBound> storedBoundOf(std::string_view component, std::string_view memberPath) {
  std::optional<reflection::MetaType> type;
  for (const BoundedMember& bounded : kBoundedMembers) {
    // Most members have no bound: the name decides before any lookup.
    if (bounded.member != memberPath) continue;
    if (!type) type = reflection::MetaType::fromName(component);
    if (*type && *type == bounded.component()) return bounded.bound;
  }
  return std::nullopt;
}

Error storedValueOutOfRange(std::string_view key, double value, std::string range) {
  return Error(ErrorId::BLOCK_PROPERTY_VALUE_OUT_OF_RANGE,
               {{"value", value}, {"property", std::string(key)}, {"range", std::move(range)}});
}

std::optional<Error> checkStoredMember(std::string_view key, std::string_view component, std::string_view memberPath,
                                       const ecs::MetaAny& value) {
  const auto bound = storedBoundOf(component, memberPath);
  if (!bound) return std::nullopt;
  const auto number = numberOf(value);
  if (!number || withinStoredBound(*bound, *number)) return std::nullopt;
  return storedValueOutOfRange(key, *number, storedBoundText(*bound));
}

std::optional<Error> checkStoredText(std::string_view property, std::string_view text) {
  if (text.find('\0') == std::string_view::npos) return std::nullopt;
  return Error(ErrorId::BLOCK_PROPERTY_TEXT_HOLDS_NUL, {{"property", std::string(property)}});
}

}  // namespace qor::designblocks
