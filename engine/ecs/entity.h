// Entity ids: 32 bits, the index in the low 20 bits and the version in the
// high 12. The version grows each time an index is reused, so an id that was
// destroyed never matches the entity that later takes its index.
#pragma once

#include <cstdint>
#include <vector>

namespace qor::ecs {

enum class Entity : std::uint32_t {};

inline constexpr std::uint32_t kEntityIndexBits = 20;
inline constexpr std::uint32_t kEntityVersionBits = 12;
inline constexpr std::uint32_t kEntityIndexMask = (1u << kEntityIndexBits) - 1u;
inline constexpr std::uint32_t kEntityVersionMask = (1u << kEntityVersionBits) - 1u;
// The largest index a registry hands out; the all-ones index is reserved so
// that the null entity is never valid.
inline constexpr std::uint32_t kMaxEntityIndex = kEntityIndexMask - 1u;

// The entity that no registry ever hands out.
inline constexpr Entity nullEntity{0xFFFFFFFFu};

constexpr std::uint32_t toIntegral(Entity e) { return static_cast<std::uint32_t>(e); }
constexpr std::uint32_t entityIndex(Entity e) { return toIntegral(e) & kEntityIndexMask; }
constexpr std::uint32_t entityVersion(Entity e) { return toIntegral(e) >> kEntityIndexBits; }
constexpr Entity makeEntity(std::uint32_t index, std::uint32_t version) {
  return Entity{(index & kEntityIndexMask) | ((version & kEntityVersionMask) << kEntityIndexBits)};
}

}  // namespace qor::ecs

// Lists of entities are everywhere: their members are compiled once, in
// entity.cpp, not again in every unit that keeps one.
extern template class std::vector<qor::ecs::Entity>;
