// The facade's stroke of a block.
//
// One of the bases of the facade class QOR (api/qor.h); its definitions live
// in the facade's qor_*.cpp sources.
#pragma once

#include <array>
#include <vector>

#include "api/qor_facade_base.h"
#include "api/qor_facade_fwd.h"
#include "api/qor_ids.h"
#include "engine/result/result.h"

namespace qor {

class QORStrokeApi : public QORFacadeBase<QORStrokeApi> {
 public:
  // Stroke of the block's own entity. Every write checks the scope
  // "stroke/change" and synchronises its "stroke/..." key; the overprint
  // flag lives with the fill's in OverprintProps.
  static QORResult<bool> hasStroke(const entities::SceneEntitiesService& entities, Block block);
  QORResult<bool> hasStroke(Block block);
  QORResult<bool> getStrokeEnabled(Block block);
  QORResult<void> setStrokeEnabled(Block block, bool enabled);
  QORResult<types::Color> getStrokeColor(Block block);
  QORResult<std::array<float, 4>> getStrokeColorRGBA(Block block);
  QORResult<void> setStrokeColor(Block block, const types::Color& color);
  QORResult<float> getStrokeWidth(Block block);
  QORResult<void> setStrokeWidth(Block block, float width);
  QORResult<types::StrokeStyle> getStrokeStyle(Block block);
  QORResult<void> setStrokeStyle(Block block, types::StrokeStyle style);
  QORResult<types::StrokePosition> getStrokePosition(Block block);
  QORResult<void> setStrokePosition(Block block, types::StrokePosition position);
  QORResult<types::StrokeCornerGeometry> getStrokeCornerGeometry(Block block);
  QORResult<void> setStrokeCornerGeometry(Block block, types::StrokeCornerGeometry geometry);
  QORResult<types::StrokeCap> getStrokeCap(Block block);
  QORResult<void> setStrokeCap(Block block, types::StrokeCap cap);
  QORResult<types::StrokeCap> getStrokeStartCap(Block block);
  QORResult<void> setStrokeStartCap(Block block, types::StrokeCap cap);
  QORResult<types::StrokeCap> getStrokeEndCap(Block block);
  QORResult<void> setStrokeEndCap(Block block, types::StrokeCap cap);
  QORResult<types::StrokeCap> getStrokeDashStartCap(Block block);
  QORResult<void> setStrokeDashStartCap(Block block, types::StrokeCap cap);
  QORResult<types::StrokeCap> getStrokeDashEndCap(Block block);
  QORResult<void> setStrokeDashEndCap(Block block, types::StrokeCap cap);
  QORResult<std::vector<float>> getStrokeDashArray(Block block);
  QORResult<void> setStrokeDashArray(Block block, std::vector<float> dashArray);
  QORResult<float> getStrokeDashOffset(Block block);
  QORResult<void> setStrokeDashOffset(Block block, float offset);
  QORResult<void> setStrokeOverprint(Block block, bool overprint);
  QORResult<bool> getStrokeOverprint(Block block);

 protected:
  QORStrokeApi() = default;
  ~QORStrokeApi() = default;
};

}  // namespace qor
