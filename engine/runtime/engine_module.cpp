/*
 * Adds the engine-level commands to the command registry of one engine and holds the bodies of
 * those that are plain functions. The queries for colours, version and capabilities answer their
 * callback before they return. The combined clamp and render command instead creates entities in
 * the main registry and queues them, so on success its callback travels with the clamp entity and
 * is not called here. The remaining two commands have no body in this code, because they are built
 * from their component and result types alone. Only the reflection records are shared by the whole
 * process.
 */
#include "engine/runtime/engine_module.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "engine/archives/archival_system.h"
#include "engine/assets/asset_registry.h"
#include "engine/commands/build_version.h"
#include "engine/commands/command_queue.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/component_based_command.h"
#include "engine/commands/render_to_screen_command.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/entities/entities_service.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/text_run_props.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/reflection/component_registration.h"
#include "engine/reflection/meta_registration.h"
#include "engine/scene/scene_properties_changed_system.h"
#include "engine/scene/sorting_order_system.h"

namespace qor::editor {

// registerReflection() lists the fields of these records by hand. A field that changes a record's
// size stops the build here, as a reminder to extend that list; a change that keeps the size
// passes unnoticed.
static_assert(sizeof(ClampCameraCommand) == 8);
static_assert(sizeof(ClampCameraCommandResult) == 16);
static_assert(sizeof(ZoomToBlockCommand) == 24);

// Colours are not deduplicated: two red runs give red twice. Example with textSize 10 and a blue
// fill: a red run 0 to 4 and an uncoloured run 4 to 10 cover 4, so the result is red, blue. If the
// second run is green, 10 are covered and the result is red, green.
std::vector<types::Color> collectTextElementColors(const std::vector<TextRunColor>& runs, std::size_t textSize,
                                                   const std::optional<types::Color>& solidFillColor) {
  std::vector<types::Color> colors;
  std::int64_t covered = 0;
  for (const TextRunColor& run : runs) {
    if (!run.color) continue;
    colors.push_back(*run.color);
    // Both ends are widened before subtracting, so neither the difference nor the sum can overflow
    // 32 bits.
    covered += static_cast<std::int64_t>(run.end) - static_cast<std::int64_t>(run.start);
  }
  // The test for runs matters for an empty text: with no runs and textSize 0, covered equals
  // textSize, and without the test the result would hold no colour instead of the fill colour.
  if (!runs.empty() && covered == static_cast<std::int64_t>(textSize)) return colors;
  colors.push_back(solidFillColor.value_or(types::Color{}));
  return colors;
}

}  // namespace qor::editor

namespace qor::engine_module {

namespace {

// A command may be executed without a callback; its result is then dropped, since calling an empty
// std::function would throw.
void answer(const commands::CallbackFn& callback, Result<ecs::MetaAny> result) {
  if (callback) callback(result);
}

}  // namespace

void registerReflection() {
  reflection::MetaComponent<editor::ClampCameraCommand>("dravik/ClampCameraCommand")
      .member<&editor::ClampCameraCommand::horizontalPaddingInPixels>("horizontalPaddingInPixels")
      .member<&editor::ClampCameraCommand::verticalPaddingInPixels>("verticalPaddingInPixels");
  reflection::MetaRecord<editor::ClampCameraCommandResult>("dravik/ClampCameraCommandResult")
      .member<&editor::ClampCameraCommandResult::scrollPercentage>("scrollPercentage")
      .member<&editor::ClampCameraCommandResult::sceneSize>("sceneSize");
  reflection::MetaComponent<editor::ZoomToBlockCommand>("dravik/DRAVIKZoomToBlockCommand")
      .member<&editor::ZoomToBlockCommand::id>("id")
      .member<&editor::ZoomToBlockCommand::padding>("padding");
}

// Failures are answered at once, before anything is created, so a rejected call leaves no entity
// behind. On success nothing is answered here; the callback waits on the clamp entity until the
// queued batch is processed.
void clampCameraAndRenderCommand(core::ServiceRegistry& services, const commands::Arguments& arguments,
                                 commands::CallbackFn callback) {
  auto& queue = services.get<commands::CommandQueue>();
  auto& main = services.get<entities::MainEntitiesService>();
  const editor::ClampCameraCommand* request =
      arguments.empty() ? nullptr : arguments.front().tryCast<editor::ClampCameraCommand>();
  // A missing argument and a first argument of another type both end here. Arguments after the
  // first are not looked at.
  if (request == nullptr) {
    answer(callback, makeError(ErrorId::EDITOR_COMMAND_WRONG_ARG_COUNT,
                               {{"received", static_cast<std::int64_t>(arguments.size())},
                                {"command", std::string("dravik/clampCameraAndRender")},
                                {"expected", std::int64_t{1}}}));
    return;
  }
  // Clamping and rendering both act on the root scene: without one the
  // command fails at once and queues nothing.
  auto* scene = services.getService<entities::SceneEntitiesService>();
  // The service, the storage and its content are tested in turn, because a storage can exist and
  // still hold no root scene tag.
  const auto* roots = scene ? scene->registry.findStorage<scene::RootSceneTag>() : nullptr;
  if (roots == nullptr || roots->size() == 0) {
    answer(callback, makeError(ErrorId::SCENE_NOT_VALID));
    return;
  }

  const editor::ClampCameraCommand copy = *request;
  const ecs::Entity clamp = main.registry.create();
  main.registry.emplace<editor::ClampCameraCommand>(clamp, copy);
  // The callback is moved away here, so it must not be answered below this line. The render entity
  // gets none, which leaves one answer for the pair.
  main.registry.emplace<commands::CommandCallback>(clamp, commands::CommandCallback{std::move(callback)});
  const ecs::Entity render = main.registry.create();
  main.registry.emplace<commands::RenderToScreenCommand>(render);
  // Both entities go into one buffer, clamp first, so they belong to the same batch and are
  // handled in the same pass of the update.
  queue.enqueue(commands::CommandBuffer{clamp, render});
}

void getAllColorsUsedInTextElementCommand(core::ServiceRegistry& services, const commands::Arguments& arguments,
                                          commands::CallbackFn callback) {
  const ecs::Entity* block = arguments.empty() ? nullptr : arguments.front().tryCast<ecs::Entity>();
  auto* scene = services.getService<entities::SceneEntitiesService>();
  const ecs::Registry* registry = scene != nullptr ? &scene->registry : nullptr;
  // The order of the tests guards the dereference of block, and valid() rejects an entity that has
  // since been destroyed before its components are read. A missing or mistyped argument also ends
  // as "not live" and gets the empty list, not an error.
  const bool live = block != nullptr && registry != nullptr && registry->valid(*block);
  const auto* text = live ? registry->tryGet<designblocks::Text>(*block) : nullptr;
  if (text == nullptr) {
    // A block that does not exist, or holds no text, uses no colours.
    answer(callback, ecs::MetaAny(std::vector<types::Color>{}));
    return;
  }
  std::vector<editor::TextRunColor> runs;
  runs.reserve(text->textRuns.size());
  for (const designblocks::TextRunProps& run : text->textRuns) runs.push_back({run.color, run.runStart, run.runEnd});
  std::optional<types::Color> fillColor;
  const auto* fill = registry->tryGet<designblocks::Fill>(*block);
  // The fill is an entity of its own, so it is checked for validity as well. If it is disabled,
  // gone or not a solid colour, fillColor stays empty and the collector uses the default colour
  // where it needs one.
  if (fill != nullptr && fill->enabled && registry->valid(fill->value)) {
    if (const auto* solid = registry->tryGet<designblocks::SolidColor>(fill->value)) fillColor = solid->value;
  }
  answer(callback, ecs::MetaAny(editor::collectTextElementColors(runs, text->text.size(), fillColor)));
}

void getVersionInfoCommand(core::ServiceRegistry& /*services*/, const commands::Arguments& /*arguments*/,
                           commands::CallbackFn callback) {
  const BuildVersion& version = buildVersion();
  // The placeholders are filled by position, so a line added to the text needs its argument at the
  // same place in the list.
  std::string report = fmt::format(
      "DRAVIK Version:\n\tProject Version Major {}\n\tProject Version Minor  {}\n\tProject Version Patch {}\n\tGIT "
      "Version {}\n\tGIT Revision {}\n{}",
      std::to_string(version.major), std::to_string(version.minor), std::to_string(version.patch), version.text,
      version.revision, std::string());
  answer(callback, ecs::MetaAny(std::move(report)));
}

void getCapabilitiesInfoCommand(core::ServiceRegistry& /*services*/, const commands::Arguments& /*arguments*/,
                                commands::CallbackFn callback) {
  answer(callback, ecs::MetaAny(std::string()));
}

}  // namespace qor::engine_module

void EngineModule::initialize(qor::core::ServiceRegistry& services) {
  using qor::reflection::MetaType;
  namespace commands = qor::commands;
  namespace editor = qor::editor;

  // The reflection records belong to the process, and registering them
  // again changes nothing: its first engine registers them.
  static std::once_flag reflectionRegistered;
  // If engines start on several threads, the later ones wait here until the records are complete.
  // Should the registration throw, the flag stays unset and the next engine tries again.
  std::call_once(reflectionRegistered, qor::engine_module::registerReflection);

  commands::CommandRegistry& registry = commands::CommandRegistry::create(services);
  const MetaType clampCommand = MetaType::fromType<editor::ClampCameraCommand>();
  const MetaType clampResult = MetaType::fromType<editor::ClampCameraCommandResult>();
  const MetaType text = MetaType::fromType<std::string>();

  // The argument type given here and the type the body casts to are written separately and must be
  // changed together. The result type describes what the callback finally receives, not something
  // the function returns.
  registry.add("dravik/clampCameraAndRender",
               std::make_unique<commands::Command>(std::vector<MetaType>{clampCommand}, clampResult,
                                                   &qor::engine_module::clampCameraAndRenderCommand));
  registry.add("dravik/text/getAllColorsUsedInTextElement",
               std::make_unique<commands::Command>(std::vector<MetaType>{MetaType::fromType<qor::ecs::Entity>()},
                                                   MetaType::fromType<std::vector<qor::types::Color>>(),
                                                   &qor::engine_module::getAllColorsUsedInTextElementCommand));
  // These names are the ones passed to execute(); the record names in registerReflection() are
  // separate strings.
  registry.add("dravik/clampCamera", commands::createComponentBasedCommand(clampCommand, clampResult));
  // The void type declares that this command has no result value.
  registry.add("dravik/zoomToBlock",
               commands::createComponentBasedCommand(MetaType::fromType<editor::ZoomToBlockCommand>(),
                                                     MetaType::fromType<void>()));
  registry.add("dravik/getVersionInfo",
               std::make_unique<commands::Command>(std::vector<MetaType>{}, text,
                                                   &qor::engine_module::getVersionInfoCommand));
  registry.add("dravik/getCapabilitiesInfo",
               std::make_unique<commands::Command>(std::vector<MetaType>{}, text,
                                                   &qor::engine_module::getCapabilitiesInfoCommand));
}
