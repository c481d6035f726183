// The facade's animation slots of a block.
//
// One of the bases of the facade class QOR (api/qor.h); its definitions live
// in the facade's qor_*.cpp sources.
#pragma once

#include <string>

#include "api/qor_facade_base.h"
#include "api/qor_facade_fwd.h"
#include "api/qor_ids.h"
#include "engine/result/result.h"

namespace qor {

class QORAnimationsApi : public QORFacadeBase<QORAnimationsApi> {
 public:
  // ---- Animation slots (qor_animations.cpp) ----
  // A new animation block of a type ("fade" or "//velmar.qor/animation/fade"),
  // attached to nothing.
  QORResult<Block> createAnimation(const std::string& type);
  // False for cameras, scenes and render blocks.
  QORResult<bool> supportsAnimation(Block block);
  // The animation in a slot, or the null id when the slot is empty.
  QORResult<Block> getInAnimation(Block block);
  QORResult<Block> getLoopAnimation(Block block);
  QORResult<Block> getOutAnimation(Block block);
  // Fill a slot (scope "appearance/animation"); the animation that was there
  // stays alive, connected to nothing.
  QORResult<void> setInAnimation(Block block, Block animation);
  QORResult<void> setLoopAnimation(Block block, Block animation);
  QORResult<void> setOutAnimation(Block block, Block animation);

 protected:
  QORAnimationsApi() = default;
  ~QORAnimationsApi() = default;
};

}  // namespace qor
