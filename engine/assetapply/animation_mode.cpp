/*
 * Maps an asset's mode word to a slot, a slot to the entity it holds, and a type word to its type
 * key; the functions keep no state.
 */
#include "engine/assetapply/animation_mode.h"

namespace qor::assetapply {

Result<AnimationMode> animationModeFromString(const std::string& text) {
  if (text == "in") return AnimationMode::In;
  if (text == "out") return AnimationMode::Out;
  if (text == "loop") return AnimationMode::Loop;
  return makeError(ErrorId::BLOCK_ANIMATION_UNKNOWN_MODE, {{"mode", text}});
}

ecs::Entity animationInSlot(const animation::BlockAnimations& animations, AnimationMode mode) {
  switch (mode) {
    case AnimationMode::In:
      return animations.in;
    case AnimationMode::Out:
      return animations.out;
    // Loop, the one mode without a case of its own.
    default:
      return animations.loop;
  }
}

std::string animationTypeKey(const std::string& typeWord) { return "//velmar.qor/animation/" + typeWord; }

}  // namespace qor::assetapply
