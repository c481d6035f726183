// The scene serializer's entry points and the document envelope: the output
// forms of a save (plain JSON, zstd frames, the "QOR1" and "QOR2" string
// envelopes), their unwrapping on a load, and single elements. The steps
// live beside it: scene_document_writing (what a document holds and its
// order of records), scene_document_reading (header, structure, the reading
// aside, the scene replaced and its blocks placed), block_set_document,
// document_state (spot colours, template strings, settings),
// document_resources (URIs and typefaces), block_references,
// document_hierarchy, legacy_records and legacy_migrations.
#include "engine/serialize/scene_serializer.h"

#include <algorithm>
#include <memory>
#include <new>
#include <span>
#include <sstream>
#include <streambuf>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/compression/compressing_stream.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/layout/layout_components.h"
#include "engine/serialize/aside_reading.h"
#include "engine/serialize/block_budget.h"
#include "engine/serialize/block_type_keys_seen.h"
#include "engine/serialize/design_block_element.h"
#include "engine/serialize/document_json.h"
#include "engine/serialize/document_parse.h"
#include "engine/serialize/document_resources.h"
#include "engine/serialize/document_state.h"
#include "engine/serialize/kept_scene_restoration.h"
#include "engine/serialize/legacy_records.h"
#include "engine/serialize/qor1_text_stream.h"
#include "engine/serialize/scene_document_reading.h"
#include "engine/serialize/scene_document_writing.h"
#include "engine/serialize/streamed_elements.h"
#include "engine/serialize/document_unwrapping.h"
#include "engine/serialize/text_envelope.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_in_place_parse.h"
#include "engine/types/json_limits.h"
#include "engine/utils/heap_release.h"
#include "engine/utils/huge_page_blocks.h"

namespace qor::editor {

using namespace sceneio;
using namespace types::jsonfields;

namespace {

// Documents run to hundreds of megabytes: copied as one block.
void assignText(std::vector<std::uint8_t>& bytes, std::string_view text) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  bytes.assign(data, data + text.size());
}

std::string_view textOf(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A text beyond the limits is refused before it is copied or parsed (that
// of the "QOR1" envelope as it is decoded).
Result<void> checkPlainText(std::string_view input, const types::JsonLimits& limits) {
  if (const types::JsonLimitFault fault = types::scanJsonText(input, limits, "QOR1");
      fault != types::JsonLimitFault::None) {
    return types::jsonLimitRefusal(ErrorId::EDITOR_SCENE_INPUT_INVALID, fault, limits);
  }
  return {};
}

}  // namespace

// ===========================================================================
// Scene documents: writing

Result<void> SceneSerializer::writeSceneJson(core::ServiceRegistry& services, std::string& json, Entity scene,
                                             bool partOfArchive, const serialize::KeptDocumentRecords& records,
                                             bool checkedForLoad) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  std::ostringstream stream = streamWithRoomFor(countBlocksToWrite(registry, scene), std::move(json));
  Result<void> written = writeSceneBody(services, stream, scene, partOfArchive, records, checkedForLoad);
  if (!written) return written;
  json = std::move(stream).str();
  return {};
}

void SceneSerializer::keepJsonBuffer(std::string&& json) {
  // A buffer far larger than common documents is given back.
  constexpr std::size_t kKeptJsonBufferBytes = std::size_t{64} << 20;
  if (json.capacity() <= kKeptJsonBufferBytes) jsonBuffer_ = std::move(json);
}

std::optional<std::vector<std::uint8_t>> SceneSerializer::compressedDocument(core::ServiceRegistry& services,
                                                                            std::string_view json,
                                                                            const serialize::CompressionOptions& options) {
  if (options.format == compression::CompressionFormat::None) return std::nullopt;
  auto* compressor = services.getService<compression::ICompressionService>();
  if (!compressor) return std::nullopt;
  auto compressed = compressor->compress(std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()),
                                         compression::CompressionConfig{options.format, options.level});
  if (!compressed) return std::nullopt;
  // One that its load would refuse for what it grows to is kept plain.
  if (!types::keepsToDecompressionLimits(json.size(), compressed->size(),
                                         serialize::documentDecompressionLimits(services))) {
    return std::nullopt;
  }
  return std::move(*compressed);
}

std::optional<Result<std::vector<std::uint8_t>>> SceneSerializer::streamedDocument(
    core::ServiceRegistry& services, Entity scene, const serialize::CompressionOptions& options, bool partOfArchive,
    const serialize::KeptDocumentRecords& records) {
  if (!options.streamed || options.format == compression::CompressionFormat::None) return std::nullopt;
  auto* compressor = services.getService<compression::ICompressionService>();
  std::unique_ptr<compression::CompressingStream> packer =
      compressor ? compressor->openStream(compression::CompressionConfig{options.format, options.level}) : nullptr;
  if (!packer) return std::nullopt;
  std::ostream stream(packer.get());
  Result<void> written = writeSceneBody(services, stream, scene, partOfArchive, records, options.checkedForLoad);
  if (!written) return Result<std::vector<std::uint8_t>>(written.error());
  auto packed = packer->finish();
  // A stream that could not be packed, or whose load would refuse it for
  // what it grows to, leaves the document to the writer of whole texts,
  // which keeps it plain when it cannot be compressed either.
  if (!packed || !stream) return std::nullopt;
  if (!types::keepsToDecompressionLimits(packer->taken(), packed->size(),
                                         serialize::documentDecompressionLimits(services))) {
    return std::nullopt;
  }
  return Result<std::vector<std::uint8_t>>(std::move(*packed));
}

Result<std::shared_ptr<const serialize::KeptDocumentRecords>> SceneSerializer::keepDocumentRecords(
    core::ServiceRegistry& services, Entity scene) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  auto& types = services.get<designblocks::DesignBlocksRegistry>();
  // Where the keys the blocks took are all registered, every block to write
  // has a registered type; otherwise the blocks to write are looked at.
  auto* seen = services.getService<serialize::BlockTypeKeysSeen>();
  if (seen != nullptr) seen->connect(registry);
  const auto registered = [&types](const std::string& key) { return types.tryGet(key) != nullptr; };
  if (seen == nullptr || !seen->allRegistered(registered)) {
    if (seen != nullptr) seen->recount();
    if (auto key = unregisteredTypeToWrite(registry, types, sceneToWrite(registry, scene))) {
      return detailError(
          fmt::format("Could not write the scene: Tried to serialize designblock {} that is not registered.", *key));
    }
  }
  return std::make_shared<const serialize::KeptDocumentRecords>(sceneio::keepDocumentRecords(services));
}

Result<void> SceneSerializer::saveKeptScene(core::ServiceRegistry& services, std::vector<std::uint8_t>& output,
                                            const ecs::KeptState& state, const serialize::KeptDocumentRecords& records,
                                            Entity scene, const serialize::CompressionOptions& options) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  Result<void> written;
  const bool kept = registry.withKeptState(
      state, [&] { written = saveSceneWith(services, output, scene, options, false, records); });
  if (!kept) return detailError("Could not write the scene: its kept state is gone");
  return written;
}

bool SceneSerializer::restoreKeptScene(core::ServiceRegistry& services, const ecs::KeptState& state,
                                       const serialize::KeptDocumentRecords& records, Entity scene,
                                       std::span<const ecs::TypeId> derived) {
  return sceneio::restoreKeptScene(services, state, records, scene, derived, loadCheck_);
}

bool SceneSerializer::holdKeptSceneOrder(core::ServiceRegistry& services, const ecs::KeptState& state, Entity scene,
                                         std::span<const ecs::TypeId> derived) {
  return sceneio::holdKeptSceneOrder(services, state, scene, derived);
}

Result<void> SceneSerializer::saveScene(core::ServiceRegistry& services, std::vector<std::uint8_t>& output,
                                        Entity scene, const serialize::CompressionOptions& options,
                                        bool partOfArchive) {
  return saveSceneWith(services, output, scene, options, partOfArchive, sceneio::keepDocumentRecords(services));
}

Result<void> SceneSerializer::saveSceneWith(core::ServiceRegistry& services, std::vector<std::uint8_t>& output,
                                            Entity scene, const serialize::CompressionOptions& options,
                                            bool partOfArchive, const serialize::KeptDocumentRecords& records) {
  if (auto streamed = streamedDocument(services, scene, options, partOfArchive, records)) {
    if (!*streamed) return streamed->error();
    if (options.stringForm) {
      assignText(output, serialize::encodeQOR2String(**streamed));
    } else {
      output = std::move(**streamed);
    }
    return {};
  }
  std::string json = std::move(jsonBuffer_);
  Result<void> written = writeSceneJson(services, json, scene, partOfArchive, records, options.checkedForLoad);
  if (!written) return written;

  // 7. the output form
  if (auto compressed = compressedDocument(services, json, options)) {
    if (options.stringForm) {
      assignText(output, serialize::encodeQOR2String(*compressed));
    } else {
      output = std::move(*compressed);
    }
  } else if (options.stringForm) {
    serialize::encodeQOR1String(json, output);
  } else {
    assignText(output, json);
  }
  keepJsonBuffer(std::move(json));
  return {};
}

Result<void> SceneSerializer::saveSceneText(core::ServiceRegistry& services, std::string& output, Entity scene,
                                            const serialize::CompressionOptions& options, bool partOfArchive) {
  const serialize::KeptDocumentRecords records = sceneio::keepDocumentRecords(services);
  if (options.stringForm && options.format == compression::CompressionFormat::None) {
    // The envelope is written as the text is: the text is never held whole.
    auto& registry = services.get<entities::SceneEntitiesService>().registry;
    serialize::QOR1TextStream envelope((countBlocksToWrite(registry, scene) + 1) * kReservedBytesPerElement);
    std::ostream stream(&envelope);
    Result<void> written = writeSceneBody(services, stream, scene, partOfArchive, records, options.checkedForLoad);
    if (!written) return written;
    output = envelope.finish();
    return {};
  }
  std::string json = std::move(jsonBuffer_);
  Result<void> written = writeSceneJson(services, json, scene, partOfArchive, records, options.checkedForLoad);
  if (!written) return written;

  if (auto compressed = compressedDocument(services, json, options)) {
    if (options.stringForm) {
      output = serialize::encodeQOR2String(*compressed);
    } else {
      output.assign(reinterpret_cast<const char*>(compressed->data()), compressed->size());
    }
  } else if (options.stringForm) {
    output = serialize::encodeQOR1String(json);
  } else {
    // The text itself: the buffer goes out whole, and the next save makes
    // a new one.
    output = std::move(json);
    return {};
  }
  keepJsonBuffer(std::move(json));
  return {};
}

Result<void> SceneSerializer::saveSceneText(core::ServiceRegistry& services, types::SavedText& output, Entity scene,
                                            const serialize::CompressionOptions& options, bool partOfArchive) {
  if (options.keptTextLongest == 0 || !options.stringForm ||
      options.format != compression::CompressionFormat::None) {
    output.kept = types::KeptText();
    return saveSceneText(services, output.text, scene, options, partOfArchive);
  }
  const serialize::KeptDocumentRecords records = sceneio::keepDocumentRecords(services);
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const std::size_t expected = (countBlocksToWrite(registry, scene) + 1) * kReservedBytesPerElement;
  // Documents run to a few times the guess; the untouched rest of the block
  // costs nothing, and the next save of about this size reuses its pages.
  const std::size_t guess = expected > options.keptTextLongest ? options.keptTextLongest : 4 * expected;
  const std::size_t room = std::min(options.keptTextLongest, 4 + guess / 3 * 4 + 4);
  serialize::QOR1TextStream envelope{types::KeptText(room)};
  std::ostream stream(&envelope);
  Result<void> written = writeSceneBody(services, stream, scene, partOfArchive, records, options.checkedForLoad);
  if (!written) return written;
  output.text.clear();
  output.kept = envelope.finishKept();
  return {};
}

// ===========================================================================
// Scene documents: reading

Result<void> SceneSerializer::loadScene(core::ServiceRegistry& services, std::span<const std::uint8_t> bytes,
                                        const std::optional<types::URI>& source, bool applyDocumentState) {
  return readScene(services, bytes, source, applyDocumentState, true);
}

Result<void> SceneSerializer::checkSceneLoads(core::ServiceRegistry& services, std::span<const std::uint8_t> bytes) {
  return readScene(services, bytes, std::nullopt, false, false);
}

bool SceneSerializer::keptSceneLoads(core::ServiceRegistry& services, const ecs::KeptState& state, Entity scene) {
  return sceneio::keptSceneLoads(services, state, scene, loadCheck_);
}

void SceneSerializer::keptStateRenewed(const ecs::KeptState& old, const ecs::KeptState& renewed) {
  loadCheck_.renewed(old, renewed);
}

Result<void> SceneSerializer::readScene(core::ServiceRegistry& services, std::span<const std::uint8_t> bytes,
                                        const std::optional<types::URI>& source, bool applyDocumentState,
                                        bool commit) {
  // The text and its parse go when the load ends; a large one leaves the
  // heap they took free, which goes back then.
  const utils::HeapGrowthScope heap;
  // The first stage, the block door's too.
  auto unwrapped = serialize::unwrapDocument(services, bytes, ErrorId::EDITOR_SCENE_INPUT_INVALID);
  if (!unwrapped) return unwrapped.error();
  if (unwrapped->text && !unwrapped->checked) {
    return loadSceneFromString(services, *unwrapped->text, source, applyDocumentState, commit);
  }
  if (unwrapped->text) {
    std::string& decompressed = *unwrapped->text;
    // The envelope goes as soon as its text is out (a third of the memory of
    // a large load).
    if (decompressed.starts_with("QOR1")) {
      std::string text = serialize::decodeQOR1String(decompressed);
      std::string().swap(decompressed);
      return loadSceneText(services, text, source, applyDocumentState, commit);
    }
    return loadSceneText(services, decompressed, source, applyDocumentState, commit);
  }
  return loadSceneFromString(services, textOf(bytes), source, applyDocumentState, commit);
}

Result<void> SceneSerializer::loadSceneFromString(core::ServiceRegistry& services, std::string_view input,
                                                  const std::optional<types::URI>& source,
                                                  bool applyDocumentState, bool commit) {
  QOR_TRY_VOID(checkPlainText(input, serialize::documentLimits(services)));
  std::string text = serialize::decodeQOR1String(input);
  return loadSceneText(services, text, source, applyDocumentState, commit);
}

Result<void> SceneSerializer::loadSceneInPlace(core::ServiceRegistry& services, std::string& text,
                                               const std::optional<types::URI>& source, bool applyDocumentState) {
  if (!std::string_view(text).starts_with("QOR1")) {
    return loadPlainSceneInPlace(services, std::span<char>(text.data(), text.size()), source, applyDocumentState);
  }
  const utils::HeapGrowthScope heap;
  QOR_TRY_VOID(checkPlainText(text, serialize::documentLimits(services)));
  serialize::decodeQOR1InPlace(text);
  return loadSceneText(services, text, source, applyDocumentState);
}

Result<void> SceneSerializer::loadPlainSceneInPlace(core::ServiceRegistry& services, std::span<char> text,
                                                    const std::optional<types::URI>& source,
                                                    bool applyDocumentState) {
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  // Compressed documents come out into buffers of their own.
  if (serialize::isWrappedDocument(services, bytes)) return loadScene(services, bytes, source, applyDocumentState);
  const utils::HeapGrowthScope heap;
  QOR_TRY_VOID(checkPlainText(std::string_view(text.data(), text.size()), serialize::documentLimits(services)));
  return loadSceneText(services, text, source, applyDocumentState);
}

Result<void> SceneSerializer::loadSceneFromEnvelope(core::ServiceRegistry& services,
                                                    const types::TextChunks& envelope,
                                                    const std::optional<types::URI>& source,
                                                    bool applyDocumentState) {
  const utils::HeapGrowthScope heap;
  // Decoded into a large buffer, which the last document of its size left
  // with its pages mapped (huge_page_blocks.h).
  const std::size_t room = serialize::decodedQOR1Room(envelope) + 1;
  const std::unique_ptr<char, utils::LargeBufferRelease> buffer(static_cast<char*>(utils::allocateLargeBuffer(room)),
                                                                utils::LargeBufferRelease{room});
  if (!buffer) throw std::bad_alloc();
  std::size_t base64Units = 0;
  const auto decode = [&] {
    const std::size_t size = serialize::decodeQOR1Chunks(envelope, buffer.get(), std::size_t{1} << 18, &base64Units);
    buffer.get()[size] = '\0';
    return std::span<char>(buffer.get(), size);
  };
  const std::span<char> decoded = decode();
  // What follows the Base64 counts as white space, as the scan of a whole
  // envelope counts it, after any fault of the text before it.
  const types::JsonLimits limits = serialize::documentLimits(services);
  if (serialize::qor1TailBytes(envelope, base64Units, limits.maxWhiteSpace) > limits.maxWhiteSpace) {
    QOR_TRY_VOID(checkPlainText(std::string_view(decoded.data(), decoded.size()), limits));
    return types::jsonLimitRefusal(ErrorId::EDITOR_SCENE_INPUT_INVALID, types::JsonLimitFault::WhiteSpaceTooLong,
                                   limits);
  }
  // The text it encloses keeps to the limits of a plain one. The parse
  // holds it to them as it meets its tokens and runs of white space, so
  // that a text within them is read once; a load that fails for any reason
  // has the text decoded again (the parse changes it where it stands) and
  // scanned, and one beyond them is refused for the first limit it passes,
  // as a scan before the parse refuses it.
  Result<void> loaded = loadSceneText(services, decoded, source, applyDocumentState);
  if (loaded) return loaded;
  const std::span<const char> text = decode();
  Result<void> scanned = checkPlainText(std::string_view(text.data(), text.size()), limits);
  return scanned ? loaded : scanned;
}

Result<void> SceneSerializer::loadSceneText(core::ServiceRegistry& services, std::span<char> text,
                                            const std::optional<types::URI>& source, bool applyDocumentState,
                                            bool commit) {
  // Everything is read once while the current scene waits aside, the
  // elements as the parse meets them; they move in once the current scene
  // is gone.
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  AsideReading reading(registry);
  StreamedElements elements(services, serialize::documentBlockLimit(services));
  // The one parse: the checks and the reading of the other records walk it.
  Json document;
  Result<SceneHeader> header =
      readSceneHeader(text, document, source, serialize::documentLimits(services), &elements);
  if (!header) return header.error();
  Result<SceneStructure> structure =
      checkSceneStructure(document, *header, serialize::documentBlockLimit(services),
                          serialize::documentDepthLimit(services), &elements);
  if (!structure) return structure.error();
  // The elements are made once the current scene is gone: they fit in an
  // emptied registry, with the reserve for the engine's own entities.
  if (auto full = serialize::checkEntityRoom(ecs::Registry::kCapacity, structure->entries.size())) {
    return std::move(*full);
  }

  SceneDocumentState state;
  LoadedBlocks read;
  Result<void> trial =
      readSceneAside(services, document, *header, *structure, applyDocumentState, state, read, &elements);
  reading.end();
  // A check only: what was read goes with the reading.
  if (!trial || !commit) return trial;

  // From here on the engine changes.
  mergeSpotColors(services, state, applyDocumentState);
  Result<LoadedBlocks> blocks =
      replaceScene(services, document, *header, *structure, reading, std::move(read), elements.streamed());
  if (!blocks) return blocks.error();
  placeSceneBlocks(services, *structure, *blocks);
  if (state.typefaces) replaceDocumentTypefaces(services, *state.typefaces);
  if (header->partOfArchive && source) rewriteUrisFromSource(services, blocks->order, source->text);
  applyTemplateStringsAndSettings(services, state);
  queueLegacyFlips(services, registry);
  runLegacyMigrations(services);
  resetEditorState(services);
  return {};
}

// ===========================================================================
// Single elements

Result<void> SceneSerializer::saveElement(core::ServiceRegistry& services, Entity block, std::ostream& output) {
  Result<void> written;
  services.get<entities::SceneEntitiesService>().registry.readUnkept([&] {
    written = guardedLoad(
        [](const std::string& message) { return detailError(fmt::format("Could not write the element: {}", message)); },
        [&] {
          serialize::JSONOutputArchive archive(output, &services);
          cereal::JSONOutputArchive& out = archive;
          writeNode(out, "element", [&] {
            writeUint(out, "entity", ecs::toIntegral(block));
            serialize::saveDesignBlock(archive, block);
          });
        });
  });
  return written;
}

namespace {

// Where each storage of the registry holds the block, npos where it holds
// none; by the storages' order.
std::vector<std::size_t> placesOf(const ecs::Registry& registry, Entity block) {
  std::vector<std::size_t> places(registry.storageCount(), ecs::StorageBase::npos);
  for (std::size_t pos = 0; pos < places.size(); ++pos) places[pos] = registry.storageAt(pos).find(block);
  return places;
}

// The block goes back to the places it held (placesOf) in the storages that
// hold it again: a removal put the last entity in its place and a new
// component went last, so the two change places.
void putBack(ecs::Registry& registry, Entity block, const std::vector<std::size_t>& places) {
  for (std::size_t pos = 0; pos < places.size(); ++pos) {
    ecs::StorageBase& storage = registry.storageAt(pos);
    const std::size_t now = storage.find(block);
    if (places[pos] == ecs::StorageBase::npos || now == ecs::StorageBase::npos || places[pos] >= storage.size()) continue;
    const Entity pair[] = {block, storage.at(places[pos])};
    storage.arrange(pair);
  }
}

}  // namespace

Result<void> SceneSerializer::loadElement(core::ServiceRegistry& services, Entity block, std::istream& input) {
  auto& sceneEntities = services.get<entities::SceneEntitiesService>();
  auto& registry = sceneEntities.registry;
  if (!registry.valid(block)) return invalidScene("the element's block does not exist");
  // The element's text, taken from the stream in blocks.
  std::string text;
  if (std::streambuf* source = input.rdbuf()) {
    std::ostringstream whole;
    whole << source;
    text = std::move(whole).str();
  }
  Json document;
  if (!types::parseJson(text, document) || !document.IsObject()) return Error(ErrorId::EDITOR_SCENE_INPUT_INVALID);
  // Read on the side first, so a bad element leaves the block as it was.
  Result<void> trial = guardedLoad(invalidScene, [&] {
    serialize::JSONInputArchive archive(document, &services);
    entities::ComponentEventsMute mute(sceneEntities);
    const Entity scratch = registry.create();
    try {
      readNode(archive, "element", [&] {
        (void)readUint(archive, "entity");
        serialize::loadDesignBlock(archive, scratch);
      });
    } catch (...) {
      registry.destroy(scratch);
      throw;
    }
    registry.destroy(scratch);
  });
  if (!trial) return trial;
  // Every component goes; the entity stays, and where a storage holds it
  // again it stands where it stood, as a document lists it among the others.
  const std::vector<std::size_t> places = placesOf(registry, block);
  for (std::size_t pos = registry.storageCount(); pos > 0; --pos) {
    ecs::StorageBase& storage = registry.storageAt(pos - 1);
    if (storage.contains(block)) storage.remove(block);
  }
  Result<void> read = guardedLoad(invalidScene, [&] {
    serialize::JSONInputArchive archive(document, &services);
    readNode(archive, "element", [&] {
      (void)readUint(archive, "entity");
      serialize::loadDesignBlock(archive, block);
    });
  });
  putBack(registry, block, places);
  if (!read) return read;
  auto& types = services.get<designblocks::DesignBlocksRegistry>();
  if (auto* object = types.tryGet(registry.get<designblocks::DesignBlockType>(block).key)) {
    object->postDeserialize(services, block);
  }
  // The layout's node of the block would take it for a block laid out
  // already, and leave it without a frame.
  registry.getOrEmplace<layout::NeedsLayoutTag>(block);
  queueLegacyFlips(services, registry);
  runLegacyMigrations(services);
  return {};
}

}  // namespace qor::editor
