// Shared pieces of the appearance tests: reading error ids and parameters,
// invalid block ids, scope refusal and counting component signals.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "api/qor.h"
#include "api/tests/api_test_support.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/ecs/registry.h"
#include "engine/ecs/signal.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/settings/global_scopes.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/result/result.h"

namespace qor::testing::appearance {

// The id of the result's error, or "" for a value.
template <typename R>
std::string errorIdOf(const R& result) {
  return result.hasValue() ? std::string() : std::string(result.error().id());
}

inline const ErrorArg* paramOf(const Error& error, const std::string& name) {
  const auto& params = error.entries().front().info.params;
  const auto it = params.find(name);
  return it == params.end() ? nullptr : &it->second;
}

inline std::string stringParam(const Error& error, const std::string& name) {
  const ErrorArg* arg = paramOf(error, name);
  return arg && std::holds_alternative<std::string>(*arg) ? std::get<std::string>(*arg) : "<missing>";
}

inline std::int64_t intParam(const Error& error, const std::string& name) {
  const ErrorArg* arg = paramOf(error, name);
  return arg && std::holds_alternative<std::int64_t>(*arg) ? std::get<std::int64_t>(*arg) : -999999;
}

inline std::size_t paramCount(const Error& error) { return error.entries().front().info.params.size(); }

// A page to put blocks on, text blocks, a block whose id was destroyed, and
// an id that was never issued.
class AppearanceTest : public FacadeTest {
 protected:
  void SetUp() override {
    FacadeTest::SetUp();
    const auto [sceneBlock, pageBlock] = createSceneWithPage();
    sceneId = sceneBlock;
    page = pageBlock;
  }

  ecs::Registry& reg() { return scene().registry; }

  Block graphic(Block parent) {
    const Block block = createBlockIn("//velmar.qor/graphic", parent);
    return block;
  }
  Block graphic() { return graphic(page); }
  Block detached(const std::string& type) { return createBlockIn(type, toBlock(ecs::nullEntity)); }
  // A graphic on the page carrying `text` (font size as given, else the
  // text record's own).
  Block textBlock(const std::string& text, std::optional<float> fontSize = std::nullopt) {
    const Block block = graphic();
    designblocks::Text component;
    component.text = text;
    if (fontSize) component.fontSize = *fontSize;
    reg().emplaceOrReplace<designblocks::Text>(toEntity(block), component);
    return block;
  }

  Block destroyedBlock() {
    const Block block = detached("//velmar.qor/graphic");
    designblocks::DesignBlockActions::destroyBlock(services(), toEntity(block));
    return block;
  }
  static constexpr Block kNeverIssued = 0x000FFFF0u;
  static constexpr Block kNullBlock = 0xFFFFFFFFu;

  // Scopes consulted by the facade, and the global state of one key.
  void enforceScopes() { settings().debug.enforceScopesInAPIs = true; }

  Block sceneId = 0;
  Block page = 0;
};

// Counts one signal into the count the signal owns (one function for every
// component type and signal: a callable per type and signal compiled its
// own shared owner).
inline void countSignal(int& count, ecs::Registry&, ecs::Entity) { ++count; }

// Counts the construction, update and destruction signals of T.
template <typename T>
class AppearanceSignalCounter {
 public:
  explicit AppearanceSignalCounter(ecs::Registry& registry)
      : constructed_(std::make_shared<int>(0)), updated_(std::make_shared<int>(0)), destroyed_(std::make_shared<int>(0)) {
    construct_ = ecs::Sink{registry.onConstruct<T>()}.template connectOwned<&countSignal>(constructed_);
    update_ = ecs::Sink{registry.onUpdate<T>()}.template connectOwned<&countSignal>(updated_);
    destroy_ = ecs::Sink{registry.onDestroy<T>()}.template connectOwned<&countSignal>(destroyed_);
  }
  ~AppearanceSignalCounter() {
    construct_.release();
    update_.release();
    destroy_.release();
  }
  AppearanceSignalCounter(const AppearanceSignalCounter&) = delete;
  AppearanceSignalCounter& operator=(const AppearanceSignalCounter&) = delete;

  int constructed() const { return *constructed_; }
  int updated() const { return *updated_; }
  int destroyed() const { return *destroyed_; }

 private:
  std::shared_ptr<int> constructed_;
  std::shared_ptr<int> updated_;
  std::shared_ptr<int> destroyed_;
  ecs::Connection construct_;
  ecs::Connection update_;
  ecs::Connection destroy_;
};

}  // namespace qor::testing::appearance
