// In-memory byte buffers addressed as resources by "buffer://<id>".
//
// Each buffer is an immutable snapshot shared by everyone who holds it: a
// resource loaded from a buffer keeps the snapshot it was given, and a later
// write, removal or restore publishes a new snapshot instead of changing or
// freeing the bytes under the holder. Every buffer has its own reader/writer
// lock so that another thread (audio output) may read while the engine
// thread writes other buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <vector>

#include "engine/core/service.h"
#include "engine/utils/byte_buffer.h"

namespace qor::resource {

// Large ones in the kept blocks of large buffers: a photo server's upload of
// each request reuses the memory of the last one's.
using BufferBytes = utils::ByteBuffer;

struct BufferSnapshot {
  std::uint32_t id = 0;
  BufferBytes bytes;
};

class BufferRegistry : public core::Service<BufferRegistry> {
 public:
  // Takes the next id of the process (the first is 1; ids are never reused)
  // and adds an empty buffer under it; once the ids are used up it throws
  // types::IdsUsedUpError ("UTILS.IDS_USED_UP") and adds nothing.
  std::uint32_t createBuffer();
  // Whether a buffer was removed. Holders of its snapshot keep their bytes.
  bool destroyBuffer(std::uint32_t id);
  // Calls `read` with the buffer's bytes under its lock held shared; nothing
  // for an unknown id. `read` must not call back into the registry.
  void readBuffer(std::uint32_t id, const std::function<void(const BufferBytes&)>& read) const;
  // Calls `write` with the buffer's bytes, which it may resize and
  // overwrite, under its lock held exclusively; nothing for an unknown id.
  // A snapshot still held elsewhere is copied first and stays as it was.
  // `write` must not call back into the registry.
  void writeBuffer(std::uint32_t id, const std::function<void(BufferBytes&)>& write);
  // The ids of every buffer, ascending.
  std::vector<std::uint32_t> bufferIds() const;
  // How many buffers there are.
  std::size_t bufferCount() const;
  // Copies of every buffer, by ascending id.
  std::vector<BufferSnapshot> cloneBuffers() const;
  // Replaces all buffers by the given ones; for a repeated id the later
  // snapshot wins. The process's id counter is raised to the largest id
  // restored, so createBuffer never hands out an id that names a buffer.
  void restoreBuffers(const std::vector<BufferSnapshot>& snapshots);
  // The buffer's current snapshot, shared with the caller; null for an
  // unknown id.
  std::shared_ptr<const BufferBytes> findBuffer(std::uint32_t id) const;

 private:
  // Guards the shape of both maps: held shared for lookups and while a
  // buffer is used, exclusively to add or remove buffers. Whoever holds it
  // exclusively is alone, so no buffer lock is held or awaited then.
  mutable std::shared_mutex mapsMutex;
  std::map<std::uint32_t, std::shared_ptr<BufferBytes>> buffers;
  std::map<std::uint32_t, std::unique_ptr<std::shared_mutex>> locks;
};

}  // namespace qor::resource
