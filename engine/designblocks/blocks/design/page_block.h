// The page block: one sheet of a document, with its own size, background
// (a colour fill render block), outline (a rectangle shape render block),
// margins, title template and guides. Every frame a page numbers itself
// among its siblings, keeps its duration, places itself when it was just
// created in a free-layout scene and, while the editor is shown, generates
// its border and margin decoration blocks. Its records are in
// engine/model/designblocks/page_props.h and page_components.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/designblocks/base/design_block.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/types/appearance.h"
#include "engine/types/gradient.h"

namespace qor::designblocks {

class PageBlock final : public DesignBlock<PageBlock, Page> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity page) const override;
  void createDefaultRenderBlocks(core::ServiceRegistry& services, Entity page,
                                 RenderBlockCreationContext& context) const override;
  void applyUniformScale(DesignBlocksRegistry& registry, SceneEntitiesService& entities, Entity page,
                         float factor) const override;
  void applyScale(DesignBlocksRegistry& registry, SceneEntitiesService& entities, Entity page,
                  float factor) const override;
  void collectSnapPoints(SceneEntitiesService& entities, Entity page, const glm::mat4& transform,
                         std::vector<snapping::SnapPoint>& points) const override;
  void update(core::ServiceRegistry& services, Entity page, DesignBlockContext& context) const override;
  void postLayout(core::ServiceRegistry& services, Entity page) const override;
  // After a change of none of what the work reads (PageWorkMarks): its
  // tracker asks the passes for a page's work after its changes.
  bool passWorkUpToDate(core::ServiceRegistry& services, Entity page, PassWork work) const override;
  bool tracksPassWork(core::ServiceRegistry& services) const override;
  // page_hit_test_data.cpp
  void updateHitTestData(SceneEntitiesService& entities, DesignBlocksRegistry& registry, Entity page) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity page) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity page) const override;
  void postDeserialize(core::ServiceRegistry& services, Entity page) const override;

 private:
  // The work itself, whatever changed.
  void updateNow(core::ServiceRegistry& services, Entity page, DesignBlockContext& context) const;
  void postLayoutNow(core::ServiceRegistry& services, Entity page) const;
};

// ---------------------------------------------------------------------------
// Document entry

inline constexpr int kPageEntryVersion = 10;

// The page's entry as read, before it is applied to the block.
struct PageEntry {
  Page page;
  std::optional<types::Stroke> stroke;        // version 9 and later
  std::optional<types::Fill> legacyFill;      // versions up to 7: the background
  std::optional<std::string> name;            // versions up to 5 clear the name
  std::optional<bool> exportable;             // version 4 only
};

void writePageEntry(cereal::JSONOutputArchive& archive, const Page& page, const types::Stroke& stroke);
// Reads the keys of the current object over `current`, by the entry's
// version; the page's own grid is the default one where the entry has no
// "guides".
PageEntry readPageEntry(cereal::JSONInputArchive& archive, const Page& current);

// ---------------------------------------------------------------------------
// Snapping

// The 18 snap points of a page of `size` with the margin (left, top, right,
// bottom) `margin`, mapped by `transform`, appended to `points`.
void appendPageSnapPoints(glm::vec2 size, const glm::vec4& margin, const glm::mat4& transform,
                          std::vector<snapping::SnapPoint>& points);

}  // namespace qor::designblocks
