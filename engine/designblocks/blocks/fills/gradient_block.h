// The class template of the linear, radial and conical gradient fills: a gradient
// type derives from GradientBlock<XGradientBlock, XGradient> and names the
// fields of its props (kFields, engine/model/designblocks/gradient_fields.h);
// its colour stops are the fill's GradientBase. The document form is
// "version" 1, "gradient" (the stops) and the fields in their order.
#pragma once

#include <span>

#include "engine/designblocks/base/design_block.h"
#include "engine/model/designblocks/gradient_fields.h"
#include "engine/utils/archive_fwd.h"

namespace qor::designblocks {

template <typename TBlock, typename TProps>
class GradientBlock : public DesignBlock<TBlock, TProps> {
 public:
  // Fill tags, connections and the default colour stops (resetting them).
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  // The shader itself is made by the renderer from the props and the stops;
  // a gradient without colour stops paints nothing (skipFill).
  std::shared_ptr<compute::IShader> makeFillShader(Entity entity, core::ServiceRegistry& services,
                                                   FillRenderContext& context) const override;
  // A fill without props writes the default ones.
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  // Everything is read before anything is stored, so a failing document
  // leaves the fill as it was.
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
};

}  // namespace qor::designblocks
