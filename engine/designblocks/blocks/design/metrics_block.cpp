/*
 * Shows running figures about the engine as lines of text. On each update the block generates a
 * vertical stack, and metricsLines takes one timing sample from the clock, averages the recent
 * ones and formats the result. Each line then becomes a text block inside the stack. The samples
 * live in the entity's InternalMetrics component, which carries them from one update to the next.
 */
#include "engine/designblocks/blocks/design/metrics_block.h"

#include <numeric>

#include <fmt/format.h>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/update_time_service.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/types/component_values.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/resources/resource_registry.h"

namespace qor::designblocks {

namespace {

// The new sample goes in before old ones leave, so the window holds at most kWindow samples and
// the oldest is dropped first.
void addSample(std::deque<double>& window, double sample) {
  window.push_back(sample);
  while (window.size() > InternalMetrics::kWindow) window.pop_front();
}

// The empty case avoids dividing 0 by 0. The initial value 0.0 makes the sum a double; an integer
// 0 would cut off the fraction at every step.
float meanOf(const std::deque<double>& window) {
  if (window.empty()) return 0.0f;
  return static_cast<float>(std::accumulate(window.begin(), window.end(), 0.0) / static_cast<double>(window.size()));
}

// Without a resource registry the result is 0, and entries that hold no data are skipped. The
// divisor is 1024 * 1024, so 3145728 bytes count as 3.0.
double resourceMegabytes(core::ServiceRegistry& services) {
  auto* resources = services.getService<resource::ResourceRegistry>();
  if (resources == nullptr) return 0.0;
  std::uint64_t bytes = 0;
  for (const auto& [uri, entry] : resources->entries()) {
    if (entry.data) bytes += entry.data->getSize();
  }
  return static_cast<double>(bytes) / 1048576.0;
}

}  // namespace

// Instantiates the members of the generic block for this type. An explicit instantiation like this
// may appear only once in the program.
template class DesignBlock<MetricsBlock, Metrics>;

// The blend mode is removed after the common set-up has run, because removing it earlier would let
// that step put it back.
Entity MetricsBlock::initializeEntity(const std::string& typeKey, core::ServiceRegistry& services,
                                      const core::EditorRole& role, Entity entity, bool withRenderBlocks) const {
  DesignBlockBase::initializeEntity(typeKey, services, role, entity, withRenderBlocks);
  services.get<SceneEntitiesService>().registry.remove<types::BlendMode>(entity);
  return entity;
}

// The block takes the full width and an automatic height. Replacing InternalMetrics drops the
// samples gathered so far, so a repeated call starts the averages afresh.
void MetricsBlock::addComponents(SceneEntitiesService& entities, Entity entity) const {
  auto& registry = entities.registry;
  registry.emplaceOrReplace<layout::Size>(entity, layout::Size(layout::LayoutValue::percent(1.0f),
                                                               layout::LayoutValue::autoValue()));
  registry.emplaceOrReplace<editor::CornerHandleBehavior>(entity, editor::CornerHandleBehavior{0});
  registry.emplaceOrReplace<editor::EdgeHandleBehavior>(entity, editor::EdgeHandleBehavior{0, 0, false});
  registry.getOrEmplace<DisableSelectionTag>(entity);
  registry.emplaceOrReplace<InternalMetrics>(entity);
}

// Not a plain query: each call adds a sample to both windows. Calling it twice in one update would
// count that update twice in the averages.
std::vector<std::string> metricsLines(core::ServiceRegistry& services, Entity entity) {
  auto& registry = services.get<SceneEntitiesService>().registry;
  const auto& clock = services.get<transitions::UpdateTimeService>();
  // Creates the component for an entity that lacks it, since the patch below needs one.
  registry.getOrEmplace<InternalMetrics>(entity);
  registry.patch<InternalMetrics>(entity, [&clock](InternalMetrics& metrics) {
    addSample(metrics.intervals, clock.deltaTime);
    addSample(metrics.durations, clock.updateDuration);
  });
  // Read after the patch, so the means include the current sample and the windows are not empty.
  const auto& metrics = std::as_const(registry).get<InternalMetrics>(entity);
  const float interval = meanOf(metrics.intervals);
  const float duration = meanOf(metrics.durations);
  std::vector<std::string> lines;
  lines.push_back(fmt::format("Entities: {}", static_cast<std::uint64_t>(registry.alive())));
  // The interval is in seconds: a mean of 0.02 is shown as 20ms and 50 ticks per second.
  lines.push_back(fmt::format("Time per update: {:.0f}ms | {:.0f} ticks per second", interval * 1000.0f, 1.0f / interval));
  lines.push_back(
      fmt::format("Time per QOR::update: {:.0f}ms | {:.0f} ticks per second", duration * 1000.0f, 1.0f / duration));
  lines.push_back(fmt::format("Memory: {:.2f} MB", resourceMegabytes(services)));
  // The last line depends on a live scene that has render metrics, so callers get four or five
  // lines. A frame count of 300 over an elapsed time of 10 reads 30.00.
  if (const auto* sceneRef = std::as_const(registry).tryGet<scene::SceneRef>(entity); sceneRef != nullptr && registry.valid(sceneRef->value)) {
    if (const auto* render = std::as_const(registry).tryGet<scene::SceneRenderMetrics>(sceneRef->value)) {
      lines.push_back(fmt::format("FPS: {:.2f}", static_cast<double>(render->frameCount) / clock.elapsedTime));
    }
  }
  return lines;
}

void MetricsBlock::update(core::ServiceRegistry& services, Entity entity, DesignBlockContext& context) const {
  auto& entities = services.get<SceneEntitiesService>();
  auto& registry = entities.registry;
  const Entity stack = context.generateDesignBlock("//velmar.qor/stack");
  registry.patch<Stack>(stack, [](Stack& s) { s.axis = types::StackAxis::Vertical; });
  registry.emplaceOrReplace<layout::Size>(stack, layout::Size(layout::LayoutValue::autoValue(),
                                                              layout::LayoutValue::autoValue()));
  // metricsLines is evaluated once, before the first pass, and its vector lives until the loop
  // ends. The texts are added to the stack in the order of the lines.
  for (const std::string& line : metricsLines(services, entity)) {
    const Entity text = context.generateDesignBlock("//velmar.qor/text");
    registry.patch<Text>(text, [&line](Text& t) {
      t.text = line;
      t.fontSize = 5.0f;
    });
    registry.emplaceOrReplace<layout::Size>(text, layout::Size(layout::LayoutValue::percent(1.0f),
                                                               layout::LayoutValue::autoValue()));
    (void)DesignBlockActions::addToParent(entities, text, stack);
  }
}

// Repeats the removal from initializeEntity, so that a blend mode gained while reading a document
// does not stay.
void MetricsBlock::postDeserialize(core::ServiceRegistry& services, Entity entity) const {
  services.get<SceneEntitiesService>().registry.remove<types::BlendMode>(entity);
}

}  // namespace qor::designblocks
