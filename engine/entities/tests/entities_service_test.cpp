/*
 * Covers how entities leave a registry through the entities services: one at a time, in bulk from
 * a storage, by clear, by reset, and by the reset of a whole service registry. A listener is
 * connected to the service's destroyed signal and, inside each callback, looks back into the
 * registry. What it records shows whether an entity and its components still existed when the
 * announcement came. The expected vectors also fix the order of the announcements.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"

namespace qor::entities {
namespace {

struct Position {
  float x = 0;
};
struct DestroyTag {};

// Records announcements and what the registry held at that moment.
struct Announcements {
  // Not owned. The callback reads the registry through this pointer, so it must be set before the
  // listener is connected.
  BaseEntitiesService* service;
  std::vector<Entity> entities;
  std::vector<std::size_t> positionsAtAnnouncement;
  void onDestroyed(const EntityDestroyedEvent& event) {
    entities.push_back(event.entity);
    std::size_t withPosition = 0;
    // Counted during the callback, because after the destroy call returns the registry can no
    // longer show whether announcing or destroying came first.
    for (Entity e : service->registry.view<Position>()) {
      (void)e;
      ++withPosition;
    }
    positionsAtAnnouncement.push_back(withPosition);
    EXPECT_TRUE(service->registry.valid(event.entity));
  }
};

TEST(EntitiesService, NamesAndRegistrationTypes) {
  SceneEntitiesService scene;
  MainEntitiesService main;
  // The expected text is the fully qualified type name with its template argument, so moving or
  // renaming one of these types changes it.
  EXPECT_EQ(scene.name, "qor::entities::EntitiesService<qor::entities::TSceneRegistry>");
  EXPECT_EQ(main.name, "qor::entities::EntitiesService<qor::entities::TMainRegistry>");
  EXPECT_FALSE(scene.componentEventsMuted);
  EXPECT_EQ(scene.registry.storageCount(), 0u);
}

TEST(EntitiesService, DestroyEntityAnnouncesWhileComponentsExist) {
  SceneEntitiesService service;
  Announcements seen{&service};
  ecs::Sink{service.getEntityDestroyedSignal()}.connect<&Announcements::onDestroyed>(seen);
  const Entity e = service.registry.create();
  service.registry.emplace<Position>(e, 1.f);
  service.destroyEntity(e);
  EXPECT_EQ(seen.entities, (std::vector<Entity>{e}));
  EXPECT_EQ(seen.positionsAtAnnouncement, (std::vector<std::size_t>{1}));
  EXPECT_FALSE(service.registry.valid(e));

  // An entity that is no longer valid is neither announced nor touched.
  const Entity reused = service.registry.create();
  // The handle e is stale here. Should create() have recycled its slot, the call must still leave
  // the new entity alone.
  service.destroyEntity(e);
  EXPECT_EQ(seen.entities.size(), 1u);
  EXPECT_TRUE(service.registry.valid(reused));
}

TEST(EntitiesService, DestroyEntitiesAnnouncesAllInReverseBeforeDestroyingAny) {
  SceneEntitiesService service;
  Announcements seen{&service};
  ecs::Sink{service.getEntityDestroyedSignal()}.connect<&Announcements::onDestroyed>(seen);
  std::vector<Entity> tagged;
  for (int i = 0; i < 3; ++i) {
    tagged.push_back(service.registry.create());
    service.registry.emplace<Position>(tagged.back());
    service.registry.emplace<DestroyTag>(tagged.back());
  }
  const Entity spared = service.registry.create();
  service.registry.emplace<Position>(spared);

  // The argument is the registry's own live tag storage, which empties as the entities in it are
  // destroyed.
  service.destroyEntities(service.registry.storage<DestroyTag>());
  EXPECT_EQ(seen.entities, (std::vector<Entity>{tagged[2], tagged[1], tagged[0]}));
  // Three tagged entities and the spared one make 4 positions. Announcing and destroying one by
  // one would give 4, 3, 2 instead.
  EXPECT_EQ(seen.positionsAtAnnouncement, (std::vector<std::size_t>{4, 4, 4}));
  for (Entity e : tagged) EXPECT_FALSE(service.registry.valid(e));
  EXPECT_TRUE(service.registry.storage<DestroyTag>().empty());
  EXPECT_TRUE(service.registry.allOf<Position>(spared));
}

TEST(EntitiesService, ClearAnnouncesFromTheLastEntityAndKeepsListeners) {
  SceneEntitiesService service;
  Announcements seen{&service};
  ecs::Sink{service.getEntityDestroyedSignal()}.connect<&Announcements::onDestroyed>(seen);

  service.clear();  // nothing to announce
  EXPECT_TRUE(seen.entities.empty());

  const Entity a = service.registry.create();
  const Entity b = service.registry.create();
  const Entity c = service.registry.create();
  service.registry.emplace<Position>(b);
  // Destroyed through the registry and not through the service, so a is not announced and is
  // absent from the list expected below.
  service.registry.destroy(a);  // entity storage order is now c, b
  service.clear();
  // Walking the order c, b from its end gives b, then c.
  EXPECT_EQ(seen.entities, (std::vector<Entity>{b, c}));
  EXPECT_EQ(service.registry.alive(), 0u);
  EXPECT_TRUE(service.registry.storage<Position>().empty());

  // The reset of the service is the same clear; listeners stay.
  const Entity d = service.registry.create();
  service.reset();
  EXPECT_EQ(seen.entities.back(), d);
}

TEST(EntitiesService, ServiceRegistryResetClearsTheRegistryBeforeDestroyingServices) {
  std::vector<Entity> announced;
  // Holds only a pointer to a vector declared outside the inner scope, so the result can be read
  // whatever happens to the services.
  struct Probe {
    std::vector<Entity>* announced;
    void onDestroyed(const EntityDestroyedEvent& event) { announced->push_back(event.entity); }
  } probe{&announced};
  {
    core::ServiceRegistry services;
    auto& scene = services.add(std::make_unique<SceneEntitiesService>());
    services.add(std::make_unique<MainEntitiesService>());
    ecs::Sink{scene.getEntityDestroyedSignal()}.connect<&Probe::onDestroyed>(probe);
    const Entity e = scene.registry.create();
    EXPECT_EQ(&services.get<SceneEntitiesService>(), &scene);
    // From here on the reference scene must not be used, since its service is no longer
    // registered.
    services.reset();
    EXPECT_EQ(announced, (std::vector<Entity>{e}));
    EXPECT_FALSE(services.has<SceneEntitiesService>());
  }
}

}  // namespace
}  // namespace qor::entities
