/*
 * Exercises the store through short-lived StorageService objects: what a load gives for absent,
 * replaced, removed and empty keys, that values outlive the instance that saved them, and that
 * several threads can work at once. The store lives as long as the process, so values saved by one
 * test are still there for the next; apart from the empty key, the keys share a prefix that keeps
 * them apart from others.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/storage/storage_service.h"

namespace qor::storage {
namespace {

// Turns a success into a plain marker, so that a comparison with an error id fails readably
// instead of asking a successful result for its error.
std::string errorId(const Result<std::string>& result) {
  return result.hasValue() ? "<value>" : std::string(result.error().id());
}

TEST(StorageService, MissingKeyFailsWithoutParameters) {
  StorageService storage;
  auto result = storage.load("storage-test/never-saved");
  ASSERT_EQ(errorId(result), "UTILS.STORAGE_KEY_NOT_FOUND");
  EXPECT_EQ(result.error().getMessage(), "Key not found.\n");
  EXPECT_TRUE(result.error().entries()[0].info.params.empty());
  // The failed load must not have created the key.
  EXPECT_EQ(errorId(storage.load("storage-test/never-saved")), "UTILS.STORAGE_KEY_NOT_FOUND");
}

TEST(StorageService, SaveReplacesAndRemoveDeletes) {
  StorageService storage;
  const std::string key = "storage-test/replace";
  storage.save(key, "first");
  storage.save(key, "second");
  auto loaded = storage.load(key);
  ASSERT_TRUE(loaded.hasValue());
  EXPECT_EQ(*loaded, "second");

  storage.remove(key);
  EXPECT_EQ(errorId(storage.load(key)), "UTILS.STORAGE_KEY_NOT_FOUND");
  storage.remove(key);  // absent: nothing happens
  storage.remove("storage-test/never-saved-either");
  EXPECT_EQ(errorId(storage.load(key)), "UTILS.STORAGE_KEY_NOT_FOUND");
}

TEST(StorageService, EmptyKeyAndEmptyValueAreValid) {
  StorageService storage;
  storage.save("", "empty key");
  storage.save("storage-test/empty-value", "");
  auto emptyKey = storage.load("");
  auto emptyValue = storage.load("storage-test/empty-value");
  ASSERT_TRUE(emptyKey.hasValue());
  ASSERT_TRUE(emptyValue.hasValue());
  EXPECT_EQ(*emptyKey, "empty key");
  EXPECT_EQ(*emptyValue, "");
  // Taken out again because the store is shared: a later test in the same process would still find
  // the empty key.
  storage.remove("");
}

TEST(StorageService, EveryInstanceSharesTheProcessStore) {
  auto first = std::make_unique<StorageService>();
  StorageService second;
  // The explicit length 3 keeps the NUL and the w after it; from the literal alone the string
  // would end at v.
  first->save("storage-test/shared", std::string("v\0w", 3));
  // The saving instance is gone before the load, so the value cannot have been kept in it.
  first.reset();
  auto loaded = second.load("storage-test/shared");
  ASSERT_TRUE(loaded.hasValue());
  EXPECT_EQ(*loaded, std::string("v\0w", 3));
}

// Engines on worker threads use the store at the same time.
TEST(StorageService, ConcurrentUseFromSeveralThreads) {
  constexpr int kThreads = 8;
  constexpr int kKeys = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      StorageService storage;
      for (int i = 0; i < kKeys; ++i) {
        std::string key = "storage-test/thread-" + std::to_string(t) + "-" + std::to_string(i);
        storage.save(key, key);
        // The threads overwrite this key in no fixed order, so its final value is not checked.
        storage.save("storage-test/contended", key);
        // Even numbers go and odd ones stay, which leaves 250 of the 500 keys of each thread for
        // the checks after the join.
        if (i % 2 == 0) storage.remove(key);
      }
    });
  }
  // A caller holding the lock sees a stable store and can still use it.
  {
    // The workers may still be running here. save and load lock the same mutex again on this
    // thread, which works only because it is recursive.
    std::lock_guard lock(storageMutex());
    StorageService storage;
    storage.save("storage-test/counter", "1");
    auto value = storage.load("storage-test/counter");
    ASSERT_TRUE(value.hasValue());
    storage.save("storage-test/counter", *value + "1");
  }
  // Joined after the block above has released the lock: a join while holding it would wait for
  // workers that wait for the lock.
  for (auto& thread : threads) thread.join();

  StorageService storage;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kKeys; ++i) {
      std::string key = "storage-test/thread-" + std::to_string(t) + "-" + std::to_string(i);
      auto loaded = storage.load(key);
      if (i % 2 == 0) {
        EXPECT_FALSE(loaded.hasValue()) << key;
      } else {
        ASSERT_TRUE(loaded.hasValue()) << key;
        EXPECT_EQ(*loaded, key);
      }
    }
  }
  auto counter = storage.load("storage-test/counter");
  ASSERT_TRUE(counter.hasValue());
  EXPECT_EQ(*counter, "11");
}

}  // namespace
}  // namespace qor::storage
