/*
 * Turns text into a live scene or a set of blocks and back, leaving the format itself to the
 * ISerializer service. The scene loads share one path: refuse blank plain text, cancel pending
 * resource requests, let the serializer read, then pass its result to settleLoadedScene, which
 * resets history and playback. The URL variants wait for a resource and hand its bytes to the
 * string variants, reporting through a callback. Block loads leave the current scene's history and
 * pending requests alone, and check the text before the serializer makes entities from it. Nothing
 * here holds state of its own; it lives in the registries and services.
 */
#include "engine/scene/scene_serialization_actions.h"

#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <sstream>
#include <string_view>

#include <rapidjson/document.h>

#include "engine/assets/asset_registry.h"
#include "engine/commands/command_queue.h"
#include "engine/compression/compression_service.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/resources/data_provider.h"
#include "engine/resources/resource_registry.h"
#include "engine/scene/scene_replacement.h"
#include "engine/serialize/document_parse.h"
#include "engine/serialize/scene_document_writing.h"
#include "engine/serialize/scene_serializer.h"
#include "engine/serialize/document_unwrapping.h"
#include "engine/serialize/text_envelope.h"
#include "engine/types/json_limits.h"

namespace qor::scene {

namespace {

using ecs::Entity;

// True for empty text too, since all_of holds over an empty range. The test spells out six
// characters and does not depend on the locale; a single other byte, such as a NUL, makes the text
// count as content.
bool isBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  });
}

Error emptyContent(const char* kind) { return Error(ErrorId::SCENE_CONTENT_EMPTY, {{"kind", std::string(kind)}}); }

// Why the file did not load ("not a regular file", "HTTP status 404"...)
// stands before the message, when the resource says.
Error loadFromUriFailed(const char* kind, const std::string& uri, const resource::Resource& resource) {
  Error error(ErrorId::SCENE_LOAD_FROM_URI_FAILED, {{"kind", std::string(kind)}, {"uri", uri}});
  error.entries()[0].context = resource.failure;
  return error;
}

// Takes the last entry of the root tag's storage: with three tagged entities that is index 2. The
// emptiness test must come first, as size() - 1 would wrap around at 0. The null entity means that
// there is no root scene.
Entity findRootScene(ecs::Registry& registry) {
  const auto* roots = registry.findStorage<RootSceneTag>();
  return roots && !roots->empty() ? roots->at(roots->size() - 1) : ecs::nullEntity;
}

// The bytes of a ready resource.
Result<types::Data> bytesOf(const resource::Resource& resource) {
  // Ready alone does not promise bytes, so a resource without a data object becomes an error here
  // instead of a null dereference.
  if (!resource.data) return Error(ErrorId::UTILS_STD_EXPECTED_STRING_ERROR, {{"message", std::string("no data")}});
  return resource.data->getData();
}

// The bytes of a ready resource as text.
Result<std::string> textOf(const resource::Resource& resource) {
  auto data = bytesOf(resource);
  if (!data) return data.error();
  const auto* bytes = reinterpret_cast<const char*>(data->bytes.get());
  // The length comes from the size, not from a terminator, so NUL bytes inside the data are kept
  // and the buffer needs none at its end.
  return std::string(bytes, bytes + data->size);
}

// Called before the serializer runs, so that the requests the new scene makes while it loads are
// not among those cancelled. Does nothing without a resource registry.
void cancelPendingResources(core::ServiceRegistry& services) {
  if (auto* resources = services.getService<resource::ResourceRegistry>()) {
    resources->cancelPendingResources("another scene was loaded");
  }
}

// The scene a load of the serializer brought in, with the editor put in the
// state of a freshly opened document.
Result<Entity> settleLoadedScene(core::ServiceRegistry& services, const Result<void>& loaded) {
  // A failed load stops before history, playback time and the replacement count are touched; only
  // the cancelling done by the caller has happened by then.
  if (!loaded) return loaded.error();

  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const Entity scene = findRootScene(registry);
  if (scene == ecs::nullEntity) return Error(ErrorId::SCENE_NO_SCENE_FOUND);

  // A fresh history whose first step is the load.
  if (auto* main = services.getService<entities::MainEntitiesService>()) {
    // The buffers of all histories go, not just the active one, as their steps belong to the
    // document that was replaced.
    if (const auto* buffers = main->registry.findStorage<editor::HistoryBuffer>(); buffers && !buffers->empty()) {
      main->destroyEntities(*buffers);
    }
    // The tag and the step's name are on the scene before the command is submitted, so whenever
    // the queue runs it, both are there to be read. Without a queue they simply stay on the scene.
    registry.getOrEmplace<editor::NeedsHistorySnapshotTag>(scene);
    registry.emplaceOrReplace<editor::HistoryEditName>(scene, editor::HistoryEditName{"action.scene.load"});
    if (auto* queue = services.getService<commands::CommandQueue>()) {
      queue->submit(editor::CreateHistorySnapshotIfNeeded{}, *main);
    }
  }
  // Announced after the old history buffers are destroyed, so listeners that drop what only the
  // old document used find them gone.
  announceSceneReplaced(services, scene);
  // Only a scene that already has a playback time is rewound; the component is not added to one
  // without it.
  if (registry.allOf<designblocks::PlaybackTime>(scene)) {
    registry.patch<designblocks::PlaybackTime>(scene, [](auto& time) { time.value = 0.0; });
  }
  return scene;
}

}  // namespace

Result<Entity> SceneSerializationActions::loadSceneFromString(core::ServiceRegistry& services, std::string_view text,
                                                              const std::optional<types::URI>& source,
                                                              bool applyDocumentState) {
  // Checked before anything is cancelled: a call with blank text leaves the current scene and its
  // pending requests as they were.
  if (isBlank(text)) return emptyContent("scene");
  cancelPendingResources(services);
  auto& serializer = services.get<serialize::ISerializer>();
  return settleLoadedScene(services, serializer.loadScene(services, std::span(reinterpret_cast<const std::uint8_t*>(
                                                                                  text.data()),
                                                                              text.size()),
                                                          source, applyDocumentState));
}

Result<Entity> SceneSerializationActions::loadSceneInPlace(core::ServiceRegistry& services, std::string& text,
                                                           bool applyDocumentState) {
  if (isBlank(text)) return emptyContent("scene");
  cancelPendingResources(services);
  // The blank test above only reads the text; from here on its bytes belong to the load. No source
  // URI is passed on, as the text came from the host.
  return settleLoadedScene(services, services.get<serialize::ISerializer>().loadSceneInPlace(
                                         services, text, std::nullopt, applyDocumentState));
}

Result<Entity> SceneSerializationActions::loadSceneFromHostText(core::ServiceRegistry& services,
                                                                const types::TextChunks& text,
                                                                bool applyDocumentState) {
  // Chunks that hold an envelope skip this branch, and with it both the joined copy and the blank
  // test.
  if (!serialize::isQOR1Envelope(text)) {
    // Written into a large buffer, which the last text of its size left
    // with its pages mapped (huge_page_blocks.h).
    types::KeptText whole;
    // The callback learns the size, allocates the block in `whole` and returns the address to
    // write to. The block has to be assigned before data() is taken, or the address would belong
    // to the old, empty text.
    const std::size_t size = text.wholeInto([&whole](std::size_t bytes) {
      whole = types::KeptText(bytes);
      return whole.data();
    });
    // Cut to the size reported back, so that the view and the span below cover the text and no
    // unused rest of the block.
    whole.resize(size);
    if (isBlank(whole.view())) return emptyContent("scene");
    cancelPendingResources(services);
    // The serializer parses inside the bytes of `whole`, which stays alive until the load has been
    // settled; what is returned is an entity, not a reference into the text.
    return settleLoadedScene(services, services.get<serialize::ISerializer>().loadPlainSceneInPlace(
                                           services, std::span<char>(whole.data(), whole.size()), std::nullopt,
                                           applyDocumentState));
  }
  cancelPendingResources(services);
  return settleLoadedScene(services, services.get<serialize::ISerializer>().loadSceneFromEnvelope(
                                         services, text, std::nullopt, applyDocumentState));
}

void SceneSerializationActions::loadSceneFromURL(core::ServiceRegistry& services, const types::URI& uri,
                                                 std::function<void(Result<Entity>)> callback,
                                                 bool applyDocumentState) {
  // The callback can run after this function has returned, so it holds its own copies of the key
  // and the URI. The services are held by reference and must outlive the request.
  const std::string key = uri.text;
  auto& resources = services.get<resource::ResourceRegistry>();
  resources.requestResource(
      key, resource::ResourceLifetime::Referenced,
      [&services, uri, callback = std::move(callback), applyDocumentState, key](const resource::Resource& resource) {
        if (resource.state == resource::ResourceState::Failed) {
          callback(loadFromUriFailed("scene", key, resource));
          return;
        }
        // Any state other than Failed and Ready is passed over without calling the callback.
        if (resource.state != resource::ResourceState::Ready) return;
        // Read where the resource holds it (a copy would double a large
        // document's memory); the copy of its bytes keeps them.
        auto data = bytesOf(resource);
        // The caller gets the same error for a ready resource without bytes as for a failed one,
        // naming the URI; the inner error from bytesOf is not passed on.
        if (!data) {
          callback(loadFromUriFailed("scene", key, resource));
          return;
        }
        // A view into `data`, which must therefore stay in scope until the load below has
        // returned.
        const std::string_view text(reinterpret_cast<const char*>(data->bytes.get()), data->size);
        // The URI goes along as the source of the scene, which the loads from host text do not
        // have.
        callback(loadSceneFromString(services, text, uri, applyDocumentState));
      },
      false);
}

Result<types::SavedText> SceneSerializationActions::saveSceneToText(core::ServiceRegistry& services, Entity scene,
                                                                    serialize::CompressionOptions options,
                                                                    bool partOfArchive) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  // The null entity only requires that some scene exists. It is passed on as null, and the
  // serializer picks the scene.
  if (scene == ecs::nullEntity) {
    const auto* scenes = registry.findStorage<SceneTag>();
    if (!scenes || scenes->empty()) return Error(ErrorId::SCENE_NO_SCENE_FOUND);
  } else if (!registry.valid(scene) || !registry.allOf<SceneTag>(scene)) {
    return Error(ErrorId::SCENE_NOT_SCENE_TYPE);
  }
  // Strings that cannot be saved are refused before any text is written.
  if (auto refused = editor::sceneio::checkSceneStringsToSave(services, scene)) return std::move(*refused);
  // The options are a copy, so setting fields here does not reach the caller's.
  options.stringForm = true;
  // Benchmarks measure a save without its check of what its load takes,
  // also beside saves with it in one process (read at each save).
  options.checkedForLoad = std::getenv("QOR_BENCH_NO_SAVE_CHECK") == nullptr;
  types::SavedText text;
  auto saved = services.get<serialize::ISerializer>().saveSceneText(services, text, scene, options, partOfArchive);
  if (!saved) return saved.error();
  return text;
}

Result<std::string> SceneSerializationActions::saveSceneToString(core::ServiceRegistry& services, Entity scene,
                                                                 serialize::CompressionOptions options,
                                                                 bool partOfArchive) {
  // The result has to be an ordinary string, so no kept block is asked for, whatever the caller's
  // options say.
  options.keptTextLongest = 0;
  auto text = saveSceneToText(services, scene, options, partOfArchive);
  if (!text) return text.error();
  // Moves out of the saved text, which is not used again.
  return std::move(*text).takeString();
}

Result<std::vector<Entity>> SceneSerializationActions::loadBlocksFromString(core::ServiceRegistry& services,
                                                                            const std::string& text,
                                                                            const std::optional<types::URI>& source) {
  if (isBlank(text)) return emptyContent("blocks");
  const types::JsonLimits limits = serialize::documentLimits(services);
  // A compressed block set ("QOR2", or zstd bytes, as a compressed save
  // writes a document) is unwrapped as the scene door unwraps one, by the
  // same stage: its text comes out within the limits, and is read as a
  // text passed plain.
  QOR_TRY(serialize::UnwrappedDocument unwrapped,
          serialize::unwrapDocument(services, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                                    ErrorId::SCENE_BLOCKS_INPUT_INVALID));
  // Refers to the unwrapped text if there was a wrapping and to the caller's text otherwise,
  // without a copy. `unwrapped` must live as long as this reference is used.
  const std::string& plain = unwrapped.text ? *unwrapped.text : text;
  // A text beyond the limits is refused before it is copied (that of the
  // "QOR1" envelope as it is decoded).
  if (const types::JsonLimitFault fault = unwrapped.checked ? types::JsonLimitFault::None
                                                             : types::scanJsonText(plain, limits, "QOR1");
      fault != types::JsonLimitFault::None) {
    return types::jsonLimitRefusal(ErrorId::SCENE_BLOCKS_INPUT_INVALID, fault, limits);
  }
  std::string decoded = serialize::decodeQOR1String(plain);
  rapidjson::Document document;
  // This parse decides whether the text is acceptable before the serializer creates anything. The
  // blocks themselves are read below from `plain`, not from this document.
  QOR_TRY_VOID(serialize::parseDocumentText(decoded, document, limits, ErrorId::SCENE_BLOCKS_INPUT_INVALID,
                                            editor::kBlockSetDocumentMembers));
  auto elements = services.get<serialize::ISerializer>().loadElements(services, plain, source);
  if (!elements) return elements.error();
  std::vector<Entity> blocks;
  blocks.reserve(elements->size());
  // Each element carries its entity as a plain id; wrapping them in turn keeps the serializer's
  // order.
  for (const auto& element : *elements) blocks.push_back(Entity{element.id});
  return blocks;
}

void SceneSerializationActions::loadBlocksFromURL(core::ServiceRegistry& services, const types::URI& uri,
                                                  std::function<void(Result<std::vector<Entity>>)> callback) {
  const std::string key = uri.toString();
  auto& resources = services.get<resource::ResourceRegistry>();
  resources.requestResource(
      key, resource::ResourceLifetime::Referenced,
      [&services, uri, callback = std::move(callback), key](const resource::Resource& resource) {
        if (resource.state == resource::ResourceState::Failed) {
          callback(loadFromUriFailed("blocks", key, resource));
          return;
        }
        if (resource.state != resource::ResourceState::Ready) return;
        // Unlike the scene variant this copies the bytes, because loadBlocksFromString takes a
        // std::string.
        auto text = textOf(resource);
        if (!text) {
          callback(loadFromUriFailed("blocks", key, resource));
          return;
        }
        callback(loadBlocksFromString(services, *text, uri));
      },
      false);
}

Result<std::string> SceneSerializationActions::saveBlocksToString(core::ServiceRegistry& services,
                                                                  const std::vector<Entity>& blocks) {
  std::ostringstream stream;
  auto saved = services.get<serialize::ISerializer>().saveElements(services, stream, blocks);
  if (!saved) return saved.error();
  // The document is written out completely first and then encoded in one go, so a failed save
  // returns its error and no partial text.
  return serialize::encodeQOR1String(stream.str());
}

}  // namespace qor::scene
