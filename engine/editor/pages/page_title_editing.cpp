/*
 * Turns a request to edit a page's title into a temporary text block that the edit system can pick
 * up. The action reads a page id from its arguments and passes it to startPageTitleEditing, which
 * looks up the generated title, creates a block under the page, styles it after that title and
 * attaches PageTitleEditing last. That component carries all further state: nothing here switches
 * the mode or writes the name back. The title look-up also guards against a second edit, as it
 * finds no title while one is under way.
 */
#include "engine/editor/pages/page_title_editing.h"

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/commands/editor_actions.h"
#include "engine/core/action_callable.h"
#include "engine/core/action_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/base/scope_permissions.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/types/component_values.h"

namespace qor::editor {

namespace {

using ecs::Entity;

constexpr const char* kTitleBlockType = "//velmar.qor/text";
// The orphan check of the edit system and the page tree watch compare against this same text, each
// with its own literal. If one of them changes alone, blocks left without an edit are no longer
// found.
constexpr const char* kTitleBlockKind = "pageTitle";

template <typename T>
void copyComponent(ecs::Registry& reg, Entity from, Entity to) {
  // The value is copied before the call because adding T to another entity can move the storage
  // the pointer leads into. Without a T on the source, the target keeps what it has.
  if (const auto* value = reg.tryGet<T>(from)) reg.emplaceOrReplace<T>(to, T(*value));
}

void styleLikeTitle(ecs::Registry& reg, Entity title, Entity block, const std::string& name,
                    const settings::QORSettings& settings) {
  if (const auto* shown = reg.tryGet<designblocks::Text>(title)) {
    // Copied for the same reason: giving the new block its own Text can move the title's.
    const designblocks::Text source = *shown;
    reg.getOrEmplace<designblocks::Text>(block);
    reg.patch<designblocks::Text>(block, [&](designblocks::Text& text) {
      // The page's name goes in, not the text the title shows, because the edited text is later
      // compared with the name and written back as the name.
      text.text = name;
      text.fontFileUri = source.fontFileUri;
      text.fontSize = source.fontSize;
      text.verticalAlignment = types::VerticalTextAlignment::Top;
      text.clipLinesOutsideOfFrame = source.clipLinesOutsideOfFrame;
      text.lineHeight = source.lineHeight;
      text.horizontalAlignment = source.horizontalAlignment;
    });
  }
  reg.remove<types::FillColor>(block);
  // The colour comes from the page title settings, not from the title block's own fill. It is
  // written only where the block's fill exists and is a solid colour; any other fill is left
  // alone.
  if (const auto* fill = reg.tryGet<designblocks::Fill>(block);
      fill != nullptr && reg.valid(fill->value) && reg.allOf<designblocks::SolidColor>(fill->value)) {
    const types::Color color = settings.page.title.color;
    reg.patch<designblocks::SolidColor>(fill->value, [&color](designblocks::SolidColor& c) { c.value = color; });
  }
  copyComponent<layout::Position>(reg, title, block);
  copyComponent<layout::Size>(reg, title, block);
  copyComponent<layout::Margin>(reg, title, block);
}

// The page an action's arguments name: {"page": id} or the bare id.
std::optional<Entity> pageArgument(const std::string& arguments) {
  const nlohmann::json parsed = parseActionArguments(arguments);
  const nlohmann::json* value = &parsed;
  // {"page": 7} and a bare 7 both give entity 7. An object without "page", or a value that is not
  // a number, such as "7" in quotes, gives nothing.
  if (parsed.is_object()) {
    const auto member = parsed.find("page");
    if (member == parsed.end()) return std::nullopt;
    value = &*member;
  }
  if (!value->is_number()) return std::nullopt;
  // A number written as 7.0 is parsed as floating point, so it is read as a double and then cut to
  // the integer 7. Whether the entity exists is checked later, in getPageTitleBlock.
  const auto id = value->is_number_float() ? static_cast<std::uint32_t>(value->get<double>())
                                           : value->get<std::uint32_t>();
  return Entity{id};
}

class PageTitleEditCallable final : public core::IActionCallable {
 public:
  explicit PageTitleEditCallable(core::ServiceRegistry& services) : services_(services) {}
  std::optional<std::string> getArgumentsSchema() override { return builtInActionSchema("page.title.edit"); }
  void execute(const std::string& arguments, core::ActionCallback callback) override {
    const std::optional<Entity> page = pageArgument(arguments);
    // Without a page argument the start is not attempted, and the caller is told "false" just as
    // for a page that has no title to edit.
    const bool started = page && startPageTitleEditing(services_, *page);
    if (callback) callback(started ? "true" : "false", std::nullopt);
  }

 private:
  core::ServiceRegistry& services_;
};

}  // namespace

Entity getPageTitleBlock(const entities::SceneEntitiesService& scene, Entity page) {
  const auto& reg = scene.registry;
  if (!reg.valid(page)) return ecs::nullEntity;
  const auto* children = reg.tryGet<scene::Children>(page);
  if (children == nullptr) return ecs::nullEntity;
  Entity title = ecs::nullEntity;
  for (const Entity child : children->value) {
    if (!reg.valid(child)) continue;
    // The loop goes on after the first title is found because the temporary block is added behind
    // it: for the children title, text, edited title the answer is null, not the title.
    if (reg.allOf<designblocks::PageTitleEditing>(child)) return ecs::nullEntity;
    if (title == ecs::nullEntity && reg.allOf<designblocks::TitleTag>(child)) title = child;
  }
  return title;
}

bool startPageTitleEditing(core::ServiceRegistry& services, Entity page) {
  auto& scene = services.get<entities::SceneEntitiesService>();
  auto& reg = scene.registry;
  const Entity title = getPageTitleBlock(scene, page);
  // The null entity is not valid, so every refusal ends here, before anything is created.
  if (!reg.valid(title)) return false;
  const auto& settings = getSingletonComponent<settings::QORSettings>(services.get<entities::MainEntitiesService>().registry);
  const auto* common = reg.tryGet<designblocks::CommonDesignBlockProps>(page);
  // Held as a string of its own, since creating the block below can move the storage that common
  // points into.
  const std::string name = common != nullptr ? common->name : std::string();

  const Entity block = designblocks::DesignBlockActions::createBlock(services, kTitleBlockType);
  // From here until PageTitleEditing is attached at the end, the block looks just like an orphaned
  // title. Both must happen within this call, before the edit system's next pass, or that pass
  // would destroy the block.
  reg.emplaceOrReplace<designblocks::DesignBlockKind>(block, designblocks::DesignBlockKind{kTitleBlockKind});
  (void)designblocks::DesignBlockActions::addToParent(scene, block, page);
  reg.getOrEmplace<designblocks::PageDecorationTag>(block);
  reg.getOrEmplace<TextEditableTag>(block);
  const auto* type = reg.tryGet<designblocks::DesignBlockType>(block);
  const std::string typeKey = type != nullptr ? type->key : std::string();
  // Resizing and moving are switched off for this block alone, under the scope keys that
  // correspond to its type.
  for (const char* scope : {"layer/resize", "layer/move"}) {
    (void)designblocks::setScopeEnabled(scene, designblocks::getCorrespondingScopeKeys(scope, typeKey), block, false);
  }
  styleLikeTitle(reg, title, block, name, settings);
  // Both flags are false, the state in which the edit system starts a block once it is shaped. The
  // text begins as the page's name, so an edit left before it began commits without a rename or an
  // undo step.
  reg.emplaceOrReplace<designblocks::PageTitleEditing>(block, designblocks::PageTitleEditing{page, false, false, name, 0.0f});
  return true;
}

void registerPageTitleActions(core::ActionRegistry& registry, core::ServiceRegistry& services) {
  registry.registerAction("page.title.edit", std::make_shared<PageTitleEditCallable>(services));
}

}  // namespace qor::editor
