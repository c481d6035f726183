// Loading and saving whole scenes and sets of blocks as text, from strings
// and from URLs. After a scene load the editor is put into the state of a
// freshly opened document: an empty undo history whose first step will be
// the load, and playback at time 0.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"
#include "engine/serialize/serializer.h"
#include "engine/types/uri.h"

namespace qor::scene {

class SceneSerializationActions {
 public:
  // "SCENE.CONTENT_EMPTY" for blank text; the serializer's errors unchanged.
  // Returns the root scene.
  static Result<ecs::Entity> loadSceneFromString(core::ServiceRegistry& services, std::string_view text,
                                                 const std::optional<types::URI>& source, bool applyDocumentState);
  // The same for a text the load may take the bytes of (a document the host
  // handed over): decoded and parsed where it stands, its content left
  // unspecified.
  static Result<ecs::Entity> loadSceneInPlace(core::ServiceRegistry& services, std::string& text,
                                              bool applyDocumentState);
  // The same for a text the host holds: a "QOR1" envelope is decoded a
  // chunk at a time, any other text is taken whole.
  static Result<ecs::Entity> loadSceneFromHostText(core::ServiceRegistry& services,
                                                   const types::TextChunks& text, bool applyDocumentState);
  static void loadSceneFromURL(core::ServiceRegistry& services, const types::URI& uri,
                               std::function<void(Result<ecs::Entity>)> callback, bool applyDocumentState);
  // The null entity saves the current scene ("SCENE.NO_SCENE_FOUND" without
  // one); another entity must be a scene ("SCENE.NOT_SCENE_TYPE"). The text
  // is always an envelope or plain JSON.
  static Result<std::string> saveSceneToString(core::ServiceRegistry& services, ecs::Entity scene,
                                               serialize::CompressionOptions options, bool partOfArchive);
  // The same, in a kept block where options.keptTextLongest asks for one
  // (serialize::ISerializer::saveSceneText).
  static Result<types::SavedText> saveSceneToText(core::ServiceRegistry& services, ecs::Entity scene,
                                                  serialize::CompressionOptions options, bool partOfArchive);
  // "SCENE.CONTENT_EMPTY" for blank text, "SCENE.BLOCKS_INPUT_INVALID" for
  // text that is not one JSON value or a malformed block set (nothing it
  // made is left behind). The new top-level blocks, in document order.
  static Result<std::vector<ecs::Entity>> loadBlocksFromString(core::ServiceRegistry& services,
                                                               const std::string& text,
                                                               const std::optional<types::URI>& source);
  static void loadBlocksFromURL(core::ServiceRegistry& services, const types::URI& uri,
                                std::function<void(Result<std::vector<ecs::Entity>>)> callback);
  // "QOR1" followed by the Base64 of the block-set document.
  static Result<std::string> saveBlocksToString(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks);
};

}  // namespace qor::scene
