// The page block: one sheet of a document, with its own size, background
// (a colour fill render block), outline (a rectangle shape render block),
// margins, title template and guides. Every frame a page numbers itself
// among its siblings, keeps its duration, places itself when it was just
// created in a free-layout scene and, while the editor is shown, generates
// its border and margin decoration blocks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/designblocks/model/design_block.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/types/appearance.h"
#include "engine/types/color.h"
#include "engine/types/enums.h"
#include "engine/types/gradient.h"

namespace qor::designblocks {

// Which grid applies to a page: the engine settings' (Document) or the
// page's own (Custom).
enum class PageGuidesSource : std::uint32_t { Document = 0, Custom = 1 };

struct PageGuides {
  PageGuidesSource source = PageGuidesSource::Document;
  bool gridEnabled = false;
  types::Color gridColor = types::makeSRGBColor(132.0f / 255.0f, 132.0f / 255.0f, 132.0f / 255.0f, 0.3f);
  float gridSpacingX = 10.0f;
  float gridSpacingY = 10.0f;
  bool gridSnapEnabled = false;
  bool operator==(const PageGuides&) const = default;
};

// The page's props. `margin` holds left, top, right and bottom (x, y, z, w)
// in the scene's design unit. A `marginScale` above 1 gives the margin as a
// scale of the page instead.
struct Page : BaseDesignBlockProps {
  glm::vec4 margin{10.0f, 10.0f, 10.0f, 10.0f};
  bool marginEnabled = false;
  float marginScale = 1.0f;
  std::string titleTemplate = "Page {{qor.page_index}}";
  PageGuides guides;
  bool operator==(const Page&) const = default;
};

// The 0-based position of a page among the pages of its parent; set by the
// update and removed by the post-layout of the same frame.
struct PageSortIndex {
  std::int32_t index = 0;
  bool operator==(const PageSortIndex&) const = default;
};

// The expanded page title and the key of the inputs it came from.
struct CachedPageTitle {
  std::uint64_t cacheKey = 0;
  std::string title;
  bool operator==(const CachedPageTitle&) const = default;
};

// On a page just created: place it next to `referencePage` (or the page
// nearest to the camera) at its first update, in free layout only.
struct NeedsFreeLayoutAutoPositionTag {
  Entity referencePage = ecs::nullEntity;
  bool operator==(const NeedsFreeLayoutAutoPositionTag&) const = default;
};

// The block whose duration is its page's duration.
struct PageDurationSourceTag {};
// The blocks a page generates for itself (title, borders, margin blocks).
struct PageDecorationTag {};
// The generated page title.
struct TitleTag {};
// The generated margin fill and margin frame of a page.
struct MarginFillTag {};
struct FrameOuterTag {};

inline constexpr const char* kPageTypeKey = "//velmar.qor/page";
inline constexpr const char* kRectShapeTypeKey = "//velmar.qor/shape/rect";
inline constexpr const char* kColorFillTypeKey = "//velmar.qor/fill/color";
inline constexpr const char* kSolidBorderTypeKey = "SolidBorder";
inline constexpr const char* kSolidColorFillTypeKey = "SolidColorFill";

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
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity page) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity page) const override;
  void postDeserialize(core::ServiceRegistry& services, Entity page) const override;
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
// version.
PageEntry readPageEntry(cereal::JSONInputArchive& archive, const Page& current);

// ---------------------------------------------------------------------------
// Margins

// The margin (left, top, right, bottom) that counts: `margin` when enabled,
// else zero.
glm::vec4 effectiveMargin(const Page& page);
// How far the page's margin reaches beyond its frame of `size` (no frame:
// none): 0 without margin; for a `marginScale` above 1 that scale of the
// larger half side; else the largest margin. Never infinite or NaN.
float pageMarginOutset(const Page& page, std::optional<glm::vec2> size);
// The scale of the page outline that the shaped margin follows: the
// `marginScale` above 1, else the larger ratio of the outer to the page
// extent per axis (1 on an axis of no extent), else `marginScale`.
float marginOutlineScale(const Page& page, std::optional<glm::vec2> size);
// The layout margin of a page while an export or thumbnail renders.
layout::Margin exportLayoutMargin(const Page& page, bool free, bool rectangularMargin, float outset);

// ---------------------------------------------------------------------------
// Decorations

enum class PageDecorationKind : std::uint8_t { InnerBorder, OuterBorder, MarginFill, MarginFrame };

// One decoration block a page generates in a frame.
struct PageDecorationPlan {
  PageDecorationKind kind = PageDecorationKind::InnerBorder;
  layout::Position position;
  bool automaticSize = false;
  // Border props (inner, outer border and margin frame).
  types::Color color;
  float width = 1.0f;
  float offset = 0.0f;
  float followMarginOutline = 0.0f;
  glm::vec2 holeOffset{0.0f, 0.0f};  // margin fill only
  bool operator==(const PageDecorationPlan&) const = default;
};

struct PageDecorationColors {
  types::Color innerBorder;
  types::Color outerBorder;
  types::Color marginFill;
  types::Color marginFrame;
};

// The decoration blocks of a page, in generation order, and its layout
// margin (before a page with an absolute position drops it).
struct PageDecorationsPlan {
  std::vector<PageDecorationPlan> blocks;
  layout::Margin layoutMargin;
  bool operator==(const PageDecorationsPlan&) const = default;
};

PageDecorationsPlan planPageDecorations(const Page& page, bool rectangularMargin, std::optional<glm::vec2> size,
                                        const PageDecorationColors& colors);

// ---------------------------------------------------------------------------
// Automatic placement in free layout

// The room a page takes, margin included, and the page.
struct PagePlacementRect {
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
  Entity page = ecs::nullEntity;
};

// 40 pixels in the scene's design unit.
float pagePlacementGap(types::DesignUnit unit, float dpi);
// The rectangle whose centre lies nearest to `point` (the first on ties);
// null for an empty list.
const PagePlacementRect* nearestPlacementRect(std::span<const PagePlacementRect> rects, glm::vec2 point);
// Moves the candidate at `start` (its outer box: `outset` around the
// position, `outerSize` large) right past every rectangle it overlaps, pass
// after pass until it overlaps none; y never changes.
glm::vec2 resolvePagePlacement(glm::vec2 start, float outset, glm::vec2 outerSize, float gap,
                               std::span<const PagePlacementRect> rects);

// ---------------------------------------------------------------------------
// Snapping

// The 18 snap points of a page of `size` with the margin (left, top, right,
// bottom) `margin`, mapped by `transform`, appended to `points`.
void appendPageSnapPoints(glm::vec2 size, const glm::vec4& margin, const glm::mat4& transform,
                          std::vector<snapping::SnapPoint>& points);

}  // namespace qor::designblocks
