/*
 * Checks when a registered clean-up runs, is withdrawn or is dropped with its service. The tests
 * keep or reset the returned handles around runCleanups and the service's destruction, then
 * compare a log of what ran.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine_cleanup_service.h"
#include "engine/core/service_registry.h"

namespace qor::core {
namespace {

TEST(EngineCleanupService, RunsPendingCleanupsNewestFirstOnce) {
  EngineCleanupService service;
  EXPECT_EQ(service.name, "qor::core::EngineCleanupService");
  std::vector<std::string> log;
  auto a = service.addCleanup([&] { log.push_back("A"); });
  auto b = service.addCleanup([&] { log.push_back("B"); });
  auto c = service.addCleanup([&] { log.push_back("C"); });
  // An empty function is accepted: the run marks its handle done and calls nothing.
  auto empty = service.addCleanup({});
  b.reset();  // withdrawn: neither run nor kept
  service.runCleanups();
  EXPECT_EQ(log, (std::vector<std::string>{"C", "A"}));
  EXPECT_TRUE(a->done);
  EXPECT_TRUE(empty->done);
  // The handle is marked done, so its destructor returns before it reaches the service.
  a.reset();  // after the run: no effect
  service.runCleanups();
  EXPECT_EQ(log, (std::vector<std::string>{"C", "A"}));
}

TEST(EngineCleanupService, IdsCarryTheTopBitAndNeverRepeatAcrossServicesAndThreads) {
  constexpr int kPerThread = 200;
  std::vector<std::vector<std::int64_t>> ids(4);
  std::vector<std::thread> threads;
  // Each thread fills its own vector and the outer one keeps its size, so the references stay
  // valid and no lock is needed.
  for (auto& out : ids) {
    threads.emplace_back([&out] {
      EngineCleanupService service;
      std::vector<std::shared_ptr<CleanupState>> handles;
      for (int i = 0; i < kPerThread; ++i) {
        handles.push_back(service.addCleanup([] {}));
        out.push_back(handles.back()->id);
      }
      service.runCleanups();
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<std::int64_t> unique;
  for (const auto& out : ids) {
    for (std::int64_t id : out) {
      EXPECT_LT(id, 0) << "top bit set";
      unique.insert(id);
    }
  }
  // Four threads with 200 ids each give 800 distinct values only if all services draw from one
  // counter.
  EXPECT_EQ(unique.size(), 4u * kPerThread);
}

TEST(EngineCleanupService, CleanupMayDropAnotherPendingHandle) {
  EngineCleanupService service;
  std::vector<std::string> log;
  std::shared_ptr<CleanupState> older;
  older = service.addCleanup([&] { log.push_back("older"); });
  auto newer = service.addCleanup([&] {
    log.push_back("newer");
    // The newer clean-up runs first and drops the last owner of the older state. The walk then
    // fails to lock that entry's weak pointer and skips it.
    older.reset();
  });
  service.runCleanups();
  EXPECT_EQ(log, (std::vector<std::string>{"newer"}));
}

TEST(EngineCleanupService, PendingHandleMayOutliveTheService) {
  std::vector<std::string> log;
  std::shared_ptr<CleanupState> handle;
  {
    ServiceRegistry services;
    auto& service = services.add(std::make_unique<EngineCleanupService>());
    handle = service.addCleanup([&] { log.push_back("ran"); });
  }
  EXPECT_FALSE(handle->done);
  // Destroying the registry destroyed the service, which cleared this pointer in the surviving
  // state without running the clean-up. The null is what stops the handle's destructor from
  // calling withdraw.
  EXPECT_EQ(handle->service, nullptr);
  handle.reset();  // must not touch the destroyed service
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace qor::core
