#include "engine/hittest/hit_geometry.h"

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/hittest/pending_hit_test_data.h"

namespace qor::hittest {

namespace {

// What is pending is built as a whole: a page's geometry reads its title's,
// and the record keeps no order to build one block of it alone.
const HitTestData* read(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  if (!registry.valid(block)) return nullptr;
  buildPendingHitTestData(services);
  return registry.tryGet<HitTestData>(block);
}

}  // namespace

const HitTestData* hitGeometry(const entities::UpToDate& /*fresh*/, core::ServiceRegistry& services,
                               ecs::Entity block) {
  return read(services, block);
}

const HitTestData* hitGeometryInPass(core::ServiceRegistry& services, ecs::Entity block) { return read(services, block); }

const HitTestData* textHitGeometryInPass(core::ServiceRegistry& services, ecs::Entity text) {
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  if (!registry.valid(text)) return nullptr;
  buildPendingHitTestDataOf(services, text);
  return registry.tryGet<HitTestData>(text);
}

}  // namespace qor::hittest
