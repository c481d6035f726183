/*
 * Puts off the relayout of restyled text while text calls follow one another. noteTextCallChange
 * tags a settled block, textWorkWaits tells whether its work waits in the current pass and
 * collects it in the registry's context, and the outermost TextCallPassScope tags the collected
 * blocks anew when it ends.
 */
#include "engine/designblocks/blocks/text/text_restyling.h"

#include "engine/designblocks/blocks/text/text_block.h"
#include "engine/designblocks/blocks/text/text_update_marks.h"

namespace qor::designblocks {

TextCallPassScope::TextCallPassScope(ecs::Registry& scene, TextUpdateMarks* marks) : scene_(scene), marks_(marks) {
  TextCallPass& pass = scene_.ctx().emplace<TextCallPass>();
  was_ = pass.active;
  pass.active = true;
}

TextCallPassScope::~TextCallPassScope() {
  TextCallPass& pass = scene_.ctx().emplace<TextCallPass>();
  pass.active = was_;
  // An inner scope leaves the list to the outermost one, whose `was_` is false.
  if (was_) return;
  std::vector<ecs::Entity> waited;
  waited.swap(pass.waited);
  for (const ecs::Entity block : waited) {
    if (!scene_.valid(block)) continue;
    // Stored anew after the pass: the blocks' systems run in the next one.
    scene_.remove<RestyledByTextCallTag>(block);
    scene_.emplace<RestyledByTextCallTag>(block);
    if (marks_ != nullptr) marks_->noteBlock(block);
  }
}

void noteTextCallChange(ecs::Registry& scene, const TextUpdateMarks* marks, ecs::Entity block, const Text& before,
                        bool runsOnly) {
  const bool waits = scene.allOf<RestyledByTextCallTag>(block);
  if (!runsOnly) {
    if (waits) scene.remove<RestyledByTextCallTag>(block);
    return;
  }
  if (waits || marks == nullptr) return;
  const auto* laidOut = scene.tryGet<LaidOutText>(block);
  // Equality with `before` shows that the layout matches the text as it stood ahead of this call;
  // otherwise other work is outstanding and must not be put off.
  const bool settled = laidOut != nullptr && !laidOut->fontsPending && laidOut->props == before &&
                       !marks->updateDue(block);
  if (settled) scene.emplace<RestyledByTextCallTag>(block);
}

bool textWorkWaits(ecs::Registry& scene, ecs::Entity block) {
  const auto* pass = scene.ctx().find<TextCallPass>();
  if (pass == nullptr || !pass->active || !scene.allOf<RestyledByTextCallTag>(block)) return false;
  // Characters typed or put in meanwhile are laid out at once.
  const auto* laidOut = scene.tryGet<LaidOutText>(block);
  const auto* text = scene.tryGet<Text>(block);
  if (laidOut == nullptr || text == nullptr || laidOut->props.text != text->text) return false;
  // The answer has a side effect: only blocks entered here are tagged anew by the scope's
  // destructor.
  scene.ctx().emplace<TextCallPass>().waited.push_back(block);
  return true;
}

}  // namespace qor::designblocks
