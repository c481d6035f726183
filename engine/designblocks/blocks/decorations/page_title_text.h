// The text of a page's title: the page's title template expanded with its
// number, the separator and its name, under the page title settings, and
// kept on the page until one of those inputs changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"

namespace qor::settings {
struct PageTitleSettings;
}

namespace qor::designblocks {

// What the title is expanded from (views of the page's own texts).
struct PageTitleInputs {
  std::string_view titleTemplate;
  std::int64_t number = 1;  // the 1-based page number
  std::string_view name;
  // 0 when lone pages show their title too, else the number of pages.
  std::uint64_t pageCount = 0;
};

// The key of the inputs and the settings the title depends on.
std::uint64_t pageTitleKey(const PageTitleInputs& inputs, const settings::PageTitleSettings& settings);

// The page's title, from its CachedPageTitle when the key is unchanged, else
// expanded and stored there; nothing when titles are hidden. A template that does not expand, or whose title would
// be longer than `maxLength` bytes, gives an empty title (and a warning).
std::optional<std::string> pageTitleText(core::ServiceRegistry& services, const settings::PageTitleSettings& settings,
                                         ecs::Entity page, std::int32_t number, std::size_t maxLength);

}  // namespace qor::designblocks
