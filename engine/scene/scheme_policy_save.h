// Saving a scene or a list of blocks as text under a resource-scheme
// policy: resources whose URI scheme the policy does not allow either fail
// the save or are reported to the host, which answers each with a
// replacement URI that the saved text holds instead.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"
#include "engine/serialize/serializer.h"

namespace qor::scene {

// Called once per resource whose scheme a save does not allow: the URI, the
// Base64 SHA-256 of its bytes and the completion, which the host calls once
// with the reported URI and its replacement.
using DisallowedResourceFn = std::function<void(const std::string&, const std::string&,
                                                std::function<void(const std::string&, const std::string&)>)>;

struct ResourceSchemePolicy {
  // URI schemes (without ":") that may stay in the document, in any order.
  std::vector<std::string> allowedSchemes;
  // Without it a resource of another scheme fails the save.
  DisallowedResourceFn onDisallowedResource;
};

// The completion of a save: the text or the error.
using SavedTextFn = std::function<void(Result<std::string>)>;
// The same for a scene, whose text may be in a kept block
// (serialize::CompressionOptions::keptTextLongest).
using SavedSceneFn = std::function<void(Result<types::SavedText>)>;

// Saves the scene (the null entity: the current one) as the scene
// serialization does. Without a handler, a block of the scene registry whose
// graph names a scheme the policy does not allow fails the save with
// "SCENE.DISALLOWED_SCHEMES". With one, every distinct URI of the scene's
// blocks and of the three font settings whose scheme is not allowed and whose
// bytes are available is reported once, in URI order; once every report is
// answered the scene is written with the replacements (in the blocks and the
// font settings), then the blocks get their URIs back and the settings are
// restored. Nothing to report writes at once.
void saveSceneUnderPolicy(core::ServiceRegistry& services, ecs::Entity scene, const ResourceSchemePolicy& policy,
                          serialize::CompressionOptions compression, SavedSceneFn done);

// The same for a block document of `blocks` (their graphs only, no
// settings), which must be valid blocks.
void saveBlocksUnderPolicy(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks,
                           const ResourceSchemePolicy& policy, SavedTextFn done);

}  // namespace qor::scene
