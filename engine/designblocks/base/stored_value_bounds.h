// The values a block document keeps of the block members whose readers
// check them. A member's reflection declares the range it keeps beside its
// published limits (reflection::MetaRecord::member with an ecs::MetaRange):
// a camera's zoom level and pixel ratio and a scene's DPI above 0, a
// camera's resolution 0 or more (the readers refuse the document
// otherwise), a polygon's sides and a star's points from 1 to 1024 (the
// readers clamp them), a scene's pixel scale factor above 0 (no export
// measures a scene at 0 or less; the readers take what older documents
// hold, and the exports refuse it there). The setters refuse a value outside the declared range
// before they write it, so that what they take saves and loads again; a
// setter's text is refused where it holds U+0000, at which a document's
// texts end as they load.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/ecs/meta_any.h"
#include "engine/ecs/meta_range.h"
#include "engine/result/error.h"

namespace qor::designblocks {

// The ranges the readers and the reflection share.
inline constexpr ecs::MetaRange kPositiveValues = ecs::metaRangeAbove(0.0);
inline constexpr ecs::MetaRange kNonNegativeValues = ecs::metaRangeFrom(0.0);

// Whether `value` lies within `range` (NaN never does).
bool withinStoredBound(const ecs::MetaRange& range, double value);

// The range as the refusal names it: "above 0", "0 or more", "from 1 to
// 1024".
std::string storedBoundText(const ecs::MetaRange& range);

// The range that the reflection of the props component whose reflection
// name is `component` declares for the member at `memberPath` (a range on a
// member that holds a record bounds each number of the record); nothing for
// a member without one.
std::optional<ecs::MetaRange> storedBoundOf(std::string_view component, std::string_view memberPath);

// "BLOCK.PROPERTY_VALUE_OUT_OF_RANGE" naming `key`, `value` and `range`.
Error storedValueOutOfRange(std::string_view key, double value, std::string range);

// The refusal of `value` (a float, a double or a 32-bit integer; anything
// else passes) for the member at `memberPath` of `component`, written under
// the property key `key`; nothing when the member has no range or the value
// lies within it.
std::optional<Error> checkStoredMember(std::string_view key, std::string_view component, std::string_view memberPath,
                                       const ecs::MetaAny& value);

// "BLOCK.PROPERTY_TEXT_HOLDS_NUL" naming `property` when `text` holds
// U+0000; nothing otherwise.
std::optional<Error> checkStoredText(std::string_view property, std::string_view text);

}  // namespace qor::designblocks
