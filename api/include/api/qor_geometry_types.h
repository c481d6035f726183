// The value types of the facade's geometry methods: the flip state of a
// block, and the enumerations of scene properties and alignment that the method
// declarations name (declared opaquely; their definitions live with the
// engine's value types).
#pragma once

#include <cstdint>

namespace qor::types {
enum class SceneMode : std::uint8_t;
enum class DesignUnit : std::uint8_t;
enum class FontUnit : std::uint8_t;
enum class HorizontalBlockAlignment : std::uint8_t;
enum class VerticalBlockAlignment : std::uint8_t;
}  // namespace qor::types

namespace qor {

// Whether a block is mirrored on each axis (a negative scale on that axis).
struct Flip {
  bool horizontal = false;
  bool vertical = false;
  bool operator==(const Flip&) const = default;
};

}  // namespace qor
