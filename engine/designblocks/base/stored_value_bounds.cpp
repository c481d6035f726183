/*
 * Checks values against the range that a component member declares in its reflection, and words
 * the refusal. checkStoredMember ties the steps together: it finds the range, turns the value into
 * a double, compares the two and builds the error with the range as text.
 */
#include "engine/designblocks/base/stored_value_bounds.h"

#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "engine/reflection/meta_type.h"

namespace qor::designblocks {

namespace {

std::optional<double> numberOf(const ecs::MetaAny& value) {
  if (const auto* f = value.tryCast<float>()) return static_cast<double>(*f);
  if (const auto* d = value.tryCast<double>()) return *d;
  if (const auto* i = value.tryCast<std::int32_t>()) return static_cast<double>(*i);
  return std::nullopt;
}

// "above 0", "0 or more"; "below 1", "1 or less".
std::string lowerText(const ecs::MetaRange& range) {
  return range.lowestIncluded ? fmt::format("{} or more", range.lowest) : fmt::format("above {}", range.lowest);
}

std::string upperText(const ecs::MetaRange& range) {
  return range.highestIncluded ? fmt::format("{} or less", range.highest) : fmt::format("below {}", range.highest);
}

}  // namespace

bool withinStoredBound(const ecs::MetaRange& range, double value) { return range.contains(value); }

std::string storedBoundText(const ecs::MetaRange& range) {
  const bool low = std::isfinite(range.lowest);
  const bool high = std::isfinite(range.highest);
  // A range with both ends included reads "from 1 to 1024"; one that excludes 0 and includes 1
  // reads "above 0 and 1 or less".
  if (low && high && range.lowestIncluded && range.highestIncluded) {
    return fmt::format("from {} to {}", range.lowest, range.highest);
  }
  if (low && high) return lowerText(range) + " and " + upperText(range);
  if (high) return upperText(range);
  return lowerText(range);
}

std::optional<ecs::MetaRange> storedBoundOf(std::string_view component, std::string_view memberPath) {
  const reflection::MetaType type = reflection::MetaType::fromName(component);
  if (!type) return std::nullopt;
  // Only the first path segment names the member: "resolution/x" looks up "resolution". Without a
  // slash, find gives npos and substr keeps the whole path.
  const std::string_view member = memberPath.substr(0, memberPath.find('/'));
  return type.getMember(reflection::HashedString(member).value()).getData().range();
}

Error storedValueOutOfRange(std::string_view key, double value, std::string range) {
  return Error(ErrorId::BLOCK_PROPERTY_VALUE_OUT_OF_RANGE,
               {{"value", value}, {"property", std::string(key)}, {"range", std::move(range)}});
}

std::optional<Error> checkStoredMember(std::string_view key, std::string_view component, std::string_view memberPath,
                                       const ecs::MetaAny& value) {
  const auto range = storedBoundOf(component, memberPath);
  if (!range) return std::nullopt;
  const auto number = numberOf(value);
  // A value that numberOf cannot read passes. A NaN is read but lies in no range, so it is
  // refused, as 0 is by a range above 0.
  if (!number || withinStoredBound(*range, *number)) return std::nullopt;
  return storedValueOutOfRange(key, *number, storedBoundText(*range));
}

std::optional<Error> checkStoredText(std::string_view property, std::string_view text) {
  // Searches the view's full length, so the caller must keep that length: a view made from a bare
  // C string ends before the first U+0000 and would pass.
  if (text.find('\0') == std::string_view::npos) return std::nullopt;
  return Error(ErrorId::BLOCK_PROPERTY_TEXT_HOLDS_NUL, {{"property", std::string(property)}});
}

}  // namespace qor::designblocks
