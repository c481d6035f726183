// The conical gradient fill block and its document form.
#pragma once

#include <span>

#include "engine/designblocks/blocks/fills/gradient_block.h"
#include "engine/model/designblocks/gradient_fields.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/types/gradient.h"
#include "engine/utils/archive_fwd.h"

namespace qor::designblocks {

inline constexpr const char* kConicalGradientBlockKey = "//velmar.qor/fill/gradient/conical";

// The angular gradient fill; its stops are the fill's GradientBase.
class ConicalGradientBlock final : public GradientBlock<ConicalGradientBlock, ConicalGradient> {
 public:
  static constexpr const char* kTypeKey = kConicalGradientBlockKey;
  static constexpr std::span<const GradientField<ConicalGradient>> kFields{kConicalGradientFields};
};

// Instantiated in gradient_block.cpp.
extern template class GradientBlock<ConicalGradientBlock, ConicalGradient>;

// "version", "gradient" (the stops) and "centerPoint" {"version", "x", "y"}.
// Reading replaces the stops with the document's; a read that fails throws
// as the value forms do (types/json_forms.h) and leaves its targets as they
// were.
void writeConicalGradient(cereal::JSONOutputArchive& archive, const ConicalGradient& gradient,
                          const types::GradientBase& stops);
void readConicalGradient(cereal::JSONInputArchive& archive, ConicalGradient& gradient, types::GradientBase& stops);

}  // namespace qor::designblocks
