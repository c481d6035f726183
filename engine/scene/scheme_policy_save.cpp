/*
 * Saves a scene or blocks while holding their resource URIs to a list of allowed schemes. Without
 * a handler in the policy, the first block that names another scheme makes the save fail. With
 * one, each offending resource whose bytes can be read is reported with a digest, and every answer
 * puts a replacement URI into the live data. The last answer writes the text, puts the original
 * URIs back and only then calls `done`. The answers may come during the call or later, so the
 * state they share lives in a shared Pending object.
 */
#include "engine/scene/scheme_policy_save.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/resources/resource.h"
#include "engine/scene/block_graph_resources.h"
#include "engine/scene/scene_serialization_actions.h"
#include "engine/serialize/text_envelope.h"
#include "engine/settings/settings_access.h"
#include "engine/settings/settings_uri.h"
#include "engine/types/data.h"
#include "engine/types/uri.h"
#include "engine/utils/sha256.h"

namespace qor::scene {

namespace {

using ReportedFn = std::function<void(const std::string&, const std::string&)>;

// URI -> digest of the resource's bytes, ordered by URI.
using ResourceReport = std::map<std::string, std::string>;

// Sorting comes first because unique drops only neighbouring duplicates: https, file, https
// becomes file, https. The ascending order is also what set_difference and binary_search below
// rely on.
std::vector<std::string> sortedUniqueSchemes(std::vector<std::string> list) {
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  return list;
}

// The schemes of `schemes` not in the sorted `allowed`, in ascending order.
std::vector<std::string> schemesNotAllowed(const std::set<std::string>& schemes,
                                           const std::vector<std::string>& allowed) {
  std::vector<std::string> difference;
  // Both ranges must be ascending, which the set guarantees for the first. With file and https in
  // use and only https allowed, the result is file.
  std::set_difference(schemes.begin(), schemes.end(), allowed.begin(), allowed.end(),
                      std::back_inserter(difference));
  return difference;
}

// "SCENE.DISALLOWED_SCHEMES" listing the schemes, each in double quotation
// marks, separated by ", ".
Error disallowedSchemesError(const std::vector<std::string>& schemes,
                             std::source_location location = std::source_location::current()) {
  std::string list;
  for (const auto& scheme : schemes) {
    if (!list.empty()) list += ", ";
    list += "\"" + scheme + "\"";
  }
  return Error(ErrorId::SCENE_DISALLOWED_SCHEMES, {{"schemes", list}}, location);
}

// The error of the first block whose graph names a scheme not allowed.
std::optional<Error> firstDisallowedGraph(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks,
                                          const std::vector<std::string>& allowed) {
  // Stops at the first offending block, so the error lists that block's schemes and not those of
  // later ones.
  for (const ecs::Entity block : blocks) {
    const auto difference = schemesNotAllowed(resourceSchemesInGraph(services, block), allowed);
    if (!difference.empty()) return disallowedSchemesError(difference);
  }
  return std::nullopt;
}

// Standard Base64 of the SHA-256 of the bytes (44 characters).
std::string sha256Base64(const types::Data& bytes) {
  const auto digest = utils::sha256(reinterpret_cast<const std::uint8_t*>(bytes.bytes.get()), bytes.size);
  return serialize::encodeBase64(digest.data(), digest.size());
}

// Offers one URI text to the report: kept when it parses, its scheme is not
// allowed, it is not in the report yet and its bytes are available.
void offerCandidate(core::ServiceRegistry& services, const std::vector<std::string>& allowed,
                    ResourceReport& report, const std::string& text) {
  if (text.empty()) return;
  auto uri = types::URI::fromString(text);
  if (!uri.hasValue()) return;
  const std::string_view scheme = uri.value().getScheme();
  // The comparison goes through string views because the list holds strings and the scheme is a
  // view. It must order as the sort of the list did.
  if (std::binary_search(allowed.begin(), allowed.end(), scheme,
                         [](const auto& a, const auto& b) { return std::string_view(a) < std::string_view(b); })) {
    return;
  }
  // Tested before the bytes are fetched, so a URI that many blocks share is read and hashed once.
  if (report.contains(text)) return;
  auto data = resource::Resource::getData(services, text);
  // A resource whose bytes cannot be had is not reported: no answer is awaited for it, and its URI
  // goes into the saved text unchanged.
  if (!data.hasValue()) return;
  report.emplace(text, sha256Base64(data.value()));
}

// Compares the whole text, so a handler has to give back the reported URI exactly as it got it; a
// differently written form of the same address would match nothing.
ResourceRewriteFn replaceEqual(const std::string& from, const std::string& to) {
  return [from, to](std::string& uri) {
    if (uri == from) uri = to;
  };
}

// Puts reported URIs back: every URI that is a replacement becomes the URI it
// replaced.
ResourceRewriteFn restoreReplaced(std::shared_ptr<std::map<std::string, std::string>> replacements) {
  // The map runs from replacement to original. If a was replaced by b, it holds b -> a, and a URI
  // b becomes a again.
  return [replacements](std::string& uri) {
    auto found = replacements->find(uri);
    if (found != replacements->end()) uri = found->second;
  };
}

// The three font settings that take part in the replacement protocol.
void rewriteFontSettings(settings::QORSettings& settings, const std::string& from, const std::string& to) {
  // The emoji font is compared through its getter but written to the field, so the value that is
  // in effect gets replaced even where the getter supplies it.
  if (settings::getDefaultEmojiFontFileUri(settings) == from) settings.defaultEmojiFontFileUri = to;
  if (settings.defaultFontFileUri == from) settings.defaultFontFileUri = to;
  if (settings.fallbackFontUri == from) settings.fallbackFontUri = to;
}

// The design blocks of the scene registry that a document holds (not the
// generated ones, such as a page's title in the title font), newest type
// component first: the blocks whose resources iterateSceneResources offers.
std::vector<ecs::Entity> allDesignBlocks(core::ServiceRegistry& services) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  std::vector<ecs::Entity> blocks;
  if (const auto* storage = registry.findStorage<designblocks::DesignBlockType>()) {
    // The index is tested before it is lowered: a size of 3 visits 2, 1, 0, and a size of 0 visits
    // nothing, with no unsigned wrap-around.
    for (std::size_t i = storage->size(); i-- > 0;) {
      const ecs::Entity block = storage->at(i);
      if (!registry.allOf<designblocks::GeneratedDesignBlockTag>(block)) blocks.push_back(block);
    }
  }
  return blocks;
}

Result<types::SavedText> writeSceneText(core::ServiceRegistry& services, ecs::Entity scene,
                                        serialize::CompressionOptions compression) {
  return SceneSerializationActions::saveSceneToText(services, scene, compression, false);
}

}  // namespace

void saveSceneUnderPolicy(core::ServiceRegistry& services, ecs::Entity scene, const ResourceSchemePolicy& policy,
                          serialize::CompressionOptions compression, SavedSceneFn done) {
  const std::vector<std::string> allowed = sortedUniqueSchemes(policy.allowedSchemes);
  // The resources are looked at only: the history's kept states need no
  // copies of what the look reaches.
  auto& sceneRegistry = services.get<entities::SceneEntitiesService>().registry;
  if (!policy.onDisallowedResource) {
    std::optional<Error> error;
    // The result leaves the callable through `error`, and the save itself runs outside the unkept
    // read.
    sceneRegistry.readUnkept([&] { error = firstDisallowedGraph(services, allDesignBlocks(services), allowed); });
    if (error) return done(std::move(*error));
    return done(writeSceneText(services, scene, compression));
  }

  ResourceReport report;
  const ResourceReadFn read = [&](const std::string& uri) { offerCandidate(services, allowed, report, uri); };
  // The empty second function makes this pass read-only; the answers below make the opposite call,
  // with only a rewrite function.
  sceneRegistry.readUnkept([&] { iterateSceneResources(services, read, {}); });
  auto& mainRegistry = services.get<entities::MainEntitiesService>().registry;
  {
    // The font settings pass through the same filter as the scene's URIs, so a font that a block
    // uses as well is still reported once.
    const settings::QORSettings current = settings::getSettings(mainRegistry);
    read(settings::getDefaultEmojiFontFileUri(current));
    read(current.defaultFontFileUri);
    read(current.fallbackFontUri);
  }
  // Needed as a case of its own: with nothing to report no answer would ever arrive, and `done`
  // would not be called.
  if (report.empty()) return done(writeSceneText(services, scene, compression));

  // What the answers share until the last one is in. The handler may keep the answer function
  // after this call has returned, so nothing in here refers to the call's locals; the service
  // registry is held by pointer and must still exist then.
  struct Pending {
    core::ServiceRegistry* services = nullptr;
    std::map<std::string, std::string> replacements;
    int remaining = 0;
    serialize::CompressionOptions compression;
    ecs::Entity scene{};
    SavedSceneFn done;
    settings::QORSettings snapshot;
  };
  auto pending = std::make_shared<Pending>();
  pending->services = &services;
  // Set to the full number before the first report. A handler may answer at once, and with two
  // resources a count raised one by one would reach 0 after the first answer and save too early.
  pending->remaining = static_cast<int>(report.size());
  pending->compression = compression;
  pending->scene = scene;
  pending->done = std::move(done);
  // Taken before any answer can rewrite a font URI, so that it holds the original settings.
  pending->snapshot = settings::getSettings(mainRegistry);

  const ReportedFn answered = [pending](const std::string& reported, const std::string& replacement) {
    if (pending->remaining <= 0) return;  // a completion called once too often
    auto& doneServices = *pending->services;
    pending->replacements[replacement] = reported;
    // Each answer is applied to the live scene straight away, so the final write needs no mapping
    // of its own.
    iterateSceneResources(doneServices, {}, replaceEqual(reported, replacement));
    auto& registry = doneServices.get<entities::MainEntitiesService>().registry;
    rewriteFontSettings(settings::getSettings(registry), reported, replacement);
    settings::notifySettingsChanged(registry);
    if (--pending->remaining != 0) return;

    // The outcome is kept, not returned early on an error, because the URIs have to be put back
    // whether or not the write succeeded.
    auto written = writeSceneText(doneServices, pending->scene, pending->compression);
    auto replacements = std::make_shared<std::map<std::string, std::string>>(pending->replacements);
    iterateSceneResources(doneServices, {}, restoreReplaced(replacements));
    settings::getSettings(registry) = pending->snapshot;
    settings::notifySettingsChanged(registry);
    // `done` runs last, when scene and settings hold their original URIs again. Moving it out of
    // the shared state lets go of what it captured once it has run, even if a handler still keeps
    // the answer function.
    auto finish = std::move(pending->done);
    finish(std::move(written));
  };
  const auto handler = policy.onDisallowedResource;
  // Reports go out in ascending order of URI, each with the Base64 digest of its bytes.
  for (const auto& [uri, digest] : report) handler(uri, digest, answered);
}

void saveBlocksUnderPolicy(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks,
                           const ResourceSchemePolicy& policy, SavedTextFn done) {
  const std::vector<std::string> allowed = sortedUniqueSchemes(policy.allowedSchemes);
  if (!policy.onDisallowedResource) {
    if (auto error = firstDisallowedGraph(services, blocks, allowed)) return done(std::move(*error));
    return done(SceneSerializationActions::saveBlocksToString(services, blocks));
  }

  ResourceReport report;
  // Only the graphs of the given blocks are searched; the font settings play no part here, so
  // there is no snapshot of them either.
  iterateResourcesInGraph(
      services, blocks, [&](const std::string& uri) { offerCandidate(services, allowed, report, uri); }, {});
  if (report.empty()) return done(SceneSerializationActions::saveBlocksToString(services, blocks));

  struct Pending {
    core::ServiceRegistry* services = nullptr;
    std::map<std::string, std::string> replacements;
    std::vector<ecs::Entity> blocks;
    int remaining = 0;
    SavedTextFn done;
  };
  auto pending = std::make_shared<Pending>();
  pending->services = &services;
  // A copy, since the caller's vector may be gone when the last answer arrives.
  pending->blocks = blocks;
  pending->remaining = static_cast<int>(report.size());
  pending->done = std::move(done);

  const ReportedFn answered = [pending](const std::string& reported, const std::string& replacement) {
    if (pending->remaining <= 0) return;  // a completion called once too often
    auto& doneServices = *pending->services;
    pending->replacements[replacement] = reported;
    iterateResourcesInGraph(doneServices, pending->blocks, {}, replaceEqual(reported, replacement));
    // Earlier answers end here; the one that brings the count to 0 goes on to write.
    if (--pending->remaining != 0) return;

    // Written while the blocks still name the replacements; restoring first would put the
    // disallowed URIs into the text.
    auto written = SceneSerializationActions::saveBlocksToString(doneServices, pending->blocks);
    auto replacements = std::make_shared<std::map<std::string, std::string>>(pending->replacements);
    iterateResourcesInGraph(doneServices, pending->blocks, {}, restoreReplaced(replacements));
    auto finish = std::move(pending->done);
    finish(std::move(written));
  };
  const auto handler = policy.onDisallowedResource;
  for (const auto& [uri, digest] : report) handler(uri, digest, answered);
}

}  // namespace qor::scene
