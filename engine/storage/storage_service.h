// A small process-wide key-value store of strings, kept in memory and shared
// by every engine of the process.
#pragma once

#include <mutex>
#include <string>

#include "engine/core/service.h"
#include "engine/result/result.h"

namespace qor::storage {

// The one lock of the process-wide store. Every operation takes it; callers
// hold it around a sequence of operations that must see a consistent store
// (read, change, write back). It is recursive so that such a caller can still
// call the operations.
std::recursive_mutex& storageMutex();

class StorageService : public core::Service<StorageService> {
 public:
  // A copy of the value under the key; "UTILS.STORAGE_KEY_NOT_FOUND" when absent.
  Result<std::string> load(const std::string& key) const;
  // Stores the value, replacing any value under the key.
  void save(const std::string& key, const std::string& value);
  // Removes the key; a missing key is no error.
  void remove(const std::string& key);
};

}  // namespace qor::storage
