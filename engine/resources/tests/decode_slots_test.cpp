#include "engine/resources/decode_slots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace qor::compute {
namespace {

// However many jobs start, no more than the slots work at once, and every
// job gets its turn.
TEST(DecodeSlotsTest, NoMoreJobsWorkAtOnceThanThereAreSlots) {
  for (const int count : {1, 2, 3}) {
    DecodeSlots slots(count);
    std::atomic<int> working{0};
    std::atomic<int> most{0};
    std::atomic<int> done{0};
    std::vector<std::thread> jobs;
    for (int j = 0; j < 8; ++j) {
      jobs.emplace_back([&] {
        const DecodeSlots::Held held(slots);
        const int now = ++working;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        --working;
        ++done;
      });
    }
    for (auto& job : jobs) job.join();
    EXPECT_EQ(done.load(), 8) << count;
    EXPECT_LE(most.load(), count) << count;
    EXPECT_GE(most.load(), 1) << count;
  }
}

// A count below one (a system that names no core) still gives one slot,
// taken and given back in turn; zero slots would leave every job waiting.
TEST(DecodeSlotsTest, ACountBelowOneStillGivesOneSlot) {
  DecodeSlots slots(0);
  { const DecodeSlots::Held held(slots); }
  const DecodeSlots::Held again(slots);
}

}  // namespace
}  // namespace qor::compute
