// The proof that the scene was brought up to date: a pass over the whole
// scene ran (or the engine, in playback or with implicit updates switched
// off, keeps it as it is), so what the systems derive from the blocks
// (frames, transforms, laid-out texts, computed crops) is current.
//
// Only the scene passes make one (entities::ScenePasses), and an operation
// asks for it once, where it starts. Code below the operations never runs
// the scene itself: a function that reads derived state takes the witness
// as an argument, so its callers see what it needs. A write after the pass
// makes derived state stale again: code that writes and then reads a
// laid-out result asks for a second witness, visibly. The witness cannot be
// copied: it is handed down, not kept.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/result/result.h"

namespace qor::entities {

class UpToDate;
Result<UpToDate> bringSceneUpToDate(core::ServiceRegistry& services, bool force);

class UpToDate {
 public:
  UpToDate(UpToDate&&) noexcept = default;
  UpToDate& operator=(UpToDate&&) noexcept = default;
  UpToDate(const UpToDate&) = delete;
  UpToDate& operator=(const UpToDate&) = delete;
  ~UpToDate() = default;

 private:
  friend class ScenePasses;
  friend Result<UpToDate> bringSceneUpToDate(core::ServiceRegistry& services, bool force);
  UpToDate() = default;
};

}  // namespace qor::entities
