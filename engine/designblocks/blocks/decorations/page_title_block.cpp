/*
 * Decides whether a page shows a title in this frame, builds the text block that shows it, and
 * moves a block kept from an earlier frame. The look comes first: pageTitleLook settles text,
 * colour and font, and generatePageTitle writes them into a new block from the context. The tag
 * set there lets generatedPageTitle find the block again, on which placeKeptPageTitle relies. Both
 * paths place the title before they set its font size.
 */
#include "engine/designblocks/blocks/decorations/page_title_block.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/decorations/page_title.h"
#include "engine/designblocks/blocks/decorations/page_title_shortening.h"
#include "engine/designblocks/blocks/decorations/page_title_text.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/types/component_values.h"
#include "engine/settings/settings_uri.h"

namespace qor::designblocks {

namespace {

using ecs::Entity;

constexpr const char* kTitleBlockType = "//velmar.qor/text";
// 8/7 of the 14 pixel title height is 16 pixels.
constexpr float kTitleLineHeight = 8.0f / 7.0f;

template <typename T>
void addMissing(ecs::Registry& reg, Entity e) {
  if (!reg.allOf<T>(e)) reg.emplace<T>(e);
}

}  // namespace

std::optional<PageTitleLook> pageTitleLook(core::ServiceRegistry& services, const settings::QORSettings& settings,
                                           Entity page, Entity scene, std::int32_t number, bool edited) {
  // The title is shown as a text: it keeps to the length of one.
  const std::size_t maxLength =
      settings.text.maxLength > 0 ? std::size_t(settings.text.maxLength) : std::numeric_limits<std::size_t>::max();
  // Asked for before `edited` is looked at, so that the page's cached title follows its inputs
  // during an edit too. No value means that titles are hidden, an empty one that there is nothing
  // to show. A text.maxLength of 0 or less sets no limit.
  const std::optional<std::string> title = pageTitleText(services, settings.page.title, page, number, maxLength);
  if (!title || edited || title->empty()) return std::nullopt;
  auto& entities = services.get<entities::SceneEntitiesService>();
  // A title is a text sized for the view: none without the text type, nor
  // without a camera in the scene or a finite size on screen.
  const auto* types = services.getService<DesignBlocksRegistry>();
  const std::optional<float> perUnit = screenPixelsPerUnit(entities, page, scene);
  // A scale of zero is turned away like an infinite one: no font size would give 14 pixels on
  // screen there.
  if (types == nullptr || !types->has(kTitleBlockType) || !perUnit || !std::isfinite(*perUnit) ||
      !(*perUnit > 0.0f)) {
    return std::nullopt;
  }
  const auto& reg = entities.registry;
  PageTitleLook look;
  look.fontFileUri = settings.page.title.fontFileUri;
  look.color = reg.allOf<selection::SelectedTag>(page) ? settings.highlightColor : settings.page.title.color;
  // The cut depends on the zoom, so the same title can give another look when the camera moves. A
  // page 140 pixels wide has room for 140 / 14 = 10 units at font size 1, less the width of the
  // ellipsis.
  look.text = shortenPageTitle(services, page, scene, *title, look.fontFileUri,
                               settings::getDefaultEmojiFontFileUri(settings));
  return look;
}

Entity generatePageTitle(core::ServiceRegistry& services, Entity page, Entity scene, const PageTitleLook& look,
                         DesignBlockContext& context) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& reg = entities.registry;
  const Entity block = context.generateDesignBlock(kTitleBlockType);
  // Makes sure that the component exists before it is patched.
  reg.getOrEmplace<Text>(block);
  reg.patch<Text>(block, [&look](Text& text) {
    text.text = look.text;
    text.fontFileUri = look.fontFileUri;
    text.verticalAlignment = types::VerticalTextAlignment::Bottom;
    text.lineHeight = kTitleLineHeight;
    text.clipLinesOutsideOfFrame = false;
  });
  // The colour belongs to a separate fill block. Where the text has no fill, or its fill entity is
  // gone, look.color is not applied and the title is still made.
  if (const auto* fill = std::as_const(reg).tryGet<Fill>(block); fill != nullptr && reg.valid(fill->value)) {
    const Entity fillBlock = fill->value;
    reg.getOrEmplace<SolidColor>(fillBlock);
    reg.patch<SolidColor>(fillBlock, [&look](SolidColor& color) { color.value = look.color; });
  }
  reg.remove<types::FillColor>(block);
  reg.emplaceOrReplace<layout::Size>(block,
                                     layout::Size{layout::LayoutValue::autoValue(), layout::LayoutValue::autoValue()});
  placePageTitle(entities, page, scene, block, 0.0f);
  // Sized before the layout measures it; the post-layout sizes it again
  // where the layout changed the page's world scale.
  sizePageTitleFont(entities, page, scene, block);
  addMissing<PageDecorationTag>(reg, block);
  reg.emplaceOrReplace<PageRef>(block, PageRef{page});
  reg.emplaceOrReplace<scene::SceneRef>(block, scene::SceneRef{scene});
  // generatedPageTitle knows the title by this tag; without it a kept title would no longer follow
  // the page.
  addMissing<TitleTag>(reg, block);
  // The title is its own root element, not a part of the page's.
  reg.emplaceOrReplace<RootElement>(block, RootElement{block});
  reg.getOrEmplace<CommonDesignBlockProps>(block);
  reg.patch<CommonDesignBlockProps>(block, [](CommonDesignBlockProps& common) { common.exportable = false; });
  return block;
}

Entity generatedPageTitle(const ecs::Registry& reg, Entity page) {
  const auto* children = std::as_const(reg).tryGet<scene::Children>(page);
  if (children == nullptr) return ecs::nullEntity;
  // Generated blocks are the last children.
  for (auto child = children->value.rbegin(); child != children->value.rend(); ++child) {
    // The first child from the end that is dead or not generated ends the search. With the
    // children [a, b, title, x], where title and x are generated, x is passed over and title
    // found; in [title, a] the search stops at a and gives null.
    if (!reg.valid(*child) || !reg.allOf<GeneratedDesignBlockTag>(*child)) return ecs::nullEntity;
    if (reg.allOf<TitleTag>(*child)) return *child;
  }
  return ecs::nullEntity;
}

void placeKeptPageTitle(entities::SceneEntitiesService& entities, Entity page, Entity scene) {
  const Entity title = generatedPageTitle(entities.registry, page);
  if (title == ecs::nullEntity) return;
  // Text, colour and font stay as they were generated; just the place and the font size follow the
  // present view.
  placePageTitle(entities, page, scene, title, 0.0f);
  sizePageTitleFont(entities, page, scene, title);
}

}  // namespace qor::designblocks
