#include "engine/editor/text/text_call_start.h"

#include <optional>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/synced_properties.h"
#include "engine/designblocks/blocks/text/text_restyling.h"
#include "engine/designblocks/blocks/text/text_update_marks.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/scene_passes.h"

namespace qor::editor {

namespace {

bool replayingSynchronisedChange(core::ServiceRegistry& services) {
  const auto& scene = services.get<entities::SceneEntitiesService>().registry;
  const auto* replay = scene.ctx().find<designblocks::SyncReplayInProgress>();
  return replay != nullptr && replay->active;
}

// The block checks and the call's one pass (none for a replayed change).
std::optional<Result<entities::UpToDate>> passOfTextCall(core::ServiceRegistry& services, ecs::Entity block,
                                                         const std::string& scope) {
  if (replayingSynchronisedChange(services)) return std::nullopt;
  if (auto error = checkTextBlock(services, block, scope)) return Result<entities::UpToDate>(std::move(*error));
  // The call reads the stored text alone: new run styles of earlier calls may
  // wait to be laid out (designblocks/blocks/text/text_restyling.h).
  auto& scene = services.get<entities::SceneEntitiesService>().registry;
  const designblocks::TextCallPassScope pass(scene, services.getService<designblocks::TextUpdateMarks>());
  return entities::bringSceneUpToDate(services, true);
}

// A text call's start: the stored text where a replayed change asks for no
// pass, else the text after the call's pass.
template <class Range>
Result<Range> startWith(core::ServiceRegistry& services, ecs::Entity block, std::int32_t from, std::int32_t to,
                        const std::string& scope,
                        Result<Range> (*stored)(core::ServiceRegistry&, ecs::Entity, std::int32_t, std::int32_t,
                                                const std::string&),
                        Result<Range> (*afterPass)(const entities::UpToDate&, core::ServiceRegistry&, ecs::Entity,
                                                   std::int32_t, std::int32_t)) {
  auto pass = passOfTextCall(services, block, scope);
  if (!pass) return stored(services, block, from, to, scope);
  QOR_TRY(entities::UpToDate fresh, std::move(*pass));
  return afterPass(fresh, services, block, from, to);
}

}  // namespace

Result<TextRangeContext> startTextCall(core::ServiceRegistry& services, ecs::Entity block, std::int32_t from,
                                       std::int32_t to, const std::string& scope) {
  return startWith<TextRangeContext>(services, block, from, to, scope, prepareStoredTextRange, readTextRange);
}

Result<TextRangeView> startTextRunsCall(core::ServiceRegistry& services, ecs::Entity block, std::int32_t from,
                                        std::int32_t to, const std::string& scope) {
  return startWith<TextRangeView>(services, block, from, to, scope, prepareStoredTextRangeView, readTextRangeView);
}

Result<LaidOutTextCall> startLaidOutTextCall(core::ServiceRegistry& services, ecs::Entity block, std::int32_t from,
                                             std::int32_t to, const std::string& scope) {
  if (auto error = checkTextBlock(services, block, scope)) return std::move(*error);
  QOR_TRY(entities::UpToDate fresh, entities::bringSceneUpToDate(services, true));
  QOR_TRY(TextRangeContext context, readTextRange(fresh, services, block, from, to));
  return LaidOutTextCall{std::move(fresh), std::move(context)};
}

}  // namespace qor::editor
