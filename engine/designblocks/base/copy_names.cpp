// Names of copies: "Image" gives "Image (2)", "Image (2)" the next free
// number after 2. The suffix is read by hand: the name must end in a space,
// an opening parenthesis, one or more ASCII digits and a closing
// parenthesis; a number beyond the 32-bit integer range counts as no suffix.
// A name kept to a budget gives up the end of its base (whole UTF-8
// characters) for the suffix.
#include <charconv>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>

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

// `base` cut to at most `bytes` bytes, before a whole UTF-8 character.
std::string cutBefore(const std::string& base, std::size_t bytes) {
  if (base.size() <= bytes) return base;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(base[end]) & 0xC0) == 0x80) --end;
  return base.substr(0, end);
}

}  // namespace

std::string makeDuplicateName(const entities::SceneEntitiesService& entities, ecs::Entity source,
                              std::size_t maxBytes) {
  const ecs::Registry& registry = entities.registry;
  const auto* props = std::as_const(registry).tryGet<CommonDesignBlockProps>(source);
  if (!props || props->name.empty()) return {};
  const std::string& name = props->name;

  std::string base = name;
  std::int64_t number = 1;
  if (const auto suffix = parseNumberSuffix(name)) {
    base = name.substr(0, suffix->baseLength);
    number = suffix->number;
  }

  // The names a candidate may take: those starting with the base as far as
  // the longest suffix (of 20 digits) may cut it.
  constexpr std::size_t kLongestSuffix = 24;
  const std::string prefix = cutBefore(base, maxBytes > kLongestSuffix ? maxBytes - kLongestSuffix : 0);
  std::unordered_set<std::string> taken;
  if (const auto* storage = registry.findStorage<CommonDesignBlockProps>()) {
    for (ecs::Entity e : *storage) {
      const std::string& other = storage->get(e).name;
      if (other.starts_with(prefix)) taken.insert(other);
    }
  }
  for (std::int64_t n = number + 1;; ++n) {
    const std::string suffix = " (" + std::to_string(n) + ")";
    // No room for a suffix: the copy keeps the name as it is.
    if (suffix.size() > maxBytes) return name;
    std::string candidate = cutBefore(base, maxBytes - suffix.size()) + suffix;
    if (!taken.contains(candidate)) return candidate;
  }
}

}  // namespace qor::designblocks::DesignBlockUtils
