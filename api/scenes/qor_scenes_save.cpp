// Saving scenes and block lists as strings under a resource-scheme policy,
// with the host's replacement URIs for resources of other schemes, and as
// archives.
#include <utility>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_impl.h"
#include "engine/archives/archive_save.h"
#include "engine/entities/entities_service.h"
#include "engine/operations/document_saves.h"
#include "engine/serialize/serializer.h"

namespace qor {

namespace {

// The format is cast from one enum to the other by number, so both must give the same number to
// the same format. Adding or reordering a value on one side alone would silently choose another
// compression.
serialize::CompressionOptions compressionOf(const SaveToStringOptions& options) {
  serialize::CompressionOptions compression;
  compression.format = static_cast<compression::CompressionFormat>(options.compression.format);
  compression.level = options.compression.level;
  return compression;
}

// The save's completion in the facade's result type.
scene::SavedTextFn textCompletion(std::function<void(QORResult<std::string>)> callback) {
  return [callback = std::move(callback)](Result<std::string> text) {
    // The callback is called without a test for being empty. The save methods ensure this by
    // putting in a function that does nothing before they build the completion.
    if (!text.hasValue()) return callback(text.error());
    callback(std::move(text).value());
  };
}

// Used where the host wants one std::string. takeString is called on a moved result, so the text
// can be handed over and not duplicated.
scene::SavedSceneFn sceneTextCompletion(std::function<void(QORResult<std::string>)> callback) {
  return [callback = std::move(callback)](Result<types::SavedText> text) {
    if (!text.hasValue()) return callback(text.error());
    callback(std::move(text).value().takeString());
  };
}

// Passes the SavedText on as it is, without joining it into a string as sceneTextCompletion does.
scene::SavedSceneFn keptTextCompletion(std::function<void(QORResult<types::SavedText>)> callback) {
  return [callback = std::move(callback)](Result<types::SavedText> text) {
    if (!text.hasValue()) return callback(text.error());
    callback(std::move(text).value());
  };
}

// Finds the first block that is not valid and names it by its position in the list. With a valid
// block followed by two gone ones, the error carries index 1. An empty list has no invalid block
// and passes.
std::optional<Error> firstInvalidBlock(core::ServiceRegistry& services, const std::vector<Block>& blocks,
                                       std::source_location location) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (isInvalid(entities, blocks[i])) {
      // The location comes from the calling save method, so the error points there and not to this
      // shared helper.
      return Error(ErrorId::SCENE_BLOCK_AT_INDEX_INVALID, {{"index", static_cast<std::int64_t>(i)}}, location);
    }
  }
  return std::nullopt;
}

// The archive save's completion in the facade's result type.
scene::archival::ArchiveCallback archiveCompletion(std::function<void(QORResult<types::Data>)> callback) {
  return [callback = std::move(callback)](Result<types::Data> archive) {
    if (!archive.hasValue()) return callback(archive.error());
    callback(std::move(archive).value());
  };
}

}  // namespace

void QORScenesApi::saveSceneToString(Block scene, std::function<void(QORResult<std::string>)> callback,
                                     const SaveToStringOptions& options) {
  // Calling an empty std::function throws, and the completion calls it untested. A function that
  // does nothing lets a host save without listening for the result.
  if (!callback) callback = [](QORResult<std::string>) {};
  operations::saveSceneToString(servicesOf(facade()), toEntity(scene),
                                {options.allowedResourceSchemes, options.onDisallowedResource}, compressionOf(options),
                                sceneTextCompletion(std::move(callback)));
}

void QORScenesApi::saveSceneToText(Block scene, std::function<void(QORResult<types::SavedText>)> callback,
                                   const SaveToStringOptions& options, std::size_t longest) {
  if (!callback) callback = [](QORResult<types::SavedText>) {};
  serialize::CompressionOptions compression = compressionOf(options);
  // Set on a local copy of the options, so only saveSceneToText changes this limit;
  // saveSceneToString leaves it at its default. Otherwise the two run the same save and differ in
  // the completion.
  compression.keptTextLongest = longest;
  operations::saveSceneToString(servicesOf(facade()), toEntity(scene),
                                {options.allowedResourceSchemes, options.onDisallowedResource}, compression,
                                keptTextCompletion(std::move(callback)));
}

void QORScenesApi::saveSceneToArchive(Block scene, std::function<void(QORResult<types::Data>)> callback) {
  if (!callback) callback = [](QORResult<types::Data>) {};
  // The engine is updated before the archive is written, so that changes still waiting for an
  // update are included. This method calls it itself; the string saves above pass straight on to
  // their operation.
  facade().update();
  scene::archival::saveScene(servicesOf(facade()), toEntity(scene), archiveCompletion(std::move(callback)));
}

void QORScenesApi::saveBlocksToString(std::vector<Block> blocks, std::function<void(QORResult<std::string>)> callback,
                                      std::vector<std::string> allowedResourceSchemes,
                                      DisallowedResourceFn onDisallowedResource) {
  if (!callback) callback = [](QORResult<std::string>) {};
  // The whole list is checked before the save begins, so no partial text is produced. The location
  // is taken here, in the public method, because current() records the place where it is written.
  if (auto invalid = firstInvalidBlock(servicesOf(facade()), blocks, std::source_location::current())) {
    callback(std::move(*invalid));
    return;
  }
  // The schemes and the replacement function were taken by value, so they can be moved into the
  // save, which may then keep them beyond this call.
  operations::saveBlocksToString(servicesOf(facade()), toEntities(blocks),
                                 {std::move(allowedResourceSchemes), std::move(onDisallowedResource)},
                                 textCompletion(std::move(callback)));
}

void QORScenesApi::saveBlocksToArchive(std::vector<Block> blocks,
                                       std::function<void(QORResult<types::Data>)> callback) {
  if (!callback) callback = [](QORResult<types::Data>) {};
  // The same check as for the string save, so both report an invalid block with the same error and
  // index.
  if (auto invalid = firstInvalidBlock(servicesOf(facade()), blocks, std::source_location::current())) {
    callback(std::move(*invalid));
    return;
  }
  // Unlike saveSceneToArchive, this does not call update first; the blocks are handed over in
  // their present state.
  scene::archival::saveEntities(servicesOf(facade()), toEntities(blocks), archiveCompletion(std::move(callback)));
}

}  // namespace qor
