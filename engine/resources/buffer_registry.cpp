/*
 * Keeps byte buffers in two maps with the same ids, one for the shared bytes and one for a lock
 * per buffer. Reading, writing or cloning takes mapsMutex shared and then the buffer locks;
 * adding, removing and restoring take mapsMutex exclusively and no buffer lock. findBuffer hands
 * the bytes out as a shared pointer, and writeBuffer looks at that pointer's count to choose
 * between changing them in place and publishing a copy.
 */
#include "engine/resources/buffer_registry.h"

#include <mutex>

#include "engine/types/id_counter.h"

namespace qor::resource {

namespace {
// One counter for every registry of the process, so that a buffer URI never
// names two different buffers while the process lives; past its last id a
// buffer is refused.
types::IdCounter<std::uint32_t> bufferIdCounter;
}  // namespace

std::uint32_t BufferRegistry::createBuffer() {
  // Taken before either map is touched, so a throw when the ids run out leaves the registry as it
  // was.
  const std::uint32_t id = types::takeIdOrThrow(bufferIdCounter, "buffer");
  std::unique_lock maps(mapsMutex);
  buffers.try_emplace(id, std::make_shared<BufferBytes>());
  locks.try_emplace(id, std::make_unique<std::shared_mutex>());
  return id;
}

bool BufferRegistry::destroyBuffer(std::uint32_t id) {
  std::unique_lock maps(mapsMutex);
  auto lock = locks.find(id);
  if (lock == locks.end()) return false;
  buffers.erase(id);
  // Whoever uses a buffer lock holds mapsMutex shared meanwhile, so under the exclusive lock this
  // mutex is free and may be destroyed.
  locks.erase(lock);
  return true;
}

void BufferRegistry::readBuffer(std::uint32_t id, const std::function<void(const BufferBytes&)>& read) const {
  std::shared_lock maps(mapsMutex);
  auto lock = locks.find(id);
  if (lock == locks.end()) return;
  std::shared_lock reading(*lock->second);
  auto found = buffers.find(id);
  if (found != buffers.end() && read) read(*found->second);
}

void BufferRegistry::writeBuffer(std::uint32_t id, const std::function<void(BufferBytes&)>& write) {
  std::shared_lock maps(mapsMutex);
  auto lock = locks.find(id);
  if (lock == locks.end()) return;
  std::unique_lock writing(*lock->second);
  auto found = buffers.find(id);
  if (found == buffers.end() || !write) return;
  // Snapshots are handed out only under this buffer's lock, so with the lock
  // held exclusively a count of 1 means nobody else sees these bytes.
  if (found->second.use_count() > 1) {
    // With one snapshot handed out by findBuffer the count is 2: the holder keeps the old bytes
    // and the next findBuffer returns the copy. If `write` throws here, the buffer stays
    // unchanged.
    auto copy = std::make_shared<BufferBytes>(*found->second);
    write(*copy);
    found->second = std::move(copy);
  } else {
    write(*found->second);
  }
}

std::size_t BufferRegistry::bufferCount() const {
  std::shared_lock maps(mapsMutex);
  return buffers.size();
}

std::vector<std::uint32_t> BufferRegistry::bufferIds() const {
  std::shared_lock maps(mapsMutex);
  std::vector<std::uint32_t> ids;
  ids.reserve(buffers.size());
  for (const auto& [id, bytes] : buffers) ids.push_back(id);
  return ids;
}

std::vector<BufferSnapshot> BufferRegistry::cloneBuffers() const {
  std::shared_lock maps(mapsMutex);
  std::vector<std::shared_lock<std::shared_mutex>> held;
  held.reserve(locks.size());
  // Every lock is taken before the first copy, so the list shows all buffers at one moment.
  for (const auto& [id, lock] : locks) held.emplace_back(*lock);
  std::vector<BufferSnapshot> list;
  list.reserve(buffers.size());
  for (const auto& [id, bytes] : buffers) list.push_back({id, *bytes});
  while (!held.empty()) held.pop_back();  // release in the reverse order of taking
  return list;
}

void BufferRegistry::restoreBuffers(const std::vector<BufferSnapshot>& snapshots) {
  std::map<std::uint32_t, std::shared_ptr<BufferBytes>> restored;
  for (const auto& snapshot : snapshots) {
    restored.insert_or_assign(snapshot.id, std::make_shared<BufferBytes>(snapshot.bytes));
  }
  // The map is sorted, so its last key is the largest id: after restoring 3 and 7, new buffers get
  // ids above 7.
  if (!restored.empty()) bufferIdCounter.takeUpTo(restored.rbegin()->first);
  std::unique_lock maps(mapsMutex);
  buffers = std::move(restored);
  std::map<std::uint32_t, std::unique_ptr<std::shared_mutex>> rebuilt;
  for (const auto& [id, bytes] : buffers) {
    auto kept = locks.find(id);
    rebuilt.emplace(id, kept != locks.end() ? std::move(kept->second) : std::make_unique<std::shared_mutex>());
  }
  locks = std::move(rebuilt);
}

std::shared_ptr<const BufferBytes> BufferRegistry::findBuffer(std::uint32_t id) const {
  std::shared_lock maps(mapsMutex);
  auto lock = locks.find(id);
  if (lock == locks.end()) return nullptr;
  std::shared_lock reading(*lock->second);
  auto found = buffers.find(id);
  if (found == buffers.end()) return nullptr;
  return found->second;
}

}  // namespace qor::resource
