// The facade's grouping and combining of blocks: groups, boolean
// combination and cut-outs.
//
// One of the bases of the facade class QOR (api/qor.h); its definitions live
// in the facade's qor_*.cpp sources.
#pragma once

#include <string>
#include <vector>

#include "api/qor_facade_base.h"
#include "api/qor_facade_fwd.h"
#include "api/qor_ids.h"
#include "engine/result/result.h"

namespace qor {

class QORGroupingApi : public QORFacadeBase<QORGroupingApi> {
 public:
  // Grouping (qor_grouping.cpp).
  QORResult<bool> isGroupable(const std::vector<Block>& blocks);
  QORResult<Block> group(const std::vector<Block>& blocks);
  QORResult<void> ungroup(Block block);
  QORResult<void> enterGroup(Block block);
  QORResult<void> exitGroup(Block block);

  // Boolean combination (qor_grouping_combine.cpp): the outlines of graphic and text
  // blocks of one page merged into one new vector-path graphic block that
  // takes the lead block's place and look; the inputs are destroyed where
  // their scopes allow it.
  QORResult<bool> isCombinable(const std::vector<Block>& blocks);
  QORResult<Block> combine(const std::vector<Block>& blocks, types::BooleanOperation operation);

  // Cut-outs (qor_grouping_cutouts.cpp): new unattached cut-out blocks from SVG path
  // data or from a boolean operation over existing cut-out blocks.
  QORResult<Block> createCutoutFromPath(const std::string& path);
  QORResult<Block> createCutoutFromOperation(const std::vector<Block>& blocks, types::CutoutOperation operation);
  QORResult<Block> createCutoutFromBlocks(const std::vector<Block>& blocks, float contourTolerance,
                                         float curveFitTolerance, bool useShapeData);

 protected:
  QORGroupingApi() = default;
  ~QORGroupingApi() = default;
};

}  // namespace qor
