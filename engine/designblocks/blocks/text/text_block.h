// The text block type, registered under the text and the caption keys. A
// caption is a text block kept in sync with its sibling captions. The
// block's text and typography live in its Text; every frame the update
// derives the ResolvedTextData that layout and drawing read.
#pragma once

#include <set>
#include <string>

#include "engine/designblocks/base/design_block.h"
#include "engine/model/designblocks/text_block_kinds.h"

namespace qor::assets {
class AssetRegistry;
}

namespace qor::designblocks {

inline constexpr const char* kTextBlockKey = "//velmar.qor/text";
inline constexpr const char* kCaptionBlockKey = "//velmar.qor/caption";

// The Text a block's layout was last asked for with: a Text that differs
// from it changes the laid-out size and asks for a new layout.
struct LaidOutText {
  Text props;
  // A font of the text was loading when it was laid out.
  bool fontsPending = false;
  // The narrowest the text was measured (minimumTextWidth then): a camera
  // that shows it at another size lays it out again.
  float minimumWidth = 0.0f;
  // The scene it was measured in (its SceneRef then, null for none), whose
  // design unit and resolution scale the measure: a text that comes into
  // another scene (one of a page copied on its own, put into the scene) is
  // laid out again.
  Entity scene = ecs::nullEntity;
  bool operator==(const LaidOutText&) const = default;
};

// The narrowest a text block is measured: 5 device pixels on the screen of
// its scene's camera (0 without one).
float minimumTextWidth(const SceneEntitiesService& entities, Entity block);

class TextBlock final : public DesignBlock<TextBlock, Text> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity block) const override;
  void createDefaultRenderBlocks(core::ServiceRegistry& services, Entity block,
                                 RenderBlockCreationContext& context) const override;
  // Scales the background box's paddings and corner radius; the font sizes
  // stay.
  void applyUniformScale(DesignBlocksRegistry& registry, SceneEntitiesService& entities, Entity block,
                         float factor) const override;
  // Scales the font sizes, the background box's paddings and corner radius
  // and a width the block is held to.
  void applyScale(DesignBlocksRegistry& registry, SceneEntitiesService& entities, Entity block,
                  float factor) const override;
  // The frame's snap candidates, and those of the background box when it
  // shows and reaches beyond the frame.
  void collectSnapPoints(SceneEntitiesService& entities, Entity block, const glm::mat4& transform,
                         std::vector<snapping::SnapPoint>& points) const override;
  // Writes the block's ResolvedTextData from its Text and fill colour; a
  // changed result asks for a new layout.
  void update(core::ServiceRegistry& services, Entity block, DesignBlockContext& context) const override;
  // The update runs after a change of the tree and when an input of the
  // block's text changed (text_update_marks.h), not in every frame.
  bool updatesEveryFrame() const override { return false; }
  // The size of the laid-out text: an exact or bounded width wraps the
  // text at that width; an undefined width lays it out on unbroken lines
  // (within the page-edge clamp, text_page_clamp.h). Never narrower than 5
  // device pixels on its scene's camera.
  glm::vec2 measure(core::ServiceRegistry& services, Entity block, glm::vec2 available, layout::MeasureMode widthMode,
                    layout::MeasureMode heightMode) const override;
  // An automatically sized block that has been laid out before grows from
  // the side its alignment names (turned with the block's rotation); its
  // first automatic layout and a block whose transform is being edited keep
  // the proposal.
  layout::DesignBlockFrameProposal adjustLayoutFrame(SceneEntitiesService& entities, Entity block,
                                                     const layout::DesignBlockFrameProposal& proposal) const override;
  // Shapes the text in the frame, so that drawing finds it in the cache,
  // and pulls a block being edited back onto its page (text_page_clamp.h).
  void postLayout(core::ServiceRegistry& services, Entity block) const override;
  // The glyph quadrilaterals of text on a path; the padded background when a
  // visible background reaches past the frame; the frame under any other
  // visible background, while selected, blank or not laid out; else the
  // laid-out text (text_hit_test_data.cpp).
  void updateHitTestData(SceneEntitiesService& entities, DesignBlocksRegistry& registry, Entity block) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity block) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity block) const override;
  // Turns the legacy fill of a document before version 16 into the block's
  // colour fill block.
  void postDeserialize(core::ServiceRegistry& services, Entity block) const override;
  void iterateResources(SceneEntitiesService& entities, Entity block,
                        const std::function<void(const std::string&)>& read,
                        const std::function<void(std::string&)>& rewrite) const override;

  // One legacy font lookup pass for the block (text_legacy_fonts.h); the
  // update runs it first while the block has NeedsLegacyFontAssetLookupTag.
  static void performLegacyAssetLookups(core::ServiceRegistry& services, assets::AssetRegistry& assets,
                                        SceneEntitiesService& entities, Entity block);
};

// The property keys caption blocks keep equal across their sibling
// captions, outgoing and incoming.
const std::set<std::string>& captionSyncedPropertyKeys();

// On a block loaded from a document older than version 20 that names a
// legacy font (in its props or a run): the font is still to be looked up
// among the document's typefaces.
struct NeedsLegacyFontAssetLookupTag {};

// The version the document form of a text block is written with.
inline constexpr int kTextBlockDocumentVersion = 27;

}  // namespace qor::designblocks
