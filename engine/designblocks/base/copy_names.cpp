// Names of copies: "Image" gives "Image (2)", "Image (2)" the next free
// number after 2. The suffix is read by hand: the name must end in a space,
// an opening parenthesis, one or more ASCII digits and a closing
// parenthesis; a number beyond the 32-bit integer range counts as no suffix.
#include <charconv>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "engine/designblocks/base/block_state_tracking.h"
#include "engine/model/designblocks/block_identity.h"

namespace qor::designblocks::DesignBlockUtils {

namespace {

struct Suffix {
  std::size_t baseLength;
  std::int32_t number;
};

std::optional<Suffix> parseNumberSuffix(const std::string& name) {
  const std::size_t size = name.size();
  if (size < 4 || name[size - 1] != ')') return std::nullopt;
  std::size_t digitsBegin = size - 1;
  while (digitsBegin > 0 && name[digitsBegin - 1] >= '0' && name[digitsBegin - 1] <= '9') --digitsBegin;
  const std::size_t digitsEnd = size - 1;
  if (digitsBegin == digitsEnd) return std::nullopt;
  if (digitsBegin < 2 || name[digitsBegin - 1] != '(' || name[digitsBegin - 2] != ' ') return std::nullopt;
  std::int32_t number = 0;
  const char* first = name.data() + digitsBegin;
  const char* last = name.data() + digitsEnd;
  const auto [end, error] = std::from_chars(first, last, number);
  if (error != std::errc() || end != last) return std::nullopt;
  return Suffix{digitsBegin - 2, number};
}

}  // namespace

std::string makeDuplicateName(const entities::SceneEntitiesService& entities, ecs::Entity source) {
  const ecs::Registry& registry = entities.registry;
  const auto* props = registry.tryGet<CommonDesignBlockProps>(source);
  if (!props || props->name.empty()) return {};
  const std::string& name = props->name;

  std::string base = name;
  std::int64_t number = 1;
  if (const auto suffix = parseNumberSuffix(name)) {
    base = name.substr(0, suffix->baseLength);
    number = suffix->number;
  }

  std::unordered_set<std::string> taken;
  if (const auto* storage = registry.findStorage<CommonDesignBlockProps>()) {
    for (ecs::Entity e : *storage) {
      const std::string& other = storage->get(e).name;
      if (other.starts_with(base)) taken.insert(other);
    }
  }
  for (std::int64_t n = number + 1;; ++n) {
    std::string candidate = base + " (" + std::to_string(n) + ")";
    if (!taken.contains(candidate)) return candidate;
  }
}

}  // namespace qor::designblocks::DesignBlockUtils
