// Appending snapshots to a history buffer: the redo tail goes, the list is
// capped and the index follows the newest snapshot.
#include <gtest/gtest.h>

#include <string>

#include "engine/history/history_snapshot_system.h"

namespace qor::editor {
namespace {

// The edit name is the label that shows which snapshots survived an append.
HistorySnapshot named(const std::string& name) {
  HistorySnapshot snapshot;
  snapshot.editName = name;
  return snapshot;
}

// The index is -1 while nothing is recorded, so the first append lands on 0.
TEST(HistoryBufferAppend, AFreshBufferStartsBeforeItsFirstSnapshot) {
  HistoryBuffer buffer;
  EXPECT_EQ(buffer.currentIndex, -1);
  appendSnapshot(buffer, named("a"));
  EXPECT_EQ(buffer.currentIndex, 0);
  ASSERT_EQ(buffer.snapshots.size(), 1u);
}

// Index 1 stands on "b", so the append cuts "c" and puts "d" at index 2. The size is 3 before and
// after, so the names are what prove the cut.
TEST(HistoryBufferAppend, ANewSnapshotAfterAnUndoDropsTheRedoTail) {
  HistoryBuffer buffer;
  for (const char* name : {"a", "b", "c"}) appendSnapshot(buffer, named(name));
  buffer.currentIndex = 1;
  appendSnapshot(buffer, named("d"));
  ASSERT_EQ(buffer.snapshots.size(), 3u);
  EXPECT_EQ(buffer.currentIndex, 2);
  EXPECT_EQ(buffer.snapshots[1].editName, "b");
  EXPECT_EQ(buffer.snapshots[2].editName, "d");
}

// The loop leaves "0" to "999" at indices 0 to 999. One more append drops "0", so "1" becomes the
// front.
TEST(HistoryBufferAppend, TheCapDropsTheOldestAndKeepsTheIndexAtTheLast) {
  HistoryBuffer buffer;
  for (std::size_t i = 0; i < kMaxHistorySnapshots; ++i) appendSnapshot(buffer, named(std::to_string(i)));
  ASSERT_EQ(buffer.currentIndex, 999);
  appendSnapshot(buffer, named("new"));
  EXPECT_EQ(buffer.snapshots.size(), kMaxHistorySnapshots);
  EXPECT_EQ(buffer.currentIndex, 999);
  EXPECT_EQ(buffer.snapshots.front().editName, "1");
  EXPECT_EQ(buffer.snapshots.back().editName, "new");
}

}  // namespace
}  // namespace qor::editor
