/*
 * Builds an archive by briefly editing the live references: they are pointed at entry names, the
 * document is serialised, and the old values are put back before anything else happens. Both entry
 * points share these steps and then gather the resources' bytes for the ZIP. The restore matches
 * old values to references by their position in the walk, so the blocks, the font variants and the
 * graph must be the same in both walks. Success or failure reaches the caller through the
 * callback.
 */
#include "engine/archives/archive_direct_build.h"

#include <map>
#include <optional>
#include <utility>

#include "engine/archives/archive_entry_names.h"
#include "engine/archives/archive_font_settings.h"
#include "engine/archives/bounded_zip_writing.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/logger/logger_service.h"
#include "engine/resources/resource_registry.h"
#include "engine/scene/scene_serialization_actions.h"
#include "engine/settings/settings_access.h"
#include "engine/utils/string_utils.h"

namespace qor::scene::archival {

namespace {

// What one build writes: the references it changed (in visiting order, so
// that the restore walk gives each its own value back), and the entries.
struct ArchiveContents {
  // One slot per visited reference, empty when it was left alone. Visiting A (archived), B (not
  // archived) and A again stores A, nothing, A.
  std::vector<std::optional<std::string>> originals;
  // Archive URI -> source URI, one pair per entry.
  std::map<std::string, std::string> archivePathToUri;
};

// The entry name of the reference's resource, or nothing when it does not
// go into the archive.
std::optional<std::string> entryFor(core::ServiceRegistry& services, const ResolvedUriMap& resolved,
                                    const std::string& reference, bool withPrefix) {
  auto archivable = getArchivableUri(services, resolved, reference);
  if (!archivable) return std::nullopt;
  return buildResourceEntryName(services, *archivable, withPrefix);
}

// Rewrites the blocks' references in place and records in contents what the restore and the ZIP
// writing need. Whoever calls this has to call restoreReferences with the same arguments
// afterwards.
void pointAtEntries(core::ServiceRegistry& services, std::span<const ecs::Entity> blocks,
                    const UsedFontVariants& used, const ResolvedUriMap& resolved, ArchiveContents& contents) {
  const auto archived = rewriteThrough([&](const std::string& reference) -> std::optional<std::string> {
    auto name = entryFor(services, resolved, reference, true);
    // Keyed by entry name, so many references to one URI lead to a single entry.
    if (name) contents.archivePathToUri.insert_or_assign(*name, reference);
    return name;
  });
  iterateResourcesInGraph(services, blocks, {}, [&](std::string& reference) {
    // Copied first because the next call overwrites the reference in place.
    const std::string before = reference;
    archived(reference);
    // A slot is pushed even for an unchanged reference; skipping it would shift every later value
    // onto the wrong reference.
    contents.originals.push_back(reference != before ? std::optional<std::string>(before) : std::nullopt);
  }, used);
}

void restoreReferences(core::ServiceRegistry& services, std::span<const ecs::Entity> blocks,
                       const UsedFontVariants& used, const ArchiveContents& contents) {
  std::size_t next = 0;
  iterateResourcesInGraph(services, blocks, {}, [&](std::string& reference) {
    // The bounds test leaves a reference alone if the walk visits more of them than were recorded.
    if (next < contents.originals.size() && contents.originals[next]) reference = *contents.originals[next];
    ++next;
  }, used);
}

// Writes the archive and hands it to the callback.
void writeArchive(core::ServiceRegistry& services, const std::string& mainEntry, const std::string& document,
                  const ArchiveContents& contents, const ArchiveCallback& callback) {
  // The document comes first in the list, ahead of the resources.
  std::vector<ZipEntryBytes> entries{{mainEntry, document.data(), document.size(), mainEntry}};
  // The bytes stay referenced until the archive is written.
  std::vector<types::Data> kept;
  kept.reserve(contents.archivePathToUri.size());
  for (const auto& [archiveUri, source] : contents.archivePathToUri) {
    auto bytes = resource::Resource::getData(services, source);
    if (!bytes.hasValue()) {
      // A resource whose bytes cannot be had costs just its own entry: a warning is given and the
      // rest of the archive is still written.
      warnLeftOutOfArchive(services, source, bytes.error().getMessage());
      continue;
    }
    kept.push_back(bytes.value());
    // Entry names in the ZIP carry no prefix: "{{scene_root}}/images/12.png" becomes
    // "images/12.png". The font settings' names have none to begin with and pass unchanged.
    entries.push_back({utils::replaceAll(archiveUri, kSceneRootPrefix, ""), kept.back().bytes.get(), kept.back().size,
                       source});
  }
  const auto& settings = settings::getSettings(services.get<entities::MainEntitiesService>().registry);
  callback(writeZipWithinLimits(entries, archiveLimits(settings)));
}

}  // namespace

void buildSceneArchive(core::ServiceRegistry& services, ecs::Entity scene, std::vector<ecs::Entity> blocks,
                       std::unordered_map<std::string, std::string> fontSettingUris, UsedFontVariants usedFontVariants,
                       ArchiveCallback callback, ResolvedUriMap resolved) {
  ArchiveContents contents;
  pointAtEntries(services, blocks, usedFontVariants, resolved, contents);
  for (const auto& [key, uri] : fontSettingUris) {
    // Names the font without the prefix, unlike the block references. A font that is not
    // archivable keeps its setting and gets no entry.
    if (auto name = entryFor(services, resolved, uri, false)) {
      contents.archivePathToUri.insert_or_assign(*name, uri);
      writeFontSetting(services, key, *name);
    }
  }
  serialize::CompressionOptions options;
  // The document text goes into the archive uncompressed.
  options.format = compression::CompressionFormat::None;
  options.level = 1;
  auto document = SceneSerializationActions::saveSceneToString(services, scene, options, true);
  // Runs before the result is looked at, so a failed serialisation also leaves the scene with its
  // own references.
  restoreReferences(services, blocks, usedFontVariants, contents);
  // Writes back every setting, including those never changed; for these the caller's value is
  // simply written again.
  for (const auto& [key, uri] : fontSettingUris) writeFontSetting(services, key, uri);
  if (!document.hasValue()) return callback(document.error());
  writeArchive(services, "scene.scene", document.value(), contents, callback);
}

void buildEntitiesArchive(core::ServiceRegistry& services, std::vector<ecs::Entity> blocks,
                          std::vector<ecs::Entity> collected, UriSet uris, UsedFontVariants usedFontVariants,
                          ArchiveCallback callback) {
  // The callback may run after this function has returned, so it holds a pointer to the registry,
  // which must outlive the resolution.
  core::ServiceRegistry* registry = &services;
  resolveUrisAsync(services, std::move(uris),
                   [registry, blocks = std::move(blocks), collected = std::move(collected),
                    used = std::move(usedFontVariants), callback = std::move(callback)](ResolvedUriMap resolved) {
                     ArchiveContents contents;
                     // References are changed inside the callback and restored two steps later, so
                     // the scene does not carry entry names while the URIs are being resolved. The
                     // rewriting covers the collected blocks, while the document is made from the
                     // requested ones.
                     pointAtEntries(*registry, collected, used, resolved, contents);
                     auto document = SceneSerializationActions::saveBlocksToString(*registry, blocks);
                     restoreReferences(*registry, collected, used, contents);
                     if (!document.hasValue()) return callback(document.error());
                     writeArchive(*registry, "blocks.blocks", document.value(), contents, callback);
                   });
}

}  // namespace qor::scene::archival
