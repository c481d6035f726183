/*
 * Turns a page's title template into the text to show and keeps the result on the page.
 * pageTitleText gathers the inputs, hashes them with pageTitleKey and returns the cached title
 * when the key matches. Otherwise titleSource adapts the template to the settings, expand fills in
 * the variables, and the result is stored under the new key. A setting or input that is to affect
 * the title therefore has to enter the key as well, or a stale title stays.
 */
#include "engine/designblocks/blocks/decorations/page_title_text.h"

#include <functional>
#include <map>
#include <string_view>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/logger/logger_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/text/template_rendering.h"
#include "engine/text/template_strings_service.h"
#include "engine/text/template_syntax.h"

namespace qor::designblocks {

namespace {

using ecs::Entity;

constexpr std::string_view kNamePlaceholder = "{{qor.name}}";
constexpr std::string_view kSeparatorPlaceholder = "{{qor.separator}}";

// The standard fixes these values only within one run of the program, so keys from different runs
// cannot be compared.
std::uint64_t hashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }

// The mix depends on the order of the calls, so a template and a name that trade places give
// different input to the key. Unsigned overflow wraps and is harmless here.
void combine(std::uint64_t& seed, std::uint64_t value) {
  seed ^= value + 0x9e3779b9ULL + (seed << 6) + (seed >> 2);
}

// A lone page: the only page among its parent's children.
bool isOnlyPage(const ecs::Registry& reg, Entity page) {
  // A page without a parent does not count as lone and keeps its title.
  const auto* parent = std::as_const(reg).tryGet<scene::Parent>(page);
  if (parent == nullptr) return false;
  const auto* siblings = std::as_const(reg).tryGet<scene::Children>(parent->value);
  if (siblings == nullptr) return true;
  for (const Entity sibling : siblings->value) {
    // Dead entities and children that are not pages do not count as company.
    if (sibling != page && reg.valid(sibling) && reg.allOf<PageTag>(sibling)) return false;
  }
  return true;
}

// The template as the settings show it: with the name appended when asked
// and absent, and emptied on a lone page when lone pages show no title.
std::string titleSource(const ecs::Registry& reg, Entity page, const PageTitleInputs& inputs,
                        const settings::PageTitleSettings& settings) {
  std::string source = settings.showPageTitleTemplate ? std::string(inputs.titleTemplate) : std::string();
  // Only this exact spelling counts as the name being there already. "Page {{qor.page_index}}"
  // gains separator and name, and with number 2, separator "-" and name "Cover" reads "Page 2 -
  // Cover". An empty template gains the name alone, without a leading separator.
  if (settings.appendPageName && source.find(kNamePlaceholder) == std::string::npos && !inputs.name.empty()) {
    if (!source.empty()) source += kSeparatorPlaceholder;
    source += kNamePlaceholder;
  }
  // Comes last so that an appended name is dropped too. The number is tested before the siblings
  // are walked.
  if (!settings.showOnSinglePage && inputs.number == 1 && isOnlyPage(reg, page)) source.clear();
  return source;
}

std::string expand(core::ServiceRegistry& services, const std::string& source, const PageTitleInputs& inputs,
                   const settings::PageTitleSettings& settings, std::size_t maxLength) {
  // "-" becomes " - "; an empty separator still leaves one space between the parts.
  const std::string separator = settings.separator.empty() ? std::string(" ") : " " + settings.separator + " ";
  const std::map<std::string, std::string> variables{{"qor.page_index", std::to_string(inputs.number)},
                                                     {"qor.separator", separator},
                                                     {"qor.name", std::string(inputs.name)}};
  // Stands in when no template service is registered, so the page's own variables still expand.
  const templates::TemplateStringsService none;
  const auto* scene = services.getService<templates::TemplateStringsService>();
  try {
    return templates::renderTemplate(scene != nullptr ? *scene : none, source, variables, maxLength);
  } catch (const templates::TemplateError& error) {
    if (auto* logger = services.getService<logger::ILoggerService>()) {
      // A long template is named by its start.
      constexpr std::size_t kShown = 200;
      const std::string shown = source.size() > kShown ? source.substr(0, kShown) + "..." : source;
      logger->log(logger::LogLevel::Warning, "The page title template \"{}\" does not expand: {}", shown,
                  error.what());
    }
    return std::string();
  }
}

}  // namespace

std::uint64_t pageTitleKey(const PageTitleInputs& inputs, const settings::PageTitleSettings& settings) {
  std::uint64_t key = hashOf(inputs.titleTemplate);
  combine(key, static_cast<std::uint64_t>(inputs.number));
  combine(key, hashOf(inputs.name));
  combine(key, hashOf(settings.separator));
  combine(key, settings.showPageTitleTemplate ? 1 : 0);
  combine(key, settings.appendPageName ? 1 : 0);
  // Also stands for showOnSinglePage, which is not hashed itself: switching it on turns a count of
  // 1 or more into 0.
  combine(key, inputs.pageCount);
  return key;
}

std::optional<std::string> pageTitleText(core::ServiceRegistry& services, const settings::PageTitleSettings& settings,
                                         Entity page, std::int32_t number, std::size_t maxLength) {
  auto& reg = services.get<entities::SceneEntitiesService>().registry;
  // Read through the const registry: reading copies nothing for the
  // history's kept states.
  const ecs::Registry& read = reg;
  if (!settings.show) return std::nullopt;
  PageTitleInputs inputs;
  // The inputs are views into the page's components, which must stay unchanged until expand has
  // returned. A missing component leaves its text empty.
  if (const auto* props = read.tryGet<Page>(page)) inputs.titleTemplate = props->titleTemplate;
  inputs.number = number;
  if (const auto* common = read.tryGet<CommonDesignBlockProps>(page)) inputs.name = common->name;
  // Counted just when lone pages hide their title: a second page then changes the key of the
  // first, whose title is expanded again and appears.
  if (!settings.showOnSinglePage) {
    const auto* pages = read.findStorage<Page>();
    inputs.pageCount = pages != nullptr ? pages->size() : 0;
  }
  const std::uint64_t key = pageTitleKey(inputs, settings);
  if (const auto* cached = read.tryGet<CachedPageTitle>(page); cached != nullptr && cached->cacheKey == key) {
    return cached->title;
  }
  std::string title = expand(services, titleSource(reg, page, inputs, settings), inputs, settings, maxLength);
  // An empty title is stored too, so a failing template is not expanded, nor its warning logged,
  // again until the key changes.
  reg.emplaceOrReplace<CachedPageTitle>(page, CachedPageTitle{key, title});
  return title;
}

}  // namespace qor::designblocks
