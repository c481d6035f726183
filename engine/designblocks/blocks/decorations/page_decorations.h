// The decoration blocks a page generates while the editor is shown: its
// inner and outer borders and, with a margin, the margin fill and frame,
// planned from the page's props and the colours of the settings.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/model/designblocks/page_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/types/color.h"

namespace qor::designblocks {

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

}  // namespace qor::designblocks
