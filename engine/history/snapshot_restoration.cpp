#include "engine/history/snapshot_restoration.h"

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <map>
#include <optional>
#include <utility>
#include <span>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/compression/compression_service.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/ecs/registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/history/deferred_snapshots.h"
#include "engine/history/heard_playback_times.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/scene/scene_queries.h"
#include "engine/serialize/serializer.h"

namespace qor::editor {

namespace {

namespace db = designblocks;

// A component of one block kept across the reload, put back when the same
// entity holds the same UUID afterwards.
template <typename T>
struct PreservedComponent {
  ecs::Entity entity = ecs::nullEntity;
  std::string uuid;
  T value{};
};

template <typename T>
PreservedComponent<T> preserve(ecs::Registry& registry) {
  PreservedComponent<T> kept;
  const auto* storage = registry.findStorage<T>();
  if (storage == nullptr || storage->empty()) return kept;
  kept.entity = *storage->begin();
  if (const auto* uuid = registry.tryGet<db::UUID>(kept.entity)) kept.uuid = uuid->value;
  if constexpr (!std::is_empty_v<T>) kept.value = registry.get<T>(kept.entity);
  return kept;
}

template <typename T>
void restore(ecs::Registry& registry, const PreservedComponent<T>& kept) {
  if (kept.entity == ecs::nullEntity || !registry.valid(kept.entity)) return;
  const auto* uuid = registry.tryGet<db::UUID>(kept.entity);
  if (uuid == nullptr || uuid->value != kept.uuid) return;
  if constexpr (std::is_empty_v<T>) {
    if (registry.allOf<T>(kept.entity)) {
      registry.patch<T>(kept.entity);
    } else {
      registry.emplace<T>(kept.entity);
    }
  } else if (registry.allOf<T>(kept.entity)) {
    registry.replace<T>(kept.entity, kept.value);
  } else {
    registry.emplace<T>(kept.entity, kept.value);
  }
}

// What the document does not bring back, read before the reload.
struct PresentState {
  std::string editMode;
  std::tuple<PreservedComponent<ZoomAutoFit>, PreservedComponent<ClampCameraPosition>,
             PreservedComponent<ClampCameraZoom>>
      carried;
  std::optional<std::stringstream> camera;
  // The root scene's design unit, in which the camera's zoom and position
  // are lengths.
  std::optional<types::DesignUnit> unit;
};

std::optional<types::DesignUnit> rootSceneUnit(core::ServiceRegistry& services) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  const ecs::Entity root = scene::findRootScene(entities);
  const auto* props = entities.registry.valid(root) ? entities.registry.tryGet<db::SceneProps>(root) : nullptr;
  if (props == nullptr) return std::nullopt;
  return props->designUnit;
}

template <typename T>
ecs::Entity firstWith(ecs::Registry& registry) {
  const auto* storage = registry.findStorage<T>();
  return storage == nullptr || storage->empty() ? ecs::nullEntity : *storage->begin();
}

PresentState readPresentState(core::ServiceRegistry& services, bool includeCameraState) {
  auto& main = services.get<entities::MainEntitiesService>().registry;
  auto& scene = services.get<entities::SceneEntitiesService>().registry;
  PresentState state;
  state.editMode = getSingletonComponent<EditorState>(main).editMode;
  state.carried = {preserve<ZoomAutoFit>(scene), preserve<ClampCameraPosition>(scene),
                   preserve<ClampCameraZoom>(scene)};
  const ecs::Entity camera = firstWith<db::Camera>(scene);
  if (!includeCameraState && camera != ecs::nullEntity) {
    state.camera.emplace(std::ios::in | std::ios::out | std::ios::binary);
    if (!services.get<serialize::ISerializer>().saveElement(services, camera, *state.camera)) state.camera.reset();
    state.unit = rootSceneUnit(services);
  }
  return state;
}

// Every block's playback time by its UUID, for a restoration that may make
// any block anew.
std::map<std::string, double> playbackTimesByUuid(ecs::Registry& scene) {
  std::map<std::string, double> times;
  const ecs::Registry& reading = scene;
  for (const ecs::Entity block : scene.view<db::UUID, db::PlaybackTime>()) {
    times[reading.get<db::UUID>(block).value] = reading.get<db::PlaybackTime>(block).value;
  }
  return times;
}

// Whether the camera holds the saved one already, hanging under the root
// scene: one a step left alone (every page reads the camera, and would be
// laid out again were it read anew).
bool cameraHolds(core::ServiceRegistry& services, ecs::Entity camera, ecs::Entity root,
                 const std::stringstream& saved) {
  const ecs::Registry& scene = services.get<entities::SceneEntitiesService>().registry;
  const auto* parent = scene.tryGet<scene::Parent>(camera);
  const auto* children = scene.tryGet<scene::Children>(root);
  if (parent == nullptr || parent->value != root || children == nullptr ||
      std::find(children->value.begin(), children->value.end(), camera) == children->value.end()) {
    return false;
  }
  std::ostringstream now;
  return services.get<serialize::ISerializer>().saveElement(services, camera, now) && now.view() == saved.view();
}

// The camera keeps its state: the loaded camera reads the saved one and
// hangs under the root scene again.
void restoreCamera(core::ServiceRegistry& services, std::stringstream& saved) {
  auto& sceneEntities = services.get<entities::SceneEntitiesService>();
  auto& scene = sceneEntities.registry;
  const ecs::Entity camera = firstWith<db::Camera>(scene);
  const ecs::Entity root = firstWith<scene::RootSceneTag>(scene);
  if (camera == ecs::nullEntity || root == ecs::nullEntity) return;
  if (cameraHolds(services, camera, root, saved)) return;
  if (!services.get<serialize::ISerializer>().loadElement(services, camera, saved)) return;
  // Where the document lists the camera among the scene's children, as a
  // load leaves it.
  std::optional<std::size_t> place;
  if (const auto* children = scene.tryGet<scene::Children>(root)) {
    const auto at = std::find(children->value.begin(), children->value.end(), camera);
    if (at != children->value.end()) place = static_cast<std::size_t>(at - children->value.begin());
  }
  scene.emplaceOrReplace<scene::Parent>(camera, scene::Parent{root});
  if (!db::DesignBlockActions::addToParent(sceneEntities, camera, root) || !place) return;
  const auto& children = scene.get<scene::Children>(root).value;
  if (*place >= children.size() || children.back() != camera || children[*place] == camera) return;
  scene.patch<scene::Children>(root, [&](scene::Children& list) {
    std::rotate(list.value.begin() + static_cast<std::ptrdiff_t>(*place), list.value.end() - 1, list.value.end());
  });
}

void restorePlaybackTimes(ecs::Registry& scene, const std::map<std::string, double>& times) {
  for (const ecs::Entity block : scene.view<db::UUID, db::PlaybackTime>()) {
    const auto found = times.find(std::as_const(scene).get<db::UUID>(block).value);
    // A block the step left alone has its time still: it is not written
    // again, so that nothing hears of it.
    if (found == times.end() || std::as_const(scene).get<db::PlaybackTime>(block).value == found->second) continue;
    scene.patch<db::PlaybackTime>(block, [&](db::PlaybackTime& time) { time.value = found->second; });
  }
}

// Single-page mode: of the pages of the previous current page's scene, only
// that page stays visible.
void showOnlyPreviousPage(core::ServiceRegistry& services, const HistorySnapshot& previous) {
  auto& main = services.get<entities::MainEntitiesService>().registry;
  auto& scene = services.get<entities::SceneEntitiesService>().registry;
  if (!getSingletonComponent<settings::QORSettings>(main).features.singlePageModeEnabled) return;
  const ecs::Entity current = previous.currentPage;
  if (current == ecs::nullEntity || !scene.valid(current)) return;
  const auto* currentScene = scene.tryGet<scene::SceneRef>(current);
  const ecs::Entity sceneOfPage = currentScene ? currentScene->value : ecs::nullEntity;
  const std::vector<ecs::Entity> pages(scene.storage<db::PageTag>().begin(), scene.storage<db::PageTag>().end());
  for (const ecs::Entity page : pages) {
    const auto* ref = scene.tryGet<scene::SceneRef>(page);
    if (ref != nullptr && ref->value != sceneOfPage) continue;
    if (page == current) {
      scene.remove<db::HiddenTag>(page);
    } else {
      scene.getOrEmplace<db::HiddenTag>(page);
    }
  }
}

bool sameSelection(ecs::Registry& scene, std::vector<ecs::Entity> expected) {
  const auto* tags = scene.findStorage<selection::SelectedTag>();
  std::vector<ecs::Entity> selected = tags ? std::vector<ecs::Entity>(tags->begin(), tags->end())
                                           : std::vector<ecs::Entity>{};
  std::sort(selected.begin(), selected.end());
  std::sort(expected.begin(), expected.end());
  return selected == expected;
}

// The edit mode survives only when the selection is the one of the step.
void restoreEditMode(core::ServiceRegistry& services, const std::optional<HistorySnapshot>& previous,
                     const std::string& editMode) {
  auto& main = services.get<entities::MainEntitiesService>().registry;
  auto& scene = services.get<entities::SceneEntitiesService>().registry;
  const bool keep = previous && sameSelection(scene, previous->selection);
  getSingletonComponent<EditorState>(main);
  const auto& storage = main.storage<EditorState>();
  main.patch<EditorState>(storage.at(storage.size() - 1), [&](EditorState& state) {
    state.editMode = keep ? editMode : std::string(kTransformEditModeId);
  });
}

// The snapshot's document as the JSON text a save writes. The history
// compresses its documents only to keep them: they come back as a load of
// that text takes it, not held to the budgets of compressed documents from
// outside ("documents/maxDecompressedSize", "documents/maxCompressionRatio"),
// which no kept step is held to either.
Result<std::string> snapshotText(core::ServiceRegistry& services, const HistorySnapshot& snapshot) {
  auto document = snapshotDocument(services, snapshot);
  if (!document) return document.error();
  const auto& compressor = services.get<compression::ICompressionService>();
  if (compressor.detectFormat(*document) == compression::CompressionFormat::Zstd) {
    return compressor.decompressText(*document, compression::CompressionFormat::Zstd, 0);
  }
  return std::string(document->begin(), document->end());
}

}  // namespace

Result<void> applySnapshot(core::ServiceRegistry& services, const HistorySnapshot& snapshot,
                           const std::optional<HistorySnapshot>& previous, bool includeCameraState) {
  PresentState state = readPresentState(services, includeCameraState);
  auto& sceneEntities = services.get<entities::SceneEntitiesService>();
  auto& scene = sceneEntities.registry;
  // The kept scene of a deferred snapshot comes back block by block where
  // that leaves what the load of its document leaves, and only the blocks
  // it reads again may need their times back; otherwise (having changed
  // nothing) the document is loaded (written first when deferred: one that
  // cannot be written leaves everything as it was), which makes every block
  // anew.
  std::optional<HeardPlaybackTimes> heard(std::in_place, sceneEntities);
  std::optional<std::map<std::string, double>> times;
  if (!heard->hearsAll()) {
    heard.reset();
    times = playbackTimesByUuid(scene);
  }
  if (!restoreKeptSnapshotScene(services, snapshot)) {
    heard.reset();
    if (!times) times = playbackTimesByUuid(scene);
    auto text = snapshotText(services, snapshot);
    if (!text) return text.error();
    auto loaded = services.get<serialize::ISerializer>().loadSceneInPlace(services, *text, std::nullopt, false);
    if (!loaded) return loaded.error();
  }
  // A step in another design unit brings its own camera: the kept one's
  // zoom and position are lengths of the unit the scene no longer has.
  if (state.camera && state.unit == rootSceneUnit(services)) restoreCamera(services, *state.camera);
  if (heard) {
    heard->putBack();
  } else {
    restorePlaybackTimes(scene, *times);
  }
  if (previous) showOnlyPreviousPage(services, *previous);
  std::apply([&](const auto&... kept) { (restore(scene, kept), ...); }, state.carried);
  restoreEditMode(services, previous, state.editMode);
  return {};
}

std::optional<Error> checkSnapshotRestores(core::ServiceRegistry& services, const HistorySnapshot& snapshot) {
  if (keptSnapshotLoads(services, snapshot)) return std::nullopt;
  auto text = snapshotText(services, snapshot);
  if (!text) return text.error();
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(text->data()), text->size());
  if (auto checked = services.get<serialize::ISerializer>().checkSceneLoads(services, bytes); !checked) {
    return checked.error();
  }
  return std::nullopt;
}

}  // namespace qor::editor
