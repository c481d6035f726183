#include "engine/history/history_actions.h"

#include <memory>
#include <optional>
#include <string>

#include "engine/core/action_callable.h"
#include "engine/core/action_registry.h"
#include "engine/history/undo_steps.h"

namespace qor::editor {

namespace {

// Reports "null" once the step is queued (or there is none to take); the
// document changes in the next update.
class HistoryStepCallable final : public core::IActionCallable {
 public:
  HistoryStepCallable(core::ServiceRegistry& services, bool forward) : services_(services), forward_(forward) {}
  bool isEnabled() override { return forward_ ? canRedo(services_) : canUndo(services_); }
  void execute(const std::string& /*arguments*/, core::ActionCallback callback) override {
    if (forward_) {
      requestRedo(services_);
    } else {
      requestUndo(services_);
    }
    if (callback) callback("null", std::nullopt);
  }

 private:
  core::ServiceRegistry& services_;
  bool forward_;
};

}  // namespace

void registerHistoryActions(core::ActionRegistry& registry, core::ServiceRegistry& services) {
  registry.registerAction("history.undo", std::make_shared<HistoryStepCallable>(services, false));
  registry.registerAction("history.redo", std::make_shared<HistoryStepCallable>(services, true));
}

}  // namespace qor::editor
