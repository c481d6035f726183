#include "engine/serialize/streamed_elements.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/serialize/design_block_element.h"
#include "engine/serialize/document_version.h"
#include "engine/serialize/scene_header.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_member_seek.h"

namespace qor::editor::sceneio {

using namespace types::jsonfields;

namespace {

// An element's tree fits here; a larger one takes more chunks for its own
// reading.
constexpr std::size_t kElementBufferBytes = std::size_t{256} << 10;
// The stack an element's parse starts with (kept as it grows): a block of a
// scene document takes a few kilobytes.
constexpr std::size_t kElementStackBytes = std::size_t{16} << 10;

}  // namespace

StreamedElements::StreamedElements(core::ServiceRegistry& services, std::size_t maxBlocks)
    : services_(services), maxBlocks_(maxBlocks) {}

StreamedElements::~StreamedElements() = default;

std::string_view StreamedElements::member() const { return "designElements"; }

bool StreamedElements::begin(std::span<const types::JsonNote> before) {
  // The version the header check reads: the member's first occurrence.
  const auto version = std::find_if(before.begin(), before.end(), [](const auto& n) { return n.name == "version"; });
  if (version == before.end() || !version->text) return false;
  const auto parsed = serialize::parseVersion(*version->text);
  if (!parsed) return false;
  oldForm_ = SceneHeader{*parsed}.oldForm();
  // Left unset: the pool writes each chunk before it hands it out, and an
  // element's tree seldom takes all of it (zeroing it cost every load of a
  // document a pass over the whole buffer).
  buffer_ = std::make_unique_for_overwrite<char[]>(kElementBufferBytes);
  pool_.emplace(buffer_.get(), kElementBufferBytes);
  element_.emplace(&*pool_, kElementStackBytes, &stack_);
  empty_.SetObject();
  archive_.emplace(empty_, &services_);
  streamed_ = true;
  return true;
}

types::JsonElementDocument& StreamedElements::elementDocument() {
  // The last element's tree goes: its memory holds the next one.
  element_->SetNull();
  pool_->Clear();
  return *element_;
}

void StreamedElements::element(types::JsonElementDocument& element) {
  if (count_++ >= maxBlocks_ || structureFault_) return;
  std::uint32_t id = 0;
  try {
    id = checkedId(element);
  } catch (...) {
    structureFault_ = std::current_exception();
    return;
  }
  if (readFault_) return;
  try {
    read(element, id);
  } catch (...) {
    readFault_ = std::current_exception();
  }
}

std::uint32_t StreamedElements::checkedId(const JsonValue& element) {
  if (!element.IsObject()) failWrongType("designElements");
  std::uint32_t id = 0;
  if (oldForm_) {
    id = idOf(required(element, "key"), "key");
    if (!required(element, "value").IsObject()) failWrongType("value");
  } else {
    id = idOf(required(element, "entity"), "entity");
  }
  if (!isUsableId(id)) throw cereal::Exception(fmt::format("element id {} cannot name a block", id));
  if (!ids_.insert(id)) throw cereal::Exception(fmt::format("element id {} occurs twice", id));
  entries_.push_back({id, entries_.size()});
  return id;
}

void StreamedElements::read(const JsonValue& element, std::uint32_t id) {
  auto& registry = services_.get<entities::SceneEntitiesService>().registry;
  const Entity block = registry.create(Entity{id});
  blocks_.byId.emplace(id, block);
  blocks_.order.push_back(block);
  serialize::JSONInputArchive& archive = *archive_;
  cereal::JSONInputArchive& base = archive;
  archive.readInside(element);
  if (oldForm_) {
    archive.entity = id;
    readNode(base, "value", [&] { serialize::loadDesignBlock(archive, block); });
  } else {
    // The id was read from the element above.
    passMember(base, "entity");
    serialize::loadDesignBlock(archive, block);
  }
}

std::vector<ElementEntry> StreamedElements::entries(serialize::DocumentIds& ids) {
  if (structureFault_) std::rethrow_exception(structureFault_);
  // The structure check starts its set of ids with these: they move over
  // whole.
  ids.swap(ids_);
  return std::move(entries_);
}

LoadedBlocks StreamedElements::blocks() {
  if (readFault_) std::rethrow_exception(readFault_);
  return std::move(blocks_);
}

}  // namespace qor::editor::sceneio
