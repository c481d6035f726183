// The facade's shapes: the shape render block that gives a graphic block
// its outline, made by type and set on a block, and where a line starts.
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

class QORShapesApi : public QORFacadeBase<QORShapesApi> {
 public:
  // ---- Shapes (qor_shapes.cpp) ----
  // A new shape block of a type key ("rect" or "//velmar.qor/shape/rect").
  QORResult<Block> createShape(const std::string& type);
  QORResult<bool> supportsShape(Block block);
  QORResult<Block> getShape(Block block);
  QORResult<void> setShape(Block block, Block shape);
  QORResult<bool> isLineOrigin(Block block);

 protected:
  QORShapesApi() = default;
  ~QORShapesApi() = default;
};

}  // namespace qor
