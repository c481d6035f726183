/*
 * Writes one block as keys of the JSON object already open, and reads it back into an entity the
 * caller supplies. Both directions find the scene and the type registry through the archive's
 * services, handle the UUID, type key and base properties here, and leave the remaining keys to
 * the registered object of the block's type. Loading has to know the version before it can settle
 * the type key or decide which UUID counts.
 */
#include "engine/serialize/design_block_element.h"

#include <array>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/serialize/base_block_props.h"
#include "engine/serialize/json_archives.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_member_seek.h"
#include "engine/utils/string_utils.h"

namespace qor::serialize {

namespace {

using namespace types::jsonfields;

constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kLegacyDesignBlockTypeKeys{{
    {"//velmar.dravik/scene", "//velmar.qor/scene"},
    {"//velmar.dravik/camera", "//velmar.qor/camera"},
    {"//velmar.dravik/page", "//velmar.qor/page"},
    {"//velmar.dravik/image", "//velmar.qor/adjustableImage"},
    {"//velmar.dravik/text", "//velmar.qor/text"},
    {"//velmar.dravik/sticker", "//velmar.qor/sticker"},
    {"//velmar.dravik/canvas", "//velmar.qor/canvas"},
    {"//velmar.dravik/vector_path", "//velmar.qor/vector_path"},
    {"//velmar.dravik/shapes/rect", "//velmar.qor/shapes/rect"},
    {"//velmar.dravik/shapes/line", "//velmar.qor/shapes/line"},
    {"//velmar.dravik/shapes/star", "//velmar.qor/shapes/star"},
    {"//velmar.dravik/shapes/polygon", "//velmar.qor/shapes/polygon"},
    {"//velmar.dravik/shapes/oval", "//velmar.qor/shapes/ellipse"},
}};

// Rows are alternatives, not steps: the result of the first row is also the source of the second,
// so a key may pass through this table only once.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kLegacyImageTypeKeys{{
    {"//velmar.qor/adjustableImage", "//velmar.qor/image"},
    {"//velmar.qor/image", "//velmar.qor/base_image"},
}};

// Returns at the first match, so a replaced key is not compared with later rows. Without that,
// "//velmar.qor/adjustableImage" would run through both image rows and end as
// "//velmar.qor/base_image".
template <std::size_t N>
void translateOnce(std::string& key, const std::array<std::pair<std::string_view, std::string_view>, N>& table) {
  for (const auto& [from, to] : table) {
    if (key == from) {
      key = std::string(to);
      return;
    }
  }
}

core::ServiceRegistry& servicesOf(core::ServiceRegistry* services) {
  if (services == nullptr) throw cereal::Exception("Serialization JSON error - the archive carries no services");
  return *services;
}

}  // namespace

void translateLegacyTypeKey(std::string& key, int version) {
  if (version <= 13) {
    // The order matters: "//velmar.dravik/image" becomes "//velmar.qor/adjustableImage" here and
    // "//velmar.qor/image" in the next call. Swapped, it would stop at the adjustableImage key.
    translateOnce(key, kLegacyDesignBlockTypeKeys);
    translateOnce(key, kLegacyImageTypeKeys);
  }
}

void saveDesignBlock(JSONOutputArchive& archive, ecs::Entity block) {
  core::ServiceRegistry& services = servicesOf(archive.services);
  auto& scene = services.get<entities::SceneEntitiesService>();
  auto& types = services.get<designblocks::DesignBlocksRegistry>();
  auto& registry = scene.registry;
  const auto* uuid = registry.tryGet<designblocks::UUID>(block);
  const auto* type = registry.tryGet<designblocks::DesignBlockType>(block);
  const std::string key = type ? type->key : std::string();
  designblocks::IDesignBlock* object = types.tryGet(key);
  // Looked up before the first write, so an unregistered type throws before any key of this block
  // is in the document.
  if (object == nullptr) {
    throw cereal::Exception(fmt::format("Tried to serialize designblock {} that is not registered.", key));
  }
  writeString(archive, "uuid", uuid ? uuid->value : std::string());
  writeString(archive, "id", key);
  saveBaseBlockProps(archive, block, scene, archive.childPositions);
  object->serialize(services, archive, block);
}

void loadDesignBlock(JSONInputArchive& archive, ecs::Entity block) {
  core::ServiceRegistry& services = servicesOf(archive.services);
  auto& scene = services.get<entities::SceneEntitiesService>();
  auto& types = services.get<designblocks::DesignBlocksRegistry>();
  auto& registry = scene.registry;

  // The writer writes the UUID before the type and the version; it is taken
  // here where it stands and used only from version 26 on.
  std::string uuid;
  const bool uuidRead = readMemberInPlace(archive, "uuid", uuid);
  std::string key = readString(archive, "id");
  const std::int16_t version = readInt16(archive, "base_props_version");
  translateLegacyTypeKey(key, version);

  // Elements from version 26 on carry their UUID; older ones get a new one.
  if (version >= 26) {
    // Reached when the UUID was not found at the reader's current place; it is then asked for by
    // name.
    if (!uuidRead) uuid = readString(archive, "uuid");
    // An entity that already has a UUID is patched, since emplace is for a component it does not
    // have yet.
    if (registry.allOf<designblocks::UUID>(block)) {
      registry.patch<designblocks::UUID>(block, [&](auto& u) { u.value = std::move(uuid); });
    } else {
      registry.emplace<designblocks::UUID>(block, designblocks::UUID{std::move(uuid)});
    }
  } else if (!registry.allOf<designblocks::UUID>(block)) {
    // A UUID read from a document below version 26 is dropped here, while one the entity already
    // has stays.
    registry.emplace<designblocks::UUID>(block, designblocks::UUID{utils::generateUUID()});
  }

  // Uses the translated key; the registry is asked for today's names only.
  designblocks::IDesignBlock* object = types.tryGet(key);
  if (object == nullptr) throw cereal::Exception("Tried to deserialize designblock that is not registered.");
  // Runs before the two readers below, so that the stored properties are applied on top of
  // whatever it sets up.
  object->initializeEntity(key, services, core::EditorRole::Creator, block, false);
  loadBaseBlockProps(archive, block, scene, version);
  object->deserialize(services, archive, block);
}

}  // namespace qor::serialize
