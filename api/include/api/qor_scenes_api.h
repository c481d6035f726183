// The facade's scenes and block documents: creating, loading and saving a
// scene, applying a template, loading and saving blocks.
//
// One of the bases of the facade class QOR (api/qor.h); its definitions live
// in the facade's qor_*.cpp sources.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "api/qor_facade_base.h"
#include "api/qor_facade_fwd.h"
#include "api/qor_ids.h"
#include "engine/result/result.h"
#include "engine/types/text_chunks.h"
#include "engine/types/data.h"
#include "engine/types/saved_text.h"

namespace qor {

// Called once per resource whose scheme a save does not allow: the URI, the
// Base64 SHA-256 of its bytes and the completion, which the host calls once
// with the reported URI and its replacement.
using DisallowedResourceFn = std::function<void(const std::string&, const std::string&,
                                                std::function<void(const std::string&, const std::string&)>)>;

struct SaveToStringOptions {
  // URI schemes (without ":") that may stay in the document.
  std::vector<std::string> allowedResourceSchemes;
  DisallowedResourceFn onDisallowedResource;
  struct Compression {
    std::uint8_t format = 0;
    std::uint8_t level = 0;
  } compression;
};

class QORScenesApi : public QORFacadeBase<QORScenesApi> {
 public:
  // ---- Scenes (qor_scenes_load.cpp, qor_scenes_from_media.cpp, qor_scenes_save.cpp, qor_scenes_archives.cpp) ----
  QORResult<Block> createScene(types::SceneLayout layout);
  QORResult<Block> createVideoScene();
  void createSceneFromImage(const std::string& url, float dpi, float pixelScaleFactor, types::SceneLayout layout,
                            float spacing, bool spacingInScreenspace,
                            std::function<void(const QORResult<unsigned int>&)> callback);
  void createSceneFromVideo(const std::string& url, std::function<void(const QORResult<unsigned int>&)> callback);

  // The content is taken: a document is decoded and parsed in its bytes.
  void loadSceneFromString(std::string content, std::function<void(QORResult<unsigned int>)> callback,
                           bool applyDocumentSettings = false, bool waitForResources = false);
  // The same for a text the host holds, read a chunk at a time while the
  // call runs (a document's envelope is not copied whole).
  void loadSceneFromString(const types::TextChunks& content, std::function<void(QORResult<unsigned int>)> callback,
                           bool applyDocumentSettings = false, bool waitForResources = false);
  void loadSceneFromURL(const std::string& url, std::function<void(QORResult<unsigned int>)> callback,
                        bool applyDocumentSettings = false, bool waitForResources = false);
  void loadSceneFromArchiveURL(const std::string& url, std::function<void(QORResult<unsigned int>)> callback,
                               bool applyDocumentSettings = false, bool waitForResources = false);

  void saveSceneToString(Block scene, std::function<void(QORResult<std::string>)> callback,
                         const SaveToStringOptions& options);
  // The same, an uncompressed envelope written into a kept block
  // (types::SavedText::kept) reserved for no more than `longest` bytes (the
  // longest text the host takes): a host whose strings can own the block
  // copies nothing, and the next large save reuses its pages.
  void saveSceneToText(Block scene, std::function<void(QORResult<types::SavedText>)> callback,
                       const SaveToStringOptions& options, std::size_t longest);
  void saveSceneToArchive(Block scene, std::function<void(QORResult<types::Data>)> callback);

  void applyTemplateFromString(const std::string& content, std::function<void(QORResult<void>)> callback);
  void applyTemplateFromURL(const std::string& url, std::function<void(QORResult<void>)> callback);

  // ---- Block documents (qor_scenes_load.cpp, qor_scenes_save.cpp, qor_scenes_archives.cpp) ----
  void loadBlocksFromString(const std::string& content, std::function<void(QORResult<std::vector<Block>>)> callback);
  void loadBlocksFromURL(const std::string& url, std::function<void(QORResult<std::vector<Block>>)> callback);
  void loadBlocksFromArchiveURL(const std::string& url, std::function<void(QORResult<std::vector<Block>>)> callback);

  void saveBlocksToString(std::vector<Block> blocks, std::function<void(QORResult<std::string>)> callback,
                          std::vector<std::string> allowedResourceSchemes, DisallowedResourceFn onDisallowedResource);
  void saveBlocksToArchive(std::vector<Block> blocks, std::function<void(QORResult<types::Data>)> callback);

 protected:
  QORScenesApi() = default;
  ~QORScenesApi() = default;
};

// Loads a scene document, replacing the current scene, and hands the new
// scene (or the error) to the continuation, at once or in a later update.
using SceneLoadingWrapper = std::function<void(std::function<void(Result<ecs::Entity>)>)>;

// Replaces the content of the current scene by the scene the loader loads,
// keeping the current scene's design unit, page size and scene properties.
void applyTemplate(QOR& qor, SceneLoadingWrapper loader, std::function<void(QORResult<void>)> callback);

}  // namespace qor
