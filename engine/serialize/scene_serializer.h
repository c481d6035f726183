// The engine's scene serializer: scene documents (plain JSON, zstd frames and
// the "QOR1"/"QOR2" envelopes), single elements for the undo history, and
// block sets.
//
// Documents are untrusted. Before anything changes, a load parses the text
// iteratively (deep nesting cannot exhaust the stack), checks the structure
// (ids, the hierarchy as a forest of known blocks, references of the right
// kind), and reads every record once on the side. Only then is the scene
// replaced; a failed load leaves the scene, the spot colours, template
// strings and settings as they were, and no entity behind.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/serialize/kept_load_check.h"
#include "engine/serialize/serializer.h"

namespace qor::templates {
class TemplateStringsService;
}  // namespace qor::templates

namespace qor::editor {

// The document format keys.
inline constexpr const char* kSceneFormat = "//velmar.qor/scene";
inline constexpr const char* kLegacySceneFormat = "//velmar.dravik/scene";
inline constexpr const char* kBlockSetFormat = "//velmar.dravik/elements";

// The members of the top-level objects of the two documents that a reader
// reads; a loaded document's other members are not built.
inline constexpr std::string_view kSceneDocumentMembers[] = {
    "format",           "version",    "designElements",   "hierarchy",         "selected",
    "isPartOfArchive",  "spotColors", "cutoutSpotColors", "documentTypefaces", "templateStrings",
    "settings",         "externalImageAssets"};
inline constexpr std::string_view kBlockSetDocumentMembers[] = {"format", "version",        "designUnit",
                                                                "dpi",    "designElements", "documentTypefaces"};

// `uri` rendered as a template with the engine's template variables (none
// without `variables`) and "scene_root" set to `base`, so that
// "{{scene_root}}/a.png" becomes `base` followed by "/a.png". A URI that does
// not render (a malformed template, an unknown name) stays as it is.
std::string renderSceneRootUri(const templates::TemplateStringsService* variables, const std::string& uri,
                               const std::string& base);

// The base of a source URI: scheme and "://" (when there is a scheme),
// authority, and the path up to its last "/"; query and fragment dropped.
std::string baseOfUri(const std::string& uriText);

class SceneSerializer final : public serialize::ISerializer {
 public:
  Result<void> saveScene(core::ServiceRegistry& services, std::vector<std::uint8_t>& output, ecs::Entity scene,
                         const serialize::CompressionOptions& options, bool partOfArchive) override;
  Result<void> saveSceneText(core::ServiceRegistry& services, std::string& output, ecs::Entity scene,
                             const serialize::CompressionOptions& options, bool partOfArchive) override;
  Result<void> saveSceneText(core::ServiceRegistry& services, types::SavedText& output, ecs::Entity scene,
                             const serialize::CompressionOptions& options, bool partOfArchive) override;
  Result<std::shared_ptr<const serialize::KeptDocumentRecords>> keepDocumentRecords(core::ServiceRegistry& services,
                                                                                     ecs::Entity scene) override;
  Result<void> saveKeptScene(core::ServiceRegistry& services, std::vector<std::uint8_t>& output,
                             const ecs::KeptState& state, const serialize::KeptDocumentRecords& records,
                             ecs::Entity scene, const serialize::CompressionOptions& options) override;
  bool restoreKeptScene(core::ServiceRegistry& services, const ecs::KeptState& state,
                        const serialize::KeptDocumentRecords& records, ecs::Entity scene,
                        std::span<const ecs::TypeId> derived) override;
  bool holdKeptSceneOrder(core::ServiceRegistry& services, const ecs::KeptState& state, ecs::Entity scene,
                          std::span<const ecs::TypeId> derived) override;
  Result<void> loadScene(core::ServiceRegistry& services, std::span<const std::uint8_t> bytes,
                         const std::optional<types::URI>& source, bool applyDocumentState) override;
  Result<void> checkSceneLoads(core::ServiceRegistry& services, std::span<const std::uint8_t> bytes) override;
  bool keptSceneLoads(core::ServiceRegistry& services, const ecs::KeptState& state, ecs::Entity scene) override;
  void keptStateRenewed(const ecs::KeptState& old, const ecs::KeptState& renewed) override;
  Result<void> loadSceneInPlace(core::ServiceRegistry& services, std::string& text,
                                const std::optional<types::URI>& source, bool applyDocumentState) override;
  Result<void> loadPlainSceneInPlace(core::ServiceRegistry& services, std::span<char> text,
                                     const std::optional<types::URI>& source, bool applyDocumentState) override;
  Result<void> loadSceneFromEnvelope(core::ServiceRegistry& services, const types::TextChunks& envelope,
                                     const std::optional<types::URI>& source, bool applyDocumentState) override;
  Result<void> saveElements(core::ServiceRegistry& services, std::ostream& output,
                            const std::vector<ecs::Entity>& blocks) override;
  Result<std::vector<serialize::DeserializedElement>> loadElements(core::ServiceRegistry& services,
                                                                   const std::string& text,
                                                                   const std::optional<types::URI>& source) override;
  Result<void> saveElement(core::ServiceRegistry& services, ecs::Entity block, std::ostream& output) override;
  Result<void> loadElement(core::ServiceRegistry& services, ecs::Entity block, std::istream& input) override;

  // The reader proper, once the bytes are text; without `commit`, it only
  // checks: everything is read aside and dropped, and nothing changes.
  Result<void> loadSceneFromString(core::ServiceRegistry& services, std::string_view text,
                                   const std::optional<types::URI>& source, bool applyDocumentState,
                                   bool commit = true);
  // The same for the JSON text itself, followed by a NUL, which the reader
  // parses in place (its content does not stay).
  Result<void> loadSceneText(core::ServiceRegistry& services, std::span<char> text,
                             const std::optional<types::URI>& source, bool applyDocumentState, bool commit = true);

 private:
  // loadScene, or with `commit` false checkSceneLoads.
  Result<void> readScene(core::ServiceRegistry& services, std::span<const std::uint8_t> bytes,
                         const std::optional<types::URI>& source, bool applyDocumentState, bool commit);
  // saveScene with the engine's records given.
  Result<void> saveSceneWith(core::ServiceRegistry& services, std::vector<std::uint8_t>& output, ecs::Entity scene,
                             const serialize::CompressionOptions& options, bool partOfArchive,
                             const serialize::KeptDocumentRecords& records);
  // Writes the JSON text of the scene document into `json`, whose room is
  // used when it is large enough; checked for its load as
  // sceneio::writeSceneBody checks it.
  Result<void> writeSceneJson(core::ServiceRegistry& services, std::string& json, ecs::Entity scene,
                              bool partOfArchive, const serialize::KeptDocumentRecords& records,
                              bool checkedForLoad);
  // The document compressed as it is written, never held whole as text,
  // when the options ask for a streamed compression and the engine packs
  // by stream; none otherwise. An error when the document could not be
  // written.
  static std::optional<Result<std::vector<std::uint8_t>>> streamedDocument(
      core::ServiceRegistry& services, ecs::Entity scene, const serialize::CompressionOptions& options,
      bool partOfArchive, const serialize::KeptDocumentRecords& records);
  // The compressed document when the options ask for compression and the
  // engine can compress; none otherwise (the document stays plain text).
  static std::optional<std::vector<std::uint8_t>> compressedDocument(core::ServiceRegistry& services,
                                                                     std::string_view json,
                                                                     const serialize::CompressionOptions& options);
  void keepJsonBuffer(std::string&& json);

  // The JSON buffer of the last save, kept for the next one: writing into
  // pages already mapped saves a page fault per page of a new buffer.
  // Empty, or a text whose content no longer matters.
  std::string jsonBuffer_;
  // The last kept state a load was told to take, for the next restore to
  // check only what changed since.
  serialize::KeptLoadCheck loadCheck_;
};

// The legacy migrations every document read ends with; they act on marks
// the readers left on the scene's blocks.
void runLegacyMigrations(core::ServiceRegistry& services);

}  // namespace qor::editor
