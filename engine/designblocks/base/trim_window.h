// How much of a medium a block's trim plays.
#pragma once

namespace qor::designblocks {

struct Trim;

// The length the trim plays, as a fraction of the medium's duration: its
// length, except that a trim of no length (what audio blocks carry in
// documents saved by earlier versions of the engine, whose new blocks
// started so) plays the medium from its offset to its end. Every path that
// plays or copies a medium reads its trim through this.
double playedTrimLength(const Trim& trim);

}  // namespace qor::designblocks
