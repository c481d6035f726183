// Saving scenes and block lists as strings under a resource-scheme policy,
// with the host's replacement URIs for resources of other schemes.
#include <map>
#include <memory>
#include <utility>

#include "api/qor.h"
#include "api/qor_documents.h"
#include "api/qor_helpers.h"
#include "api/qor_impl.h"
#include "engine/archives/archive_save.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/components.h"
#include "engine/resources/resource.h"
#include "engine/scene/scene_serialization_actions.h"
#include "engine/serialize/serializer.h"
#include "engine/settings/qor_settings.h"
#include "engine/settings/settings_access.h"
#include "engine/settings/settings_uri.h"
#include "engine/types/uri.h"

namespace qor {

namespace {

using ReadFn = std::function<void(const std::string&)>;
using RewriteFn = std::function<void(std::string&)>;
using DoneFn = std::function<void(const std::string&, const std::string&)>;

// URI -> digest of the resource's bytes, ordered by URI.
using Report = std::map<std::string, std::string>;

// Offers one URI text to the report: kept when it parses, its scheme is not
// allowed, it is not in the report yet and its bytes are available.
void offerCandidate(core::ServiceRegistry& services, const std::vector<std::string>& allowed, Report& report,
                    const std::string& text) {
  // The tests run from cheap to costly, so bytes are fetched and hashed only for a URI that passed
  // all the others.
  if (text.empty()) return;
  auto uri = types::URI::fromString(text);
  if (!uri.hasValue()) return;
  const std::string_view scheme = uri.value().getScheme();
  // Binary search needs the list sorted in this same order; both string saves get it so from
  // sortedUnique. The comparison converts both sides because it is called with a string and a
  // string_view in either order.
  if (std::binary_search(allowed.begin(), allowed.end(), scheme,
                         [](const auto& a, const auto& b) { return std::string_view(a) < std::string_view(b); })) {
    return;
  }
  if (report.contains(text)) return;
  auto data = resource::Resource::getData(services, text);
  // A resource whose bytes cannot be had is left out silently: the host is not asked about it and
  // its URI is saved unchanged.
  if (!data.hasValue()) return;
  const types::Data& bytes = data.value();
  report.emplace(text, documents::sha256Base64(reinterpret_cast<const std::uint8_t*>(bytes.bytes.get()), bytes.size));
}

// Matches the whole text, not a part of it. Both strings are captured by value, so the function
// does not depend on the caller's arguments.
RewriteFn replaceEqual(const std::string& from, const std::string& to) {
  return [from, to](std::string& uri) {
    if (uri == from) uri = to;
  };
}

// Puts reported URIs back: every URI that is a replacement becomes the URI it
// replaced.
RewriteFn restoreReplaced(std::shared_ptr<std::map<std::string, std::string>> replacements) {
  // Looks each URI up once in a map from replacement to original: with the entry "store:b" to
  // "mem:a", a URI "store:b" turns into "mem:a" and others stay. Copies of the function share the
  // one map.
  return [replacements](std::string& uri) {
    auto found = replacements->find(uri);
    if (found != replacements->end()) uri = found->second;
  };
}

serialize::CompressionOptions compressionOf(const SaveToStringOptions& options) {
  serialize::CompressionOptions compression;
  // The cast carries the number over, so the facade's and the engine's format enums must keep
  // equal values for equal formats.
  compression.format = static_cast<compression::CompressionFormat>(options.compression.format);
  compression.level = options.compression.level;
  return compression;
}

QORResult<std::string> writeScene(core::ServiceRegistry& services, Block scene, const SaveToStringOptions& options) {
  auto text = scene::SceneSerializationActions::saveSceneToString(services, static_cast<ecs::Entity>(scene),
                                                                  compressionOf(options), false);
  if (!text.hasValue()) return text.error();
  return std::move(text).value();
}

QORResult<std::string> writeBlocks(core::ServiceRegistry& services, const std::vector<Block>& blocks) {
  std::vector<ecs::Entity> entities;
  entities.reserve(blocks.size());
  for (const Block block : blocks) entities.push_back(static_cast<ecs::Entity>(block));
  auto text = scene::SceneSerializationActions::saveBlocksToString(services, entities);
  if (!text.hasValue()) return text.error();
  return text.value();
}


// The three font settings that take part in the replacement protocol.
void rewriteFontSettings(settings::QORSettings& settings, const std::string& from, const std::string& to) {
  // The emoji font is compared through its accessor, the same way the save reads it when
  // reporting, but the replacement is written to the field.
  if (settings::getDefaultEmojiFontFileUri(settings) == from) settings.defaultEmojiFontFileUri = to;
  if (settings.defaultFontFileUri == from) settings.defaultFontFileUri = to;
  if (settings.fallbackFontUri == from) settings.fallbackFontUri = to;
}

// For a list whose third block alone is invalid the error carries index 2. An empty list passes.
// The caller supplies the location, so the error points at the save method and not at this helper.
std::optional<Error> firstInvalidBlock(core::ServiceRegistry& services, const std::vector<Block>& blocks,
                                       std::source_location location) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (isInvalid(entities, blocks[i])) {
      return Error(ErrorId::SCENE_BLOCK_AT_INDEX_INVALID, {{"index", static_cast<std::int64_t>(i)}}, location);
    }
  }
  return std::nullopt;
}

// The archive save's completion in the facade's result type.
scene::archival::ArchiveCallback archiveCompletion(std::function<void(QORResult<types::Data>)> callback) {
  // Calls the callback without testing it; both archive methods put a do-nothing function in place
  // of an empty one first.
  return [callback = std::move(callback)](Result<types::Data> archive) {
    if (!archive.hasValue()) return callback(archive.error());
    callback(std::move(archive).value());
  };
}

}  // namespace

// Without a handler, one disallowed scheme refuses the save. With a handler, the host is given
// each reported URI and answers through done; the scene is written when the last answer is in, so
// the callback may run after this method has returned.
void QOR::saveSceneToString(Block scene, std::function<void(QORResult<std::string>)> callback,
                            const SaveToStringOptions& options) {
  if (!callback) callback = [](QORResult<std::string>) {};
  auto& services = impl_->services;
  const std::vector<std::string> allowed = documents::sortedUnique(options.allowedResourceSchemes);

  if (!options.onDisallowedResource) {
    auto& registry = services.get<entities::SceneEntitiesService>().registry;
    std::vector<ecs::Entity> blocks;
    if (const auto* storage = registry.findStorage<designblocks::DesignBlockType>()) {
      // Counting down with i-- > 0 visits the last index through 0 without wrapping the unsigned
      // counter. The blocks come from the whole registry, and the first one with a disallowed
      // scheme decides the error.
      for (std::size_t i = storage->size(); i-- > 0;) blocks.push_back(storage->at(i));
    }
    for (const ecs::Entity block : blocks) {
      const auto difference = documents::disallowedSchemes(resourceSchemesInGraph(services, block), allowed);
      if (!difference.empty()) {
        callback(documents::disallowedSchemesError(difference));
        return;
      }
    }
    callback(writeScene(services, scene, options));
    return;
  }

  Report report;
  const ReadFn read = [&](const std::string& uri) { offerCandidate(services, allowed, report, uri); };
  documents::iterateSceneResources(services, read, {});
  auto& mainRegistry = services.get<entities::MainEntitiesService>().registry;
  {
    // Fonts named in the settings are offered apart from the scene's resources, through the same
    // filter, so a URI found in both places is reported once.
    const settings::QORSettings current = settings::getSettings(mainRegistry);
    read(settings::getDefaultEmojiFontFileUri(current));
    read(current.defaultFontFileUri);
    read(current.fallbackFontUri);
  }
  // With nothing to replace, done would never be called and the callback would never run, so the
  // scene is written at once.
  if (report.empty()) {
    callback(writeScene(services, scene, options));
    return;
  }

  // State shared by all copies of done, which keep it alive after this method returns. The facade
  // is held as a plain pointer and has to outlive the last call of done.
  struct Pending {
    QOR* facade = nullptr;
    std::map<std::string, std::string> replacements;
    int remaining = 0;
    SaveToStringOptions options;
    Block scene = 0;
    std::function<void(QORResult<std::string>)> callback;
    settings::QORSettings snapshot;
  };
  auto pending = std::make_shared<Pending>();
  pending->facade = this;
  // Set before any handler runs, because a handler may call done on the spot. With two reported
  // URIs the count goes 2, 1, 0, and the second call writes the scene.
  pending->remaining = static_cast<int>(report.size());
  pending->options = options;
  pending->scene = scene;
  pending->callback = std::move(callback);
  // Taken before the first replacement, since done rewrites the live font settings; this copy is
  // what puts them back.
  pending->snapshot = settings::getSettings(mainRegistry);

  const DoneFn done = [pending](const std::string& reported, const std::string& replacement) {
    if (pending->remaining <= 0) return;  // a completion called once too often
    auto& doneServices = pending->facade->getServices();
    // Keyed by the replacement because the way back starts from the URI then found in the scene.
    pending->replacements[replacement] = reported;
    documents::iterateSceneResources(doneServices, {}, replaceEqual(reported, replacement));
    auto& registry = doneServices.get<entities::MainEntitiesService>().registry;
    rewriteFontSettings(settings::getSettings(registry), reported, replacement);
    settings::notifySettingsChanged(registry);
    if (--pending->remaining != 0) return;

    // The text must be written while the replacements are still in the scene. Scene and settings
    // are restored before the callback runs, so it sees the original URIs, also when writing
    // failed.
    auto written = writeScene(doneServices, pending->scene, pending->options);
    auto replacements = std::make_shared<std::map<std::string, std::string>>(pending->replacements);
    documents::iterateSceneResources(doneServices, {}, restoreReplaced(replacements));
    settings::getSettings(registry) = pending->snapshot;
    settings::notifySettingsChanged(registry);
    auto finish = std::move(pending->callback);
    finish(std::move(written));
  };
  // A copy of its own, since options belongs to the caller and a handler may run the final
  // callback inside this loop.
  const auto handler = options.onDisallowedResource;
  for (const auto& [uri, digest] : report) handler(uri, digest, done);
}

void QOR::saveSceneToArchive(Block scene, std::function<void(QORResult<types::Data>)> callback) {
  if (!callback) callback = [](QORResult<types::Data>) {};
  // Runs before the archive is made, so the save starts from the state update leaves behind;
  // saveBlocksToArchive makes no such call.
  update();
  scene::archival::saveScene(impl_->services, toEntity(scene), archiveCompletion(std::move(callback)));
}

// Follows the same protocol as saveSceneToString, but looks only at what the given blocks reach
// and leaves the font settings out, so there is no settings snapshot to restore.
void QOR::saveBlocksToString(std::vector<Block> blocks, std::function<void(QORResult<std::string>)> callback,
                             std::vector<std::string> allowedResourceSchemes,
                             DisallowedResourceFn onDisallowedResource) {
  if (!callback) callback = [](QORResult<std::string>) {};
  auto& services = impl_->services;
  // One invalid block refuses the whole list before a scheme is checked or the host is asked.
  if (auto invalid = firstInvalidBlock(services, blocks, std::source_location::current())) {
    callback(std::move(*invalid));
    return;
  }
  const std::vector<std::string> allowed = documents::sortedUnique(std::move(allowedResourceSchemes));

  if (!onDisallowedResource) {
    for (const Block block : blocks) {
      const auto difference =
          documents::disallowedSchemes(resourceSchemesInGraph(services, static_cast<ecs::Entity>(block)), allowed);
      if (!difference.empty()) {
        callback(documents::disallowedSchemesError(difference));
        return;
      }
    }
    callback(writeBlocks(services, blocks));
    return;
  }

  Report report;
  documents::iterateResourcesInGraph(
      services, toEntities(blocks), [&](const std::string& uri) { offerCandidate(services, allowed, report, uri); },
      {});
  if (report.empty()) {
    callback(writeBlocks(services, blocks));
    return;
  }

  struct Pending {
    QOR* facade = nullptr;
    std::map<std::string, std::string> replacements;
    std::vector<Block> blocks;
    int remaining = 0;
    std::function<void(QORResult<std::string>)> callback;
  };
  auto pending = std::make_shared<Pending>();
  pending->facade = this;
  // The list is copied because done may run after this method's own parameter is gone.
  pending->blocks = blocks;
  pending->remaining = static_cast<int>(report.size());
  pending->callback = std::move(callback);

  const DoneFn done = [pending](const std::string& reported, const std::string& replacement) {
    if (pending->remaining <= 0) return;  // a completion called once too often
    auto& doneServices = pending->facade->getServices();
    const auto entities = toEntities(pending->blocks);
    pending->replacements[replacement] = reported;
    documents::iterateResourcesInGraph(doneServices, entities, {}, replaceEqual(reported, replacement));
    if (--pending->remaining != 0) return;

    // Write, restore, then answer, in that order: restoring first would put the original URIs into
    // the text.
    auto written = writeBlocks(doneServices, pending->blocks);
    auto replacements = std::make_shared<std::map<std::string, std::string>>(pending->replacements);
    documents::iterateResourcesInGraph(doneServices, entities, {}, restoreReplaced(replacements));
    auto finish = std::move(pending->callback);
    finish(std::move(written));
  };
  for (const auto& [uri, digest] : report) onDisallowedResource(uri, digest, done);
}

// No scheme policy applies here; the validity of the blocks is the only check before the archive
// save takes over.
void QOR::saveBlocksToArchive(std::vector<Block> blocks, std::function<void(QORResult<types::Data>)> callback) {
  if (!callback) callback = [](QORResult<types::Data>) {};
  if (auto invalid = firstInvalidBlock(impl_->services, blocks, std::source_location::current())) {
    callback(std::move(*invalid));
    return;
  }
  scene::archival::saveEntities(impl_->services, toEntities(blocks), archiveCompletion(std::move(callback)));
}

}  // namespace qor
