/*
 * Fills the process-wide function slots of the document model with this build's code: saving and
 * loading a set of blocks, applying the content fill mode and computing a page's duration.
 */
#include "engine/runtime/document_model_hooks.h"

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/content_fill.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/blocks/design/page_block.h"
#include "engine/designblocks/model/timing.h"
#include "engine/scene/scene_serialization_actions.h"
#include "engine/types/uri.h"

namespace qor {
namespace {

Result<std::string> saveBlocks(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks) {
  return scene::SceneSerializationActions::saveBlocksToString(services, blocks);
}

Result<std::vector<ecs::Entity>> loadBlocks(core::ServiceRegistry& services, const std::string& text,
                                            const std::optional<std::string>& baseUri) {
  std::optional<types::URI> source;
  // A missing base URI is passed on as no source. One that is given but does not parse ends the
  // load with the parse error before any block text is read.
  if (baseUri.has_value()) {
    Result<types::URI> parsed = types::URI::fromString(*baseUri);
    if (!parsed.hasValue()) return std::move(parsed).error();
    source = std::move(parsed).value();
  }
  return scene::SceneSerializationActions::loadBlocksFromString(services, text, source);
}

}  // namespace

void installDocumentModelHooks() {
  static std::once_flag once;
  // Later calls do nothing, and a call racing with the first waits until the slots are filled, so
  // every caller finds them set on return.
  std::call_once(once, [] {
    designblocks::setBlockDocumentFunctions({.save = &saveBlocks, .load = &loadBlocks});
    designblocks::DesignBlockUtils::installContentFillModeApplier();
    designblocks::setPageDurationFunction(&designblocks::DesignBlockUtils::computePageDuration);
  });
}

}  // namespace qor
