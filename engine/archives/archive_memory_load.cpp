/*
 * Loads an archive that is wholly in memory. The streaming reader first checks its records and
 * limits, then the ZIP library opens the same bytes and must list the same entries. The document
 * is kept as text and the other files go into new buffers, whose ids and keys gather in one
 * ExtractedResources. That record and the text go to the document loader, and a failure at either
 * stage discards the gathered buffers.
 */
#include "engine/archives/archive_memory_load.h"

#include <map>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "engine/archives/archive_data_provider.h"
#include "engine/archives/archive_document_load.h"
#include "engine/archives/archive_entry_names.h"
#include "engine/archives/archive_limits.h"
#include "engine/archives/zip_memory_archive.h"
#include "engine/archives/zip_stream_reader.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/logger/logger_service.h"
#include "engine/resources/buffer_registry.h"
#include "engine/resources/buffer_uri.h"
#include "engine/resources/memory_data_provider.h"
#include "engine/settings/settings_access.h"
#include "engine/utils/string_utils.h"

namespace qor::scene::archival::detail {

namespace {

constexpr std::size_t kArchiveReadChunkSize = 524288;

enum class ArchiveKind { Scene, Blocks };

using EntryKey = std::tuple<std::string, std::uint64_t, std::uint64_t, std::uint32_t>;

void warn(core::ServiceRegistry& services, const std::string& reason) {
  if (auto* logger = services.getService<logger::ILoggerService>()) {
    logger->log(logger::LogLevel::Warning, "The archive is refused: {}", reason);
  }
}

// The refusal of the archive at `uri` (empty when unknown), logged, with
// why and the URI as its context: "[<reason> (<uri>)] <message>".
Error refusal(core::ServiceRegistry& services, ErrorId id, std::string reason, std::string_view uri) {
  // Logged before the reason is moved from, and without the URI.
  warn(services, reason);
  // The period goes because the URI may follow: "Entries 'a' and 'b' overlap." with the URI u
  // becomes "Entries 'a' and 'b' overlap (u)".
  reason = utils::withoutFinalPeriod(std::move(reason));
  Error error = makeError(id);
  error.entries()[0].context = uri.empty() ? std::move(reason) : reason + " (" + std::string(uri) + ")";
  return error;
}

// The refusal of an archive beyond a limit, naming its setting, logged,
// with the URI (when known) as its context: "[<uri>] <what> <n> is above
// the limit of <m> set by "<setting>".".
Error beyondLimit(core::ServiceRegistry& services, Error error, std::string_view uri) {
  warn(services, error.getMessageText());
  if (!uri.empty()) error.entries()[0].context = std::string(uri);
  return error;
}

// Every entry's local header and data descriptor, checked against its
// central record as the streaming reader checks them.
bool checkLocalRecords(ZipStreamReader& reader, ArchiveDataProvider& provider) {
  for (ZipStreamEntry& entry : reader.entries) {
    if (reader.readLocalHeader(provider, entry) != ZipReadStatus::Ok) return false;
    // The descriptor follows the stored bytes, so their length is needed to check it: the
    // compressed size for a deflated entry (method 8), the uncompressed size otherwise.
    const std::uint64_t stored = entry.compressionMethod == 8 ? entry.compressedSize : entry.uncompressedSize;
    if (entry.hasDataDescriptor && reader.readDataDescriptor(provider, entry, stored) != ZipReadStatus::Ok) return false;
  }
  return true;
}

// The archive's records as the streaming reader reads them, checked against
// each other and the limits.
Result<std::vector<ZipStreamEntry>> checkRecords(core::ServiceRegistry& services, const types::Data& archive,
                                                 std::string_view uri) {
  // The bytes are wrapped as a resource that is already Ready, so the streaming reader's own code
  // can check them through its usual provider.
  resource::Resource whole;
  whole.state = resource::ResourceState::Ready;
  whole.data = std::make_shared<compute::MemoryDataProvider>(archive);
  DefaultArchiveDataProvider provider;
  provider.setCurrentResource(whole, 0);
  ZipStreamReader reader;
  reader.archiveSize = archive.size;
  // The limits are taken from the settings afresh for each archive, and are set before the
  // directory is parsed.
  reader.limits = archiveLimits(settings::getSettings(services.get<entities::MainEntitiesService>().registry));
  // The order matters: each step runs only if the one before it succeeded, and the local records
  // are checked by walking the reader's entries.
  if (reader.locateEndOfCentralDirectory(provider) == ZipReadStatus::Ok &&
      reader.parseCentralDirectory(provider) == ZipReadStatus::Ok && checkLocalRecords(reader, provider)) {
    return std::move(reader.entries);
  }
  // A limit error goes first because it names the setting involved; other failures are told with
  // the reader's own message.
  if (reader.beyondLimit) return beyondLimit(services, std::move(*reader.beyondLimit), uri);
  return refusal(services, ErrorId::SCENE_ARCHIVE_INVALID, reader.errorMessage, uri);
}

// Whether the ZIP library sees the entries that were checked.
bool sameEntries(const std::vector<ZipStreamEntry>& checked, const std::vector<ZipMemoryEntry>& opened) {
  // Equal counts together with no key falling below zero mean that both lists hold the same
  // entries, duplicates included and in whatever order. Checked a, a, b against opened a, b, b
  // fails at the second b, whose count drops to -1.
  if (checked.size() != opened.size()) return false;
  std::map<EntryKey, int> counts;
  for (const ZipStreamEntry& e : checked) ++counts[{e.name, e.uncompressedSize, e.compressedSize, e.crc32}];
  for (const ZipMemoryEntry& e : opened) {
    // A key that was not checked starts at 0 in the map, so its first appearance already gives -1.
    if (--counts[{e.name, e.size, e.compressedSize, e.crc32}] < 0) return false;
  }
  return true;
}

// Reads a resource entry into a new buffer; the buffer's id, or the reason.
Result<std::uint32_t> readIntoBuffer(core::ServiceRegistry& services, ZipMemoryReader& reader, std::size_t index,
                                     ExtractedResources& extracted, std::string_view uri) {
  auto& buffers = services.get<resource::BufferRegistry>();
  const std::uint32_t id = buffers.createBuffer();
  // Listed before the reading starts, so that a half-filled buffer is still discarded by
  // loadArchive when the entry fails.
  extracted.buffers.push_back(id);
  const auto failure = reader.readEntry(
      index, kArchiveReadChunkSize,
      [&](const std::uint8_t* bytes, std::size_t size) {
        // Running out of memory is caught inside the write and passed on as false, so the
        // exception does not travel through the buffer registry or the ZIP reader.
        bool kept = true;
        buffers.writeBuffer(id, [&](resource::BufferBytes& target) {
          try {
            target.insert(target.end(), bytes, bytes + size);
          } catch (const std::bad_alloc&) {
            kept = false;
          }
        });
        return kept;
      },
      "Not enough memory for the entry '" + reader.entries()[index].name + "'.");
  if (failure) return refusal(services, ErrorId::SCENE_ARCHIVE_INVALID, *failure, uri);
  return id;
}

// Steps 1 to 4: every entry read, the document kept as text.
Result<std::string> extractEntries(core::ServiceRegistry& services, const types::Data& archive, ArchiveKind kind,
                                   ExtractedResources& extracted, std::string_view uri) {
  auto checked = checkRecords(services, archive, uri);
  if (!checked.hasValue()) return checked.error();
  auto reader = ZipMemoryReader::open(archive);
  // The limits were checked on the first list, while the second is the one read from below, so a
  // difference between them refuses the archive.
  if (!reader || !sameEntries(checked.value(), reader->entries())) return makeError(ErrorId::SCENE_ARCHIVE_INVALID);
  const std::string own = kind == ArchiveKind::Scene ? "scene.scene" : "blocks.blocks";
  const std::string other = kind == ArchiveKind::Scene ? "blocks.blocks" : "scene.scene";
  // The prefix decides how the document's references find a resource: the entry "images/a.png"
  // gets the key "/images/a.png" in a scene, and kSceneRootPrefix followed by the name in a blocks
  // archive.
  const std::string prefix = kind == ArchiveKind::Scene ? "/" : std::string(kSceneRootPrefix);
  std::string document;
  for (std::size_t i = 0; i < reader->entries().size(); ++i) {
    const std::string name = reader->entries()[i].name;
    if (name == own) {
      // Should the name occur twice, the later entry replaces the earlier text instead of being
      // appended to it.
      document.clear();
      const auto failure = reader->readEntry(
          i, kArchiveReadChunkSize,
          [&document](const std::uint8_t* bytes, std::size_t size) {
            document.append(reinterpret_cast<const char*>(bytes), size);
            return true;
          },
          "");
      if (failure) return refusal(services, ErrorId::SCENE_ARCHIVE_INVALID, *failure, uri);
    } else if (name == other) {
      // The other kind's document ends the load even when the wanted one has already been read.
      return makeError(kind == ArchiveKind::Scene ? ErrorId::SCENE_ARCHIVE_LOAD_AS_BLOCKS_NOT_SCENE
                                                  : ErrorId::SCENE_ARCHIVE_LOAD_AS_SCENE_NOT_BLOCKS);
    } else if (name.empty() || name.back() != '/') {
      // Names ending in "/" are directories and are skipped. An empty name is tested first, as
      // back() needs at least one character, and is read as a resource.
      auto id = readIntoBuffer(services, *reader, i, extracted, uri);
      if (!id.hasValue()) return id.error();
      const std::string key = prefix + name;
      const auto bytes = services.get<resource::BufferRegistry>().findBuffer(*id);
      // An empty resource in a scene gets no URI: its buffer is destroyed and only its key is
      // recorded. A blocks archive keeps the empty buffer and its URI.
      if (kind == ArchiveKind::Scene && (bytes == nullptr || bytes->empty())) {
        services.get<resource::BufferRegistry>().destroyBuffer(*id);
        // The id to drop is the last one, because readIntoBuffer has just appended it.
        extracted.buffers.pop_back();
        extracted.emptyResourceKeys.insert(key);
      } else {
        // When a key repeats, the later entry's URI wins.
        extracted.resourceUriByKey.insert_or_assign(key, resource::bufferUri(*id));
      }
    }
  }
  // An archive without the wanted document gives an empty string here, which is passed on to the
  // document loader.
  return document;
}

// Runs extraction and then `load`, which is called only when extraction succeeded; an extraction
// error is returned as it is.
template <typename Loaded, typename Load>
Result<Loaded> loadArchive(core::ServiceRegistry& services, const types::Data& archive, ArchiveKind kind,
                           std::string_view uri, Load load) {
  ExtractedResources extracted;
  auto document = extractEntries(services, archive, kind, extracted, uri);
  Result<Loaded> loaded = document.hasValue() ? load(document.value(), extracted) : Result<Loaded>(document.error());
  // Covers failures of both stages, including buffers filled before a later entry failed. After a
  // success the buffers stay, since the loaded document refers to them by URI.
  if (!loaded.hasValue()) discardExtractedBuffers(services, extracted);
  return loaded;
}

}  // namespace

Result<ecs::Entity> loadScene(core::ServiceRegistry& services, const types::Data& archive, bool applyDocumentSettings,
                              std::string_view uri) {
  // The lambda captures by reference, which is sound because loadArchive calls it before
  // returning.
  return loadArchive<ecs::Entity>(services, archive, ArchiveKind::Scene, uri,
                                  [&](const std::string& document, const ExtractedResources& extracted) {
                                    return loadArchivedScene(services, document, extracted, applyDocumentSettings);
                                  });
}

Result<std::vector<ecs::Entity>> loadEntities(core::ServiceRegistry& services, const types::Data& archive,
                                              std::string_view uri) {
  return loadArchive<std::vector<ecs::Entity>>(
      services, archive, ArchiveKind::Blocks, uri, [&](const std::string& document, const ExtractedResources& extracted) {
        return loadArchivedBlocks(services, document, extracted);
      });
}

}  // namespace qor::scene::archival::detail
