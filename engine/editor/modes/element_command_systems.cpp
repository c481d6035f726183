/*
 * Answers three commands by working on the scene registry and storing the result on the command's
 * entity in the main registry. A load checks the text, deserializes it, checks the depth of the
 * whole set and only then places blocks, so a refusal comes before any block has been given a
 * parent. A save checks its ids, lets the serializer write into a string stream and wraps the
 * finished text. Rendering draws nothing here: it resizes the compute context and leaves tags on
 * the root scene.
 */
#include "engine/editor/modes/element_command_systems.h"

#include <cmath>
#include <exception>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

#include "engine/assets/asset_registry.h"
#include "engine/compute/compute_context.h"
#include "engine/compute/skia_compute_service.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/compute/blit_components.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/scene/scene_queries.h"
#include "engine/scene/tree_depth.h"
#include "engine/serialize/document_parse.h"
#include "engine/serialize/scene_serializer.h"
#include "engine/serialize/serializer.h"
#include "engine/serialize/text_envelope.h"

namespace qor::commands {

namespace db = designblocks;
using ecs::Entity;

namespace {

// Stores `error` as it is (its causes included) as the entity's result.
std::optional<CommandBuffer> failWith(entities::MainEntitiesService& main, Entity entity, Error error) {
  // When the command's entity is no longer alive the error is dropped, as there is nothing left to
  // store it on.
  if (main.registry.valid(entity)) {
    main.registry.emplaceOrReplace<CommandResult>(entity, CommandResult{Result<ecs::MetaAny>(std::move(error))});
  }
  return std::nullopt;
}

// True for empty text as well, since the loop then meets no other character. The six ASCII
// whitespace characters are compared directly, independent of the locale, so a non-breaking space
// makes a text non-blank.
bool isBlank(std::string_view text) {
  for (const char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r') return false;
  }
  return true;
}

// Nothing when the text (plain or in the "QOR1" envelope) is one JSON
// object whose "format" is the block-set format, else the error of a text
// that is none (one beyond `limits` names the limit).
std::optional<Error> refusedAsBlockSet(const std::string& text, const types::JsonLimits& limits) {
  std::string decoded = serialize::decodeQOR1String(text);
  rapidjson::Document document;
  Result<void> parsed = serialize::parseDocumentText(decoded, document, limits, ErrorId::SCENE_BLOCKS_INPUT_INVALID,
                                                     editor::kBlockSetDocumentMembers);
  // The parser's own error is handed on unchanged, which is how an exceeded limit gets named to
  // the caller.
  if (!parsed) return parsed.error();
  const auto format = document.IsObject() ? document.FindMember("format") : document.MemberEnd();
  // The value is compared by its stored length, so a string with an embedded zero character does
  // not pass on its prefix alone.
  if (!document.IsObject() || format == document.MemberEnd() || !format->value.IsString() ||
      std::string_view(format->value.GetString(), format->value.GetStringLength()) != editor::kBlockSetFormat) {
    return Error(ErrorId::SCENE_BLOCKS_INPUT_INVALID);
  }
  return std::nullopt;
}

// The nearest whole number of a finite value, within what a render target
// size can hold.
std::int32_t surfaceExtent(float value) {
  // Double holds the largest int32 exactly, whereas float would round 2147483647 up to 2147483648
  // and let an overflowing value through to the cast. Examples: 1919.6 gives 1920, 0.4 and -3 give
  // 0, and 1e12 gives 2147483647.
  const double rounded = std::round(static_cast<double>(value));
  if (rounded <= 0.0) return 0;
  if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(rounded);
}

}  // namespace

std::optional<CommandBuffer> RenderToScreenCommandSystem::update(const Entity entity,
                                                                 const RenderToScreenCommand& /*command*/,
                                                                 core::ServiceRegistry& services) const {
  // Without a context, a camera or a root scene there is nothing to show.
  auto& main = services.get<entities::MainEntitiesService>();
  const auto done = [&] { return succeed(main, entity, ecs::MetaAny()); };
  if (!services.has<compute::SkiaComputeService>()) return done();
  auto& computeService = services.get<compute::SkiaComputeService>();
  auto& sceneEntities = services.get<entities::SceneEntitiesService>();
  auto& reg = sceneEntities.registry;
  const Entity camera = scene::findRootSceneCamera(sceneEntities);
  if (scene::isNullId(camera) || !reg.valid(camera)) return done();
  const auto& resolution = reg.get<db::Camera>(camera).resolution;
  // A resolution that is not a number or infinite has no pixel size.
  if (!std::isfinite(resolution.width) || !std::isfinite(resolution.height)) return done();
  // Needs the finite check above: a NaN would fail both range comparisons in surfaceExtent and
  // reach the integer cast, which is undefined for it.
  const std::int32_t width = surfaceExtent(resolution.width);
  const std::int32_t height = surfaceExtent(resolution.height);

  const std::shared_ptr<compute::IComputeContext> context = computeService.context();
  bool sizeChanged = false;
  if (context) {
    const std::uint32_t oldWidth = context->getWidth();
    const std::uint32_t oldHeight = context->getHeight();
    context->setSize(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    // Compares what the context reports before and after the call, not the requested size, so a
    // context that stays at its old size causes no redraw.
    sizeChanged = context->getWidth() != oldWidth || context->getHeight() != oldHeight;
  }

  const Entity root = scene::findRootScene(sceneEntities);
  if (scene::isNullId(root) || !reg.valid(root)) return done();
  reg.getOrEmplace<compute::BlitToScreenTag>(root);
  // Presenting and redrawing are separate requests. An unchanged size leaves just the blit tag,
  // and a render tag that is already there for another reason is left alone.
  if (sizeChanged && !reg.allOf<db::NeedsRenderTag>(root)) reg.emplace<db::NeedsRenderTag>(root);
  return done();
}

std::optional<CommandBuffer> LoadElementsCommandSystem::update(const Entity entity, const LoadElementsCommand& command,
                                                               core::ServiceRegistry& services) const {
  auto& main = services.get<entities::MainEntitiesService>();
  // Tested before the scene is looked up, so blank text reports its own error even when there is
  // no root scene.
  if (isBlank(command.elementsContent)) return fail(main, entity, ErrorId::EDITOR_SCENE_CONTENT_EMPTY);
  auto& sceneEntities = services.get<entities::SceneEntitiesService>();
  auto& reg = sceneEntities.registry;

  const Entity root = scene::findRootScene(sceneEntities);
  if (scene::isNullId(root) || !reg.valid(root)) return fail(main, entity, ErrorId::SCENE_NOT_VALID);
  // The text is parsed here for its format and read again by the serializer. The extra pass turns
  // away other kinds of document before any block is created.
  if (auto refused = refusedAsBlockSet(command.elementsContent, serialize::documentLimits(services))) {
    return failWith(main, entity, *refused);
  }

  Result<std::vector<serialize::DeserializedElement>> loaded = std::vector<serialize::DeserializedElement>{};
  // An exception becomes the general input error, while an error the serializer returns keeps its
  // identity and causes.
  try {
    loaded = services.get<serialize::ISerializer>().loadElements(services, command.elementsContent, std::nullopt);
  } catch (const std::exception&) {
    return fail(main, entity, ErrorId::SCENE_BLOCKS_INPUT_INVALID);
  }
  if (!loaded) return failWith(main, entity, loaded.error());
  const std::vector<serialize::DeserializedElement>& elements = *loaded;

  // Points the new blocks at the current root scene, replacing any reference they already carry.
  // They have it from here on, before they are given a parent.
  for (const auto& element : elements) {
    reg.emplaceOrReplace<scene::SceneRef>(Entity{element.id}, scene::SceneRef{root});
  }
  // The target is chosen once, before any loaded block is attached, so all blocks of one load that
  // are not pages end up under the same parent.
  const std::vector<Entity> pages =
      scene::findNearestToViewportCenter(sceneEntities, designblocks::LaidOutScene::duringPass(sceneEntities.registry),
                                         root, std::string("page"), std::nullopt, types::OuterMargin2D{});
  const Entity targetPage = pages.empty() ? ecs::nullEntity : pages.front();
  const auto* props = reg.tryGet<db::SceneProps>(root);
  const bool freeLayout = props != nullptr && props->layout == types::SceneLayout::Free;
  // Used by both the depth check and the placement, so the parent that is judged is the parent
  // that is used. With a target page P, a loaded page goes to the root and a loaded text block to
  // P; without one, both go to the root.
  auto parentOf = [&](Entity block) {
    return scene::isNullId(targetPage) || reg.allOf<db::PageTag>(block) ? root : targetPage;
  };
  // The pasted blocks go, none placed, when one would lie deeper than the
  // tree may be.
  for (const auto& element : elements) {
    auto tooDeep = scene::checkPlacementDepth(services, parentOf(Entity{element.id}), Entity{element.id});
    if (!tooDeep) continue;
    for (const auto& made : elements) db::DesignBlockActions::destroyBlock(services, Entity{made.id});
    return failWith(main, entity, *tooDeep);
  }

  for (const auto& element : elements) {
    const Entity block{element.id};
    db::DesignBlockActions::removeSceneReferences(sceneEntities, block);
    const Entity parent = parentOf(block);
    (void)db::DesignBlockActions::addToParent(sceneEntities, block, parent);
    // The position is not worked out here. The page is tagged after it has been attached, and the
    // tag carries the element's sourceId, not the live id used in the rest of this function.
    if (freeLayout && reg.allOf<db::PageTag>(block)) {
      reg.emplaceOrReplace<db::NeedsFreeLayoutAutoPositionTag>(
          block, db::NeedsFreeLayoutAutoPositionTag{Entity{element.sourceId}});
    }
  }
  // Adds the hidden tag but never takes it away: a block that arrives hidden stays hidden when
  // setHidden is false.
  if (command.setHidden) {
    for (const auto& element : elements) {
      const Entity block{element.id};
      reg.getOrEmplace<db::HiddenTag>(block);
    }
  }
  return succeed(main, entity, ecs::MetaAny(elements));
}

std::optional<CommandBuffer> SaveElementsCommandSystem::update(const Entity entity, const SaveElementsCommand& command,
                                                               core::ServiceRegistry& services) const {
  auto& main = services.get<entities::MainEntitiesService>();
  const auto& reg = services.get<entities::SceneEntitiesService>().registry;
  // The whole list is checked before anything is written, so a bad id produces no partial output.
  // The first mismatch ends the loop: for a live block, a destroyed one and a null id, the
  // reported index is 1. An empty list passes and goes on to the serializer.
  for (std::size_t index = 0; index < command.entities.size(); ++index) {
    const Entity block = command.entities[index];
    if (scene::isNullId(block) || !reg.valid(block) || !reg.allOf<db::DesignBlockType>(block)) {
      return fail(main, entity, ErrorId::SCENE_BLOCK_AT_INDEX_INVALID,
                  {{"index", static_cast<std::int64_t>(index)}});
    }
  }
  std::ostringstream stream;
  Result<void> saved;
  try {
    saved = services.get<serialize::ISerializer>().saveElements(services, stream, command.entities);
  } catch (const std::exception& e) {
    // The exception's text is kept as the reason, so the caller learns why the write stopped; an
    // error returned by the serializer is passed on as it is below.
    return fail(main, entity, ErrorId::BLOCK_OPERATION_PRECONDITION_FAILED,
                {{"reason", std::string("Writing the blocks failed: ") + e.what()}});
  }
  if (!saved) return failWith(main, entity, saved.error());
  // The envelope is put around the finished text, after both failure paths, so an incomplete
  // document is never encoded.
  return succeed(main, entity, ecs::MetaAny(serialize::encodeQOR1String(stream.str())));
}

}  // namespace qor::commands
