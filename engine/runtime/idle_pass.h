// Leaving out a pass that has nothing to do: the pass of an update, or one
// that brings the scene up to date between updates for a read.
//
// A pass reads the two entity registries, the services and the clock. When
// the last pass changed nothing in the registries (no entity made or
// released, no component stored, replaced, patched or erased) and woke no
// system, and nothing changed them or woke a system since, the next pass
// would find what the last one found and do what it did: nothing. It may
// then be left out, unless some work waits outside the registries: on the
// clock (playback, the grace period of the playback mode, camera moves,
// asset look-up deadlines, the usage tracker's sending), on data that
// arrives from elsewhere (resource loads, pending blocks, video frames and
// audio samples, thumbnails, the hooks of services) or on commands queued
// without an entity. Each such source answers in outsideWorkPending.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/entities/change_counts.h"

namespace qor::runtime {

using entities::ChangeCounts;

// Which passes a gate watches. The passes of an update run the services'
// hooks and follow the decoders of video fills and audio blocks every time:
// a decoder moves on a thread of its own (a frame settles, a streamed
// source wants more bytes, an error arrives) without a change in the
// registries. A pass that brings the scene up to date for a read does
// neither, so what the hooks and the decoders have to do waits for the next
// update there: an idle video or sound keeps no read running a pass, while
// playback, frame and sample requests and pending blocks still do.
enum class GatedPasses { update, read };

// Whether a source outside the registries has work for the next pass.
bool outsideWorkPending(core::ServiceRegistry& services, GatedPasses passes);

// Remembers whether the last pass changed nothing and what the counts were
// when it ended.
class IdlePassGate {
 public:
  explicit IdlePassGate(GatedPasses passes = GatedPasses::update) : passes_(passes) {}
  // Whether the next pass may be left out: the last one ran to its end
  // without a change, the counts are still the ones it left, and no outside
  // source has work. False before the first pass.
  bool maySkip(core::ServiceRegistry& services, const ChangeCounts& now) const;
  // Whether the registries hold what they held when the counts were `then`:
  // they are still `then`, or the last pass started at `then`, changed
  // nothing but what it marks its work with, put that back and left the
  // counts as they are now.
  bool heldSince(const ChangeCounts& then, const ChangeCounts& now) const {
    return now == then || (quiet_ && entering_ == then && now == atEnd_);
  }
  // Around every pass the gate watches.
  void passStarting(const ChangeCounts& now) { passStarting(now, now); }
  // A pass whose counts were `entering` before it marked its work and
  // `now` once it had.
  void passStarting(const ChangeCounts& entering, const ChangeCounts& now) {
    entering_ = entering;
    atStart_ = now;
  }
  void passEnded(const ChangeCounts& now) { passEnded(now, now); }
  // A pass whose counts were `inside` at the end of its work and `after`
  // once it had put back what it marks its work with.
  void passEnded(const ChangeCounts& inside, const ChangeCounts& after) {
    quiet_ = inside == atStart_;
    atEnd_ = after;
  }
  // A pass that threw: the next one runs.
  void passFailed() { quiet_ = false; }

 private:
  GatedPasses passes_;
  bool quiet_ = false;
  ChangeCounts entering_;
  ChangeCounts atStart_;
  ChangeCounts atEnd_;
};

}  // namespace qor::runtime
