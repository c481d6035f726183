// The page duration source: the one block of a page whose end is the page's
// end (engine/operations/page_duration_source.h).
#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/operations/page_duration_source.h"

namespace qor {

QORResult<bool> QORTimelineApi::supportsPageDurationSource(Block page, Block block) {
  return operations::supportsPageDurationSource(servicesOf(facade()), toEntity(page), toEntity(block));
}

QORResult<void> QORTimelineApi::setPageDurationSource(Block page, Block source) {
  return operations::setPageDurationSource(servicesOf(facade()), toEntity(page), toEntity(source));
}

QORResult<void> QORTimelineApi::removePageDurationSource(Block block) {
  return operations::removePageDurationSource(servicesOf(facade()), toEntity(block));
}

QORResult<bool> QORTimelineApi::isPageDurationSource(Block block) {
  return operations::isPageDurationSource(servicesOf(facade()), toEntity(block));
}

}  // namespace qor
