/*
 * Turns a page's title settings, number and name into text and sets up the block that shows it
 * above the page. pageTitleText expands the template and keeps the result on the page under a
 * hash; pageTitleLook then cuts that text to the page's width on screen and picks the colour.
 * Sizes fixed in screen pixels are divided by the pixels per page unit, which follow the camera's
 * zoom, so placing and font sizing have to run again when the zoom changes.
 */
#include "engine/designblocks/blocks/design/page_title.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/model/design_block_utils.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/settings/qor_settings.h"
#include "engine/settings/settings_uri.h"
#include "engine/text/label_text.h"
#include "engine/text/shaped_text_block.h"
#include "engine/text/template_rendering.h"
#include "engine/text/template_strings_service.h"
#include "engine/text/text_service.h"

namespace qor::designblocks {

namespace {

using ecs::Entity;

constexpr float kTitleScreenSize = 14.0f;
constexpr float kTitleLineHeight = 8.0f / 7.0f;
constexpr float kTitleGap = 8.0f;
constexpr float kStackSpacingAllowance = 16.0f;
constexpr const char* kEllipsis = "...";

// The result depends on what the seed already holds, so the order of the calls is part of the key.
void combine(std::uint64_t& seed, std::uint64_t value) {
  seed ^= value + 0x9e3779b9ULL + (seed << 6) + (seed >> 2);
}
std::uint64_t hashOf(const std::string& text) { return std::hash<std::string>{}(text); }

const std::string& pageName(const ecs::Registry& reg, Entity page) {
  static const std::string none;
  const auto* common = reg.tryGet<CommonDesignBlockProps>(page);
  return common != nullptr ? common->name : none;
}

// A page without a parent does not count as alone; one whose parent has no child list does.
// Siblings that are no longer valid or are not pages are ignored.
bool isLonePage(const ecs::Registry& reg, Entity page) {
  const auto* parent = reg.tryGet<scene::Parent>(page);
  if (parent == nullptr) return false;
  const auto* children = reg.tryGet<scene::Children>(parent->value);
  if (children == nullptr) return true;
  return std::none_of(children->value.begin(), children->value.end(), [&](Entity child) {
    return child != page && reg.valid(child) && reg.allOf<PageTag>(child);
  });
}

std::string expandTitle(core::ServiceRegistry& services, const settings::PageTitleSettings& settings, Entity page,
                        std::int32_t number, const std::string& templateText) {
  const auto& reg = services.get<entities::SceneEntitiesService>().registry;
  const std::string& name = pageName(reg, page);
  std::string title = settings.showPageTitleTemplate ? templateText : std::string();
  // The name is appended only where the template does not place it itself. With the template "Page
  // {{qor.page_index}}", the name Cover, the separator - and number 2, the title becomes "Page 2 -
  // Cover"; with the template switched off it is just "Cover".
  if (settings.appendPageName && title.find("{{qor.name}}") == std::string::npos && !name.empty()) {
    if (!title.empty()) title += "{{qor.separator}}";
    title += "{{qor.name}}";
  }
  // Clearing comes after the name is appended, so a lone first page loses its name as well as its
  // template.
  if (!settings.showOnSinglePage && number == 1 && isLonePage(reg, page)) title.clear();
  const std::string separator = settings.separator.empty() ? " " : " " + settings.separator + " ";
  const std::map<std::string, std::string> variables{
      {"qor.page_index", std::to_string(number)}, {"qor.separator", separator}, {"qor.name", name}};
  static const templates::TemplateStringsService noVariables;
  const auto* scene = services.getService<templates::TemplateStringsService>();
  try {
    return templates::renderTemplate(scene != nullptr ? *scene : noVariables, title, variables);
  } catch (const std::exception&) {
    // A template that cannot be expanded shows no title.
    return std::string();
  }
}

// The length on screen, in pixels, of one unit of the page.
std::optional<float> screenPixelsPerUnit(const entities::SceneEntitiesService& entities, Entity page, Entity scene) {
  const auto& reg = entities.registry;
  const Entity camera = DesignBlockUtils::findCameraOfScene(entities, scene);
  const auto* world = reg.tryGet<scene::LocalToWorld>(page);
  if (!reg.valid(camera) || world == nullptr) return std::nullopt;
  const auto* props = reg.tryGet<Camera>(camera);
  if (props == nullptr || !(props->pixelRatio > 0.0f)) return std::nullopt;
  // The first column of the world transform is the page's x axis, so its length is the horizontal
  // scale. A scale of 1, a zoom of 4 and a pixel ratio of 2 give 2 pixels per unit. The result can
  // be 0, so test it before dividing by it.
  const float scale = glm::length(glm::vec3(world->value[0]));
  return scale * props->zoomLevel / props->pixelRatio;
}

float runWidth(const text::ShapedRun& run) {
  float width = 0.0f;
  for (const float advance : run.advances) width += advance;
  return width;
}

// The title cut at a grapheme boundary so that it and "..." fit `room` font
// units.
std::string cutTitle(text::ITextService& textService, const text::ShapedTextBlock& shaped, const std::string& title,
                     float room) {
  std::int32_t cut = 0;
  float x0 = 0.0f;
  for (const auto& run : shaped.runs) {
    const float width = runWidth(run);
    if (!run.glyphs.empty()) {
      for (std::size_t i = 1; i < run.glyphs.size(); ++i) {
        // A glyph's start is the end of the one before it, so a start within the room means that
        // the glyphs before it fit. With starts at 0, 0.5, 1 and 1.5 and a room of 1.2, the cut
        // falls at the third glyph's cluster and two glyphs are kept.
        if (x0 + run.positions[i].x <= room) cut = static_cast<std::int32_t>(run.clusters[i]);
      }
      if (x0 + width <= room) cut = run.end;
    }
    x0 += width;
  }
  const std::vector<std::int32_t> bounds = textService.getGraphemeBoundaries(title);
  std::int32_t keep = 0;
  for (const std::int32_t b : bounds) {
    // The cut may fall inside a grapheme, such as a letter with a combining mark; going back to a
    // boundary keeps it whole.
    if (b <= cut) keep = std::max(keep, b);
  }
  // At least the first grapheme is kept, even when it is wider than the room.
  if (keep == 0) keep = bounds.size() > 1 ? bounds[1] : 0;
  return title.substr(0, static_cast<std::size_t>(keep)) + kEllipsis;
}

std::string shortenTitle(core::ServiceRegistry& services, const settings::QORSettings& settings, Entity page,
                         Entity scene, const std::string& title) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto* textService = services.getService<text::ITextService>();
  const auto* size = entities.registry.tryGet<layout::Size>(page);
  const std::optional<float> perUnit = screenPixelsPerUnit(entities, page, scene);
  if (textService == nullptr || size == nullptr || !perUnit) return title;
  const float onScreen = size->width.value * *perUnit;
  if (!(onScreen > 0.0f)) return title;
  const std::string& font = settings.page.title.fontFileUri;
  // Shaping at size 1 gives widths in multiples of the font size, whatever the zoom; times 14 they
  // are screen pixels.
  const text::ShapedTextBlock shaped = utils::shapeTextWithCache(
      services, *textService,
      utils::makeTextWithEmojiFallback(services, *textService, title, font,
                                       settings::getDefaultEmojiFontFileUri(settings), 1.0f));
  float total = 0.0f;
  for (const auto& run : shaped.runs) total += runWidth(run);
  if (total * kTitleScreenSize <= onScreen) return title;
  const text::ShapedTextBlock ellipsis = utils::shapeTextWithCache(
      services, *textService, utils::makeTextWithEmojiFallback(services, *textService, kEllipsis, font, "", 1.0f));
  // A page 140 pixels wide holds 10 units at size 14; dots 0.75 wide leave 9.25 for the title.
  const float room = onScreen / kTitleScreenSize - (ellipsis.runs.empty() ? 0.0f : runWidth(ellipsis.runs.front()));
  if (room <= 0.0f) return kEllipsis;
  return cutTitle(*textService, shaped, title, room);
}

}  // namespace

std::optional<std::string> pageTitleText(core::ServiceRegistry& services, const settings::QORSettings& settings,
                                         Entity page, std::int32_t number) {
  auto& reg = services.get<entities::SceneEntitiesService>().registry;
  const auto& titles = settings.page.title;
  const auto* props = reg.tryGet<Page>(page);
  if (!titles.show || props == nullptr || !reg.allOf<scene::LocalToWorld>(page)) return std::nullopt;
  std::uint64_t key = hashOf(props->titleTemplate);
  combine(key, static_cast<std::uint64_t>(static_cast<std::int64_t>(number)));
  combine(key, hashOf(pageName(reg, page)));
  combine(key, hashOf(titles.separator));
  combine(key, titles.showPageTitleTemplate ? 1 : 0);
  combine(key, titles.appendPageName ? 1 : 0);
  const auto* pages = reg.findStorage<Page>();
  // The page count matters only while a lone page hides its title, as adding or removing a page
  // can then change the text. Otherwise a constant 0 keeps the cached title through such changes.
  combine(key, titles.showOnSinglePage || pages == nullptr ? 0 : pages->size());
  if (const auto* cached = reg.tryGet<CachedPageTitle>(page); cached != nullptr && cached->cacheKey == key) {
    return cached->title;
  }
  std::string title = expandTitle(services, titles, page, number, props->titleTemplate);
  // An empty title is stored too, so a template that failed is not expanded again until the key
  // changes.
  reg.emplaceOrReplace<CachedPageTitle>(page, CachedPageTitle{key, title});
  return title;
}

std::optional<PageTitleLook> pageTitleLook(core::ServiceRegistry& services, const settings::QORSettings& settings,
                                           Entity page, Entity scene, const std::string& title) {
  if (title.empty()) return std::nullopt;
  const auto& reg = services.get<entities::SceneEntitiesService>().registry;
  const bool selected = reg.allOf<selection::SelectedTag>(page);
  // The shortened text stays out of the cached title, as the width on screen changes with the
  // zoom.
  return PageTitleLook{shortenTitle(services, settings, page, scene, title),
                       selected ? settings.highlightColor : settings.page.title.color};
}

Entity editedPageTitle(const entities::SceneEntitiesService& entities, const settings::QORSettings& settings,
                       Entity page) {
  const auto& reg = entities.registry;
  const auto* children = reg.tryGet<scene::Children>(page);
  if (!settings.page.title.canEdit || children == nullptr) return ecs::nullEntity;
  for (const Entity child : children->value) {
    if (reg.valid(child) && reg.allOf<PageTitleEditing>(child)) return child;
  }
  return ecs::nullEntity;
}

void styleGeneratedPageTitle(entities::SceneEntitiesService& entities, const settings::QORSettings& settings,
                             Entity page, Entity scene, Entity block, const PageTitleLook& look) {
  auto& reg = entities.registry;
  reg.getOrEmplace<Text>(block);
  reg.patch<Text>(block, [&](Text& text) {
    text.text = look.text;
    text.fontFileUri = settings.page.title.fontFileUri;
    text.verticalAlignment = types::VerticalTextAlignment::Bottom;
    text.lineHeight = kTitleLineHeight;
    text.clipLinesOutsideOfFrame = false;
  });
  if (const auto* fill = reg.tryGet<Fill>(block); fill != nullptr && reg.allOf<SolidColor>(fill->value)) {
    reg.patch<SolidColor>(fill->value, [&look](SolidColor& color) { color.value = look.color; });
  }
  reg.remove<types::FillColor>(block);
  reg.emplaceOrReplace<layout::Size>(block,
                                     layout::Size{layout::LayoutValue::autoValue(), layout::LayoutValue::autoValue()});
  // Height 0 anchors the block by its bottom edge, so it grows upwards from the page when its
  // automatic height changes.
  placePageTitle(entities, page, scene, block, 0.0f);
  reg.getOrEmplace<PageDecorationTag>(block);
  reg.getOrEmplace<PageRef>(block, PageRef{page});
  reg.getOrEmplace<scene::SceneRef>(block, scene::SceneRef{scene});
  reg.getOrEmplace<TitleTag>(block);
  reg.emplaceOrReplace<RootElement>(block, RootElement{block});
  reg.getOrEmplace<CommonDesignBlockProps>(block);
  reg.patch<CommonDesignBlockProps>(block, [](CommonDesignBlockProps& common) { common.exportable = false; });
}

void placePageTitle(entities::SceneEntitiesService& entities, Entity page, Entity scene, Entity title, float height) {
  auto& reg = entities.registry;
  const auto* size = reg.tryGet<layout::Size>(page);
  const std::optional<float> perUnit = screenPixelsPerUnit(entities, page, scene);
  if (size == nullptr || !perUnit || !(*perUnit > 0.0f)) return;
  float gap = kTitleGap;
  if (const auto* parent = reg.tryGet<scene::Parent>(page)) {
    if (const auto* stack = reg.tryGet<Stack>(parent->value); stack != nullptr && stack->axis == types::StackAxis::Vertical) {
      // A spacing of 20 pixels less 16 leaves 4, which is below 8, so the gap is half of that, 2;
      // a spacing of 10 leaves less than nothing and the gap is 0. From 24 up the gap stays 8.
      const float spacing = (stack->spacingInScreenspace ? stack->spacing : stack->spacing * *perUnit) -
                            kStackSpacingAllowance;
      if (spacing < kTitleGap) gap = std::max(spacing, 0.0f) * 0.5f;
    }
  }
  // From pixels to page units: at 2 pixels per unit, 8 pixels become 4 units. The test for a
  // positive value above keeps this from dividing by 0.
  gap /= *perUnit;
  layout::Position position;
  position.type = layout::PositionType::Absolute;
  position.left = layout::LayoutValue::designUnits(0.0f);
  if (height > 0.0f) {
    // The gap is part of the offset here, so the margin is cleared: a height of 10 and a gap of 4
    // put the top at -14.
    position.top = layout::LayoutValue::designUnits(-(height + gap));
    reg.emplaceOrReplace<layout::Position>(title, position);
    reg.emplaceOrReplace<layout::Margin>(title, layout::Margin{});
  } else {
    // An offset of the whole page height from its bottom edge puts the block's bottom at the
    // page's top edge; the bottom margin then lifts it by the gap.
    position.bottom = layout::LayoutValue::designUnits(size->height.value);
    reg.emplaceOrReplace<layout::Position>(title, position);
    reg.emplaceOrReplace<layout::Margin>(title, layout::Margin{0.0f, 0.0f, 0.0f, gap});
  }
}

void placeEditedPageTitle(entities::SceneEntitiesService& entities, Entity page, Entity scene, Entity edited) {
  auto& reg = entities.registry;
  reg.emplaceOrReplace<layout::Size>(edited,
                                     layout::Size{layout::LayoutValue::autoValue(), layout::LayoutValue::autoValue()});
  float height = reg.get<PageTitleEditing>(edited).initialHeight;
  // 0 means that no height has been noted yet. The first one laid out is kept, so the top edge
  // stays put and lines added while editing grow downwards; until there is a frame, the block is
  // placed by its bottom edge.
  if (height == 0.0f) {
    if (const auto* frame = reg.tryGet<DesignBlockFrame>(edited)) {
      height = frame->dimensions.y;
      reg.patch<PageTitleEditing>(edited, [height](PageTitleEditing& editing) { editing.initialHeight = height; });
    }
  }
  placePageTitle(entities, page, scene, edited, height);
}

void sizePageTitleFont(entities::SceneEntitiesService& entities, Entity page, Entity scene, Entity title) {
  auto& reg = entities.registry;
  const std::optional<float> perUnit = screenPixelsPerUnit(entities, page, scene);
  if (!perUnit || !(*perUnit > 0.0f) || !reg.allOf<Text>(title)) return;
  const float base = kTitleScreenSize / *perUnit;
  float points = base;
  if (const auto* ref = reg.tryGet<scene::SceneRef>(page)) {
    if (const auto* props = reg.tryGet<SceneProps>(ref->value)) {
      switch (props->designUnit) {
        // The size in page units becomes points, 72 to the inch: at 2 pixels per unit, 14 pixels
        // are 7 units, which at a usable dpi of 144 are 7 / 144 * 72 = 3.5 points.
        case types::DesignUnit::Pixel: points = base / usableDpi(props->dpi) * 72.0f; break;
        case types::DesignUnit::Inch: points = base * 72.0f; break;
        case types::DesignUnit::Millimeter: points = base * 72.0f / 25.4f; break;
      }
    }
  }
  // The same inputs give the same float, so an unchanged zoom ends here without writing to the
  // text.
  if (reg.get<Text>(title).fontSize == points) return;
  reg.patch<Text>(title, [points](Text& text) { text.fontSize = points; });
}

}  // namespace qor::designblocks
