// The scene serializer service: scene documents, single elements and block
// sets. The engine registers one implementation (editor::SceneSerializer).
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "engine/compression/compression_service.h"
#include "engine/core/core_fwd.h"
#include "engine/core/service.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/kept_state.h"
#include "engine/ecs/type_id.h"
#include "engine/result/result.h"
#include "engine/types/text_chunks.h"
#include "engine/types/uri.h"
#include "engine/types/saved_text.h"

namespace qor::serialize {

struct CompressionOptions {
  compression::CompressionFormat format = compression::CompressionFormat::None;
  // 0, 1 or 2: zstd levels 1, 3 and 19.
  std::uint8_t level = 1;
  // An envelope ("QOR1" or "QOR2") instead of raw bytes.
  bool stringForm = false;
  // For documents that only the engine reads back (history snapshots):
  // compressed as they are written, never held whole as text, in a frame
  // that does not declare its size (so other bytes than a file's).
  bool streamed = false;
  // Where not 0, a text save of an uncompressed envelope writes it into a
  // kept block (types::SavedText::kept), reserved for a few times the text
  // the save expects but no more than this many bytes: the longest text
  // its reader takes (a longer one grows the block).
  std::size_t keptTextLongest = 0;
  // For a save the host asks for: refused, with nothing handed out, where a
  // load with the engine's limits would refuse the document it writes.
  bool checkedForLoad = false;
};

// One top-level block of a loaded block set.
struct DeserializedElement {
  std::uint32_t id = 0;            // the new block
  std::uint32_t sourceId = 0;      // its id in the document
  std::uint32_t sourceParent = 0;  // its parent's id in the document, or the null entity
  bool operator==(const DeserializedElement&) const = default;
};

// The records of the engine that a scene document holds besides its blocks
// (spot colours, the document typefaces, template strings, settings), as they
// were at one moment (see document_state.h).
struct KeptDocumentRecords;

class ISerializer : public core::Service<ISerializer> {
 public:
  // Replaces `output` with the document of `scene` (the null entity: the
  // scene block found by its type key). Fails only when a block cannot be
  // written (an unregistered type).
  virtual Result<void> saveScene(core::ServiceRegistry& services, std::vector<std::uint8_t>& output, ecs::Entity scene,
                                 const CompressionOptions& options, bool partOfArchive) = 0;
  // The engine's records of the document of `scene` as they are now, for a
  // document of this moment written later by saveKeptScene. Fails, as
  // saveScene would, when a block of the scene cannot be written.
  virtual Result<std::shared_ptr<const KeptDocumentRecords>> keepDocumentRecords(core::ServiceRegistry& services,
                                                                                  ecs::Entity scene) = 0;
  // Replaces `output` with the document that saveScene would have written
  // of `scene` at the moment `state` (a kept state of the scene registry) and
  // `records` were kept, not part of an archive. Fails when the state is no
  // longer usable or a block cannot be written.
  virtual Result<void> saveKeptScene(core::ServiceRegistry& services, std::vector<std::uint8_t>& output,
                                     const ecs::KeptState& state, const KeptDocumentRecords& records, ecs::Entity scene,
                                     const CompressionOptions& options) = 0;
  // Brings the scene back to what loadScene of the document that
  // saveKeptScene writes of `state` and `records` would leave, without the
  // document's settings (applyDocumentState false), by reading again only
  // the blocks whose records differ from now. False, having changed nothing,
  // where that would leave something else: the caller loads the document.
  // `derived` names the component types that no document holds: those the
  // systems make anew from the others, and marks such as a step to take.
  virtual bool restoreKeptScene(core::ServiceRegistry& services, const ecs::KeptState& state,
                                const KeptDocumentRecords& records, ecs::Entity scene,
                                std::span<const ecs::TypeId> derived) = 0;
  // Whether the document saveKeptScene writes of `state` is the one a save
  // of `scene` writes now, once the blocks are held in the state's order,
  // told from the blocks that differ between them (sceneio::
  // holdKeptSceneOrder, which puts them in that order where that is all
  // that differs); `derived` as for restoreKeptScene.
  virtual bool holdKeptSceneOrder(core::ServiceRegistry& services, const ecs::KeptState& state, ecs::Entity scene,
                                  std::span<const ecs::TypeId> derived) = 0;
  // The same document as text, replacing `output`: for the string forms the
  // envelope is written once, straight into the text.
  virtual Result<void> saveSceneText(core::ServiceRegistry& services, std::string& output, ecs::Entity scene,
                                     const CompressionOptions& options, bool partOfArchive) = 0;
  // The same into a kept block where options.keptTextLongest asks for one
  // and the form is an uncompressed envelope, else into output.text.
  virtual Result<void> saveSceneText(core::ServiceRegistry& services, types::SavedText& output, ecs::Entity scene,
                                     const CompressionOptions& options, bool partOfArchive) = 0;
  // Replaces the scene registry's content with the document's scene. All or
  // nothing: a failed load leaves the scene, spot colours, template strings
  // and settings as they were.
  virtual Result<void> loadScene(core::ServiceRegistry& services, std::span<const std::uint8_t> bytes,
                                 const std::optional<types::URI>& source, bool applyDocumentState) = 0;
  // Whether loadScene of `bytes` (without the document's settings) takes
  // them: everything it checks, with the blocks read aside and dropped;
  // nothing changes. The refusal is the load's.
  virtual Result<void> checkSceneLoads(core::ServiceRegistry& services, std::span<const std::uint8_t> bytes) = 0;
  // Whether a load under the engine's settings surely takes the document
  // that saveKeptScene writes of `state`, told without writing it; false
  // where only a load of the document tells (sceneio::keptSceneLoads).
  virtual bool keptSceneLoads(core::ServiceRegistry& services, const ecs::KeptState& state, ecs::Entity scene) = 0;
  // `renewed`, kept of the scene once holdKeptSceneOrder found the document
  // of `old` to be the scene's, takes the place of `old`: what was told of
  // the one holds for the other.
  virtual void keptStateRenewed(const ecs::KeptState& old, const ecs::KeptState& renewed) = 0;
  // The same for a document the reader may take the bytes of: a "QOR1"
  // envelope is decoded and the text parsed where they stand, without a copy
  // of the document's size. `text` is left with unspecified content.
  virtual Result<void> loadSceneInPlace(core::ServiceRegistry& services, std::string& text,
                                        const std::optional<types::URI>& source, bool applyDocumentState) = 0;
  // The same for a text that is no "QOR1" envelope, in the caller's buffer
  // (with a NUL after it), which the parse changes where it stands.
  virtual Result<void> loadPlainSceneInPlace(core::ServiceRegistry& services, std::span<char> text,
                                             const std::optional<types::URI>& source, bool applyDocumentState) = 0;
  // The same for a "QOR1" envelope the host holds (serialize::
  // isQOR1Envelope): its text is decoded a chunk at a time, without a copy
  // of the envelope.
  virtual Result<void> loadSceneFromEnvelope(core::ServiceRegistry& services, const types::TextChunks& envelope,
                                             const std::optional<types::URI>& source, bool applyDocumentState) = 0;
  // Writes the block-set document of `blocks` (plain JSON) to `output`.
  virtual Result<void> saveElements(core::ServiceRegistry& services, std::ostream& output,
                                    const std::vector<ecs::Entity>& blocks) = 0;
  // Loads a block set as new, unattached blocks: one result per top-level
  // block. An empty list for text that is not JSON or not a block set; an
  // error for a malformed block set, after destroying what it made.
  virtual Result<std::vector<DeserializedElement>> loadElements(core::ServiceRegistry& services,
                                                                const std::string& text,
                                                                const std::optional<types::URI>& source) = 0;
  // {"element": {"entity": id, element record}}.
  virtual Result<void> saveElement(core::ServiceRegistry& services, ecs::Entity block, std::ostream& output) = 0;
  // Replaces every component of the existing `block` with the element read.
  virtual Result<void> loadElement(core::ServiceRegistry& services, ecs::Entity block, std::istream& input) = 0;
};

}  // namespace qor::serialize
