// Services for the block operation tests: the scene and engine-global entity
// services and the reflection records of the scope flags, registered the
// way the main module registers them.
#pragma once

#include <memory>
#include <string>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/settings/global_scopes.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/reflection/core_module.h"
#include "engine/reflection/meta_registration.h"
#include "engine/settings/settings_access.h"
#include "engine/types/scopes.h"

namespace qor::designblocks::testing {

// Records one scope struct S with reflection: first its nested groups under prefix plus a suffix,
// then S itself under the bare prefix. The member strings match the segments of scope keys, so
// layer/move corresponds to the member "layer" of S and the member "move" of S::Layer. Renaming a
// string here breaks the keys the scope tests pass in.
template <typename S, bool kBlock>
void registerScopeRecordsForTests(const std::string& prefix) {
  using reflection::MetaRecord;
  MetaRecord<typename S::Text>(prefix + "/Text").template member<&S::Text::edit>("edit").template member<&S::Text::character>("character");
  MetaRecord<typename S::Fill>(prefix + "/Fill").template member<&S::Fill::change>("change").template member<&S::Fill::changeType>("changeType");
  MetaRecord<typename S::Stroke>(prefix + "/Stroke").template member<&S::Stroke::change>("change");
  MetaRecord<typename S::Shape>(prefix + "/Shape").template member<&S::Shape::change>("change");
  MetaRecord<typename S::Layer>(prefix + "/Layer")
      .template member<&S::Layer::move>("move")
      .template member<&S::Layer::resize>("resize")
      .template member<&S::Layer::rotate>("rotate")
      .template member<&S::Layer::flip>("flip")
      .template member<&S::Layer::crop>("crop")
      .template member<&S::Layer::opacity>("opacity")
      .template member<&S::Layer::blendMode>("blendMode")
      .template member<&S::Layer::visibility>("visibility")
      .template member<&S::Layer::clipping>("clipping");
  MetaRecord<typename S::Appearance>(prefix + "/Appearance")
      .template member<&S::Appearance::adjustments>("adjustments")
      .template member<&S::Appearance::filter>("filter")
      .template member<&S::Appearance::effect>("effect")
      .template member<&S::Appearance::blur>("blur")
      .template member<&S::Appearance::shadow>("shadow")
      .template member<&S::Appearance::animation>("animation");
  MetaRecord<typename S::Lifecycle>(prefix + "/Lifecycle")
      .template member<&S::Lifecycle::destroy>("destroy")
      .template member<&S::Lifecycle::duplicate>("duplicate");
  // The branch is chosen at compile time because S::Editor has to provide just the members named
  // in the branch taken. An ordinary if would make both branches compile for both structs.
  if constexpr (kBlock) {
    MetaRecord<typename S::Editor>(prefix + "/Editor")
        .template member<&S::Editor::add>("add")
        .template member<&S::Editor::inspect>("inspect")
        .template member<&S::Editor::present>("present")
        .template member<&S::Editor::managePages>("managePages")
        .template member<&S::Editor::select>("select")
        .template member<&S::Editor::zoom>("zoom");
  } else {
    // The global struct records two editor members. The scope tests rely on this: editor/inspect,
    // editor/present, editor/managePages and editor/zoom must be unknown as global scopes.
    MetaRecord<typename S::Editor>(prefix + "/Editor").template member<&S::Editor::add>("add").template member<&S::Editor::select>("select");
  }
  MetaRecord<S>(prefix)
      .template member<&S::text>("text")
      .template member<&S::fill>("fill")
      .template member<&S::stroke>("stroke")
      .template member<&S::shape>("shape")
      .template member<&S::layer>("layer")
      .template member<&S::appearance>("appearance")
      .template member<&S::lifecycle>("lifecycle")
      .template member<&S::editor>("editor");
}

// The work sits in the initializer of a function-local static, so it runs once per process however
// many fixtures are built. As the function is inline, test files linked into one binary share that
// static.
inline void registerScopeReflection() {
  static const bool once = [] {
    reflection::detail::registerCoreValueTypes();
    registerScopeRecordsForTests<types::Scopes, true>("qor/types/Scopes");
    registerScopeRecordsForTests<types::GlobalScopes, false>("qor/types/GlobalScopes");
    return true;
  }();
  (void)once;
}

// Owns the services and keeps two borrowed pointers into them. The pointers are valid as long as
// the services member lives, so a test must not hold them past the fixture.
struct OpsServices {
  OpsServices() {
    registerScopeReflection();
    scene = &services.add(std::make_unique<entities::SceneEntitiesService>());
    main = &services.add(std::make_unique<entities::MainEntitiesService>());
  }

  ecs::Registry& registry() { return scene->registry; }
  // Settings live in the main registry, while blocks and their flags live in the scene registry. A
  // test that looks for one in the other finds nothing.
  settings::QORSettings& settings() { return settings::getSettings(main->registry); }

  // A design block of the given type with scope flags.
  ecs::Entity block(const std::string& type = "//velmar.qor/graphic") {
    // The entity is assembled by hand, without the block type registry, so the type string need
    // not be registered.
    const ecs::Entity e = registry().create();
    registry().emplace<DesignBlockType>(e, DesignBlockType{type});
    // The flags keep their defaults. The scope tests count on layer/move being off until a test
    // switches it on.
    registry().emplace<DesignBlockScopes>(e);
    return e;
  }

  core::ServiceRegistry services;
  entities::SceneEntitiesService* scene = nullptr;
  entities::MainEntitiesService* main = nullptr;
};

}  // namespace qor::designblocks::testing
