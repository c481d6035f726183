/*
 * Keeps string values by key in one in-memory map shared by the whole process, so nothing saved
 * outlasts it; each access holds the same mutex.
 */
#include "engine/storage/storage_service.h"

#include <unordered_map>

namespace qor::storage {
namespace {

using Store = std::unordered_map<std::string, std::string>;

Store& store() {
  static Store instance;
  return instance;
}

}  // namespace

// Being recursive, it lets a thread that already holds it call the methods below without deadlock.
std::recursive_mutex& storageMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

Result<std::string> StorageService::load(const std::string& key) const {
  std::lock_guard lock(storageMutex());
  const Store& values = store();
  auto found = values.find(key);
  if (found == values.end()) return makeError(ErrorId::UTILS_STORAGE_KEY_NOT_FOUND);
  // The value is copied out before the lock is released.
  return found->second;
}

void StorageService::save(const std::string& key, const std::string& value) {
  std::lock_guard lock(storageMutex());
  store().insert_or_assign(key, value);
}

void StorageService::remove(const std::string& key) {
  std::lock_guard lock(storageMutex());
  store().erase(key);
}

}  // namespace qor::storage
