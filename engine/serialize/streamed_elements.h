// The elements of a scene document read as its parse meets them: each
// element is parsed into a small document of its own, checked as the
// structure check checks every element (an object with an id that can name
// a block, no id twice) and read into a block of the registry (an aside
// reading's), so that the document's elements are never held whole. The
// first fault of each kind waits until the reader gets to it, so that a
// document is refused for the fault the reading of its whole parse meets
// first: the structure's before any block's.
//
// Elements are read this way only where the document's version comes before
// them (they are read by it); elsewhere the parse builds them into the
// document as before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/serialize/block_references.h"
#include "engine/serialize/document_ids.h"
#include "engine/serialize/document_json.h"
#include "engine/serialize/json_archives.h"
#include "engine/types/json_in_place_parse.h"

namespace qor::editor::sceneio {

class StreamedElements final : public types::JsonElementStream {
 public:
  // Reads into the scene registry of `services`; elements beyond the first
  // `maxBlocks` are only counted (the document is refused for them).
  StreamedElements(core::ServiceRegistry& services, std::size_t maxBlocks);
  ~StreamedElements() override;
  StreamedElements(const StreamedElements&) = delete;
  StreamedElements& operator=(const StreamedElements&) = delete;

  std::string_view member() const override;
  bool begin(std::span<const types::JsonNote> before) override;
  types::JsonElementDocument& elementDocument() override;
  void element(types::JsonElementDocument& element) override;

  // Whether the document's elements came through here.
  bool streamed() const { return streamed_; }
  // How many elements "designElements" holds.
  std::size_t count() const { return count_; }
  // The elements' entries as scanElements gives them, their ids moved into
  // `ids` (an empty set); throws what it throws for the first element it
  // would refuse.
  std::vector<ElementEntry> entries(serialize::DocumentIds& ids);
  // The blocks read, as readElementsUnderTheirIds gives them; throws what
  // the reading of the first element it could not read threw.
  LoadedBlocks blocks();

 private:
  // scanElements' checks of one element: its id.
  std::uint32_t checkedId(const JsonValue& element);
  void read(const JsonValue& element, std::uint32_t id);

  core::ServiceRegistry& services_;
  const std::size_t maxBlocks_;
  bool streamed_ = false;
  bool oldForm_ = false;
  std::size_t count_ = 0;
  std::vector<ElementEntry> entries_;
  serialize::DocumentIds ids_;
  LoadedBlocks blocks_;
  std::exception_ptr structureFault_;
  std::exception_ptr readFault_;
  // The element document's memory, used again for every element.
  std::unique_ptr<char[]> buffer_;
  std::optional<rapidjson::MemoryPoolAllocator<>> pool_;
  types::JsonKeptStack stack_;
  std::optional<types::JsonElementDocument> element_;
  // The archive the elements are read through (over an empty object of its
  // own).
  Json empty_;
  std::optional<serialize::JSONInputArchive> archive_;
};

}  // namespace qor::editor::sceneio
