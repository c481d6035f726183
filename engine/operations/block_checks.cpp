/*
 * Provides the shared refusals of the editing operations and the texts that go with them.
 * checkScope combines the editor settings, the block check and the scope decision into one
 * optional error, and takes its wording from scopeDenialMessage, which looks the key up in a fixed
 * table. The remaining helpers read a block's type key or turn an unsuitable block or number into
 * an error; they change nothing in the registries.
 */
#include "engine/operations/block_checks.h"

#include <cmath>
#include <string_view>
#include <unordered_map>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/scope_permissions.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/scene/scene_components.h"
#include "engine/settings/settings_access.h"

namespace qor::operations {

namespace {

// The sentence that explains the refusal of a scope key.
const std::unordered_map<std::string, std::string>& scopeDenialSentences() {
  // Built on the first call and shared by later ones, so the reference handed out stays valid.
  // Keys are matched exactly, and a scope left out of the table still gets a message, just without
  // an explaining sentence.
  static const std::unordered_map<std::string, std::string> table = {
      {"design/style", "Modification of this block's style properties is not allowed."},
      {"design/arrange", "Modification of this block's layout properties is not allowed."},
      {"content/replace", "Replacement of this block's content is not allowed."},
      {"lifecycle/destroy", "Destruction of this block is not allowed."},
      {"text/edit", "Editing the text of this block is not allowed."},
      {"text/character", "Editing the text character properties of this block is not allowed."},
      {"fill/change", "Editing the fill of this block is not allowed."},
      {"fill/changeType", "Changing the fill type of this block is not allowed."},
      {"stroke/change", "Editing the stroke of this block is not allowed."},
      {"shape/change", "Editing the shape of this block is not allowed."},
      {"layer/move", "Modification of this block's position is not allowed."},
      {"layer/resize", "Modification of this block's size is not allowed."},
      {"layer/rotate", "Modification of this block's rotation is not allowed."},
      {"layer/flip", "Flipping this block is not allowed."},
      {"layer/crop", "Cropping this block is not allowed."},
      {"layer/opacity", "Editing the opacity of this block is not allowed."},
      {"layer/blendMode", "Editing the blend mode of this block is not allowed."},
      {"layer/visibility", "Editing the visibility this block is not allowed."},
      {"layer/clipping", "Editing the clipping state of this block is not allowed."},
      {"appearance/adjustments", "Editing adjustment properties of this block is not allowed."},
      {"appearance/filter", "Editing filter properties of this block is not allowed."},
      {"appearance/effect", "Editing effects of this block is not allowed."},
      {"appearance/blur", "Editing blur properties of this block is not allowed."},
      {"appearance/shadow", "Editing shadow properties of this block is not allowed."},
      {"appearance/animation", "Editing animation properties of this block is not allowed."},
      {"lifecycle/duplicate", "Duplication of this block is not allowed."},
      {"editor/add", "Adding this block is not allowed."},
      {"editor/select", "Selecting this block is not allowed."},
  };
  return table;
}

}  // namespace

std::optional<Error> checkScope(core::ServiceRegistry& services, ecs::Entity block, const std::string& scope) {
  const auto& settings = settings::getSettings(services.get<entities::MainEntitiesService>().registry);
  // With enforcement off, even an unknown block passes, because this return comes before the block
  // check. An operation that needs a live block must test that itself, as setBlur and
  // checkCombinable do beforehand.
  if (!settings.debug.enforceScopesInAPIs) return std::nullopt;
  const auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return error;
  // There are three outcomes: the decision itself failed and its error goes through, the scope is
  // granted and nothing is returned, or it is refused and the error carries both the key and the
  // readable message.
  auto allowed = designblocks::isAllowedByScopeWithResult(entities, settings, scope, block);
  if (!allowed.hasValue()) return std::move(allowed).error();
  if (allowed.value()) return std::nullopt;
  return Error(ErrorId::BLOCK_SCOPE_PERMISSION_DENIED, {{"scope", scope}, {"message", scopeDenialMessage(scope)}});
}

std::string scopeDenialMessage(const std::string& scope) {
  std::string message;
  const auto& sentences = scopeDenialSentences();
  // For layer/flip the result reads: Flipping this block is not allowed. Missing scope:
  // "layer/flip". The space is added with the sentence, so a key without one does not start with a
  // blank.
  if (auto found = sentences.find(scope); found != sentences.end()) {
    message = found->second;
    message += ' ';
  }
  message += "Missing scope: \"";
  message += scope;
  message += '"';
  return message;
}

std::optional<Error> refuseRenderBlock(const ecs::Registry& registry, ecs::Entity block, ErrorId id,
                                       std::source_location location) {
  if (!registry.allOf<designblocks::RenderBlockTag>(block)) return std::nullopt;
  // The location is passed on because its default is evaluated at the call site; the error then
  // points to the check that refused the block and not to this helper.
  return Error(id, {{"type", typeKeyOf(registry, block)}}, location);
}

std::string typeKeyOf(const ecs::Registry& registry, ecs::Entity block) {
  // Returns a copy of the key, so the text stays usable after the block or its type component is
  // gone.
  const auto* type = registry.tryGet<designblocks::DesignBlockType>(block);
  return type ? type->key : std::string();
}

std::optional<Error> checkFinite(double value) {
  // Only finiteness is tested: zero and negative numbers pass, and range rules are left to the
  // caller.
  if (std::isfinite(value)) return std::nullopt;
  return Error(ErrorId::BLOCK_VALUE_NOT_FINITE, {{"value", value}});
}

Error notFiniteError(float value, std::source_location location) {
  // Builds the error without testing the value, so the caller decides when it applies. The float
  // is widened to double, which keeps NaN and the infinities as they are.
  return Error(ErrorId::EDITOR_VALUE_NOT_FINITE, {{"value", static_cast<double>(value)}}, location);
}

}  // namespace qor::operations
