// Text calls of the facade that only restyle a text block's runs (its
// colour, size, case, kerning, decoration or font a range at a time): each
// call brings the scene up to date first (editor::startTextCall), and each
// pass used to resolve and lay the whole text out again for the last call's
// new style, so that styling a text one character at a time cost its length
// times its runs (2,000 characters coloured 13.7 s, 8,000 sized 175 s). A
// block that was laid out and settled before such calls keeps
// its text work (the resolution of its runs and fonts, its layout) while
// text calls follow one another, and does it once in the next pass that is
// no text call's: the calls read only the stored text, and every reader of
// the laid-out text runs a pass of its own first.
#pragma once

#include <vector>

#include "engine/ecs/entity.h"
#include "engine/ecs/registry.h"
#include "engine/model/designblocks/text_block_kinds.h"

namespace qor::designblocks {

class TextUpdateMarks;

// In the scene registry's context while a text call's pass runs: whether
// one runs, and the blocks whose work waited in it.
struct TextCallPass {
  bool active = false;
  std::vector<ecs::Entity> waited;
};

// Marks the scene registry's context for the time of one such pass; once
// it is over, the blocks whose work waited are noted for the next pass
// (`marks`, when there are any).
class TextCallPassScope {
 public:
  TextCallPassScope(ecs::Registry& scene, TextUpdateMarks* marks);
  ~TextCallPassScope();
  TextCallPassScope(const TextCallPassScope&) = delete;
  TextCallPassScope& operator=(const TextCallPassScope&) = delete;

 private:
  ecs::Registry& scene_;
  TextUpdateMarks* marks_;
  bool was_;
};

// On a text block whose text changed since its layout in the style of its
// runs alone, by text calls: its text work waits for a pass that is no text call's. Stored
// again after each pass that leaves the work waiting, a change that wakes
// the blocks' systems for the next pass (the schedule's designblocks group
// depends on it) and that a read after it sees.
struct RestyledByTextCallTag {};

// A text call changes the block's text from `before`: a change of its
// runs alone (`runsOnly`: its characters stay) leaves the block's tag, or tags a
// block that was laid out with `before` and whose update nothing else
// waits for; any other change takes the tag off.
void noteTextCallChange(ecs::Registry& scene, const TextUpdateMarks* marks, ecs::Entity block, const Text& before,
                        bool runsOnly);

// Whether the block's text work waits in this pass: a text call's, for a
// tagged block whose characters are those it was laid out with (the block
// is then noted for the next pass when this one is over).
bool textWorkWaits(ecs::Registry& scene, ecs::Entity block);

}  // namespace qor::designblocks
