// The props of the page block: margins, title template and the page's own
// grid, and the key of its block type.
#pragma once

#include <cstdint>
#include <string>

#include <glm/vec4.hpp>

#include "engine/ecs/storage.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/types/color.h"

namespace qor::designblocks {

inline constexpr const char* kPageTypeKey = "//velmar.qor/page";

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

// `margin` holds left, top, right and bottom (x, y, z, w) in the scene's
// design unit. A `marginScale` above 1 gives the margin as a scale of the
// page instead.
struct Page : BaseDesignBlockProps {
  glm::vec4 margin{10.0f, 10.0f, 10.0f, 10.0f};
  bool marginEnabled = false;
  float marginScale = 1.0f;
  std::string titleTemplate = "Page {{qor.page_index}}";
  PageGuides guides;
  bool operator==(const Page&) const = default;
};

}  // namespace qor::designblocks

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::designblocks::Page>;
