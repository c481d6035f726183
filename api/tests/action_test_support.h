// A fixture for tests that run built-in actions by key in an engine.
#pragma once

#include <optional>
#include <string>

#include "api/tests/appearance_test_support.h"
#include "engine/core/action_registry.h"

namespace qor::testing::appearance {

class ActionTest : public AppearanceTest {
 protected:
  // Runs the action `key` with `arguments` and answers what it reported
  // ("none" when it reported nothing).
  std::string run(const std::string& key, const std::string& arguments) {
    std::string reported = "none";
    services().get<core::ActionRegistry>().runAction(
        key, arguments, [&](const std::string& result, const std::optional<std::string>&) { reported = result; });
    return reported;
  }
  float x(Block block) { return qor().getPositionX(block).value(); }
};

}  // namespace qor::testing::appearance
