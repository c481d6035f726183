// The refusals of an underlayer export before any page is drawn: an
// underlayer without the name of its spot colour (it would print in no
// ink of its own), and a render ratio at which tracing a page would take
// more render pixels than "pdfExport/maxUnderlayerPixels" allows.
#pragma once

#include <optional>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"

namespace qor::exports {

struct ExportOptions;

// "ENCODE.UNDERLAYER_SPOT_COLOR_NAME_EMPTY" for an underlayer export whose
// spot colour name is empty; nothing otherwise (also without an
// underlayer).
std::optional<Error> underlayerNameError(const ExportOptions& options);

// "UTILS.SETTING_LIMIT_EXCEEDED" for the first of `pages` whose area (its
// bleed included) in render pixels at the options' render ratio (1 where
// it is not above 0) is above "pdfExport/maxUnderlayerPixels"; nothing
// otherwise (also without an underlayer).
std::optional<Error> underlayerCostError(core::ServiceRegistry& services, const std::vector<ecs::Entity>& pages,
                                         const ExportOptions& options);

}  // namespace qor::exports
